#pragma once
// "DC Removal": a constant or each trace's own mean taken off every sample, limited to the 16-bit
// range.

#include <string>

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

/// "DC Removal": subtracts the offset, or each trace's mean when the offset is 0 ("Auto"), and limits
/// the result to +-32767.
class CDCOffset : public CRegisteredProcess<CDCOffset, "DC Removal"> {
public:
    double Offset() const { return offset_; }

protected:
    /// 2 when the offset was read ("Auto" reads as 0), 1 when it did not read; never negative.
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    double offset_ = 0.0;  ///< mV; 0 means each trace's own mean
};

}  // namespace Orlo::Corvel4
