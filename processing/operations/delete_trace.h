#pragma once
// "Delete Traces": removes an inclusive range of traces given by two positions along the line; the
// traces after it close the gap and every trace header is renumbered and evenly spaced.

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

/// Deletes the traces between two positions (inclusive).
class CDeleteTrace : public CRegisteredProcess<CDeleteTrace, "Delete Traces"> {
public:
    /// The base's checks, then the range resolved against the source: 2, or -2 with severity 3 when the
    /// range misses the line or would leave it without traces.
    int SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                         IProcessDescriptor& descriptor, bool validateOnly,
                         ProcessParameterErrorInfo* info) override;

    long long FirstDeleted() const { return first_; }
    long long LastDeleted() const { return last_; }

protected:
    /// 0, or -2 when both positions are given and the minimum lies after the maximum.
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    bool minDefault_ = true, maxDefault_ = true;
    double minPos_ = 0, maxPos_ = 0;
    long long first_ = 0, last_ = 0;
};

}  // namespace Orlo::Corvel4
