#pragma once
// "Insert Traces": inserts blank traces before the trace nearest a position, a given number of them or
// as many as cover a distance; the GPS fields of the new trace headers lie evenly between the neighbours.

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

/// Inserts blank traces into a line.
class CInsertTrace : public CRegisteredProcess<CInsertTrace, "Insert Traces"> {
public:
    /// The base's checks, then the insertion point: 3 (a number of traces) or 4 (a distance), or -1 with
    /// severity 3 when the point is not inside the line.
    int SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                         IProcessDescriptor& descriptor, bool validateOnly,
                         ProcessParameterErrorInfo* info) override;

    long long InsertionIndex() const { return index_; }
    long long Count() const { return count_; }

protected:
    /// Reads the four values; never fails. The recipe is left as it stands, so the value of the mode not
    /// selected is still there when the user selects it again.
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    bool usingTraces_ = true, minDefault_ = true;
    double minPos_ = 0, traces_ = 1, distance_ = 1;
    long long index_ = 0, end_ = 0, count_ = 0;
    int code_ = 2;
};

}  // namespace Orlo::Corvel4
