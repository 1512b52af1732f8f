#pragma once
// "Edit First Break": sets a line's time zero from a time the user gives.

#include <string>
#include <vector>

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

/// Sets time zero from a time after the first sample.
class CEditTimezero : public CRegisteredProcess<CEditTimezero, "Edit First Break"> {
public:
    /// 0 once the base accepted the parameters; the base's negative result otherwise.
    int SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                         IProcessDescriptor& descriptor, bool validateOnly,
                         ProcessParameterErrorInfo* info) override;
    double Offset() const { return offset_; }

protected:
    /// 1 when an offset was taken, else 0.
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    /// The offset becomes a sample index through the sample interval, which must be above 0.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    double offset_ = 30.0;
};

}  // namespace Orlo::Corvel4
