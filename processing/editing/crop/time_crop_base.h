#pragma once
// The crop and pad in time: two time boundaries resolved to a sample range.

#include "processing/editing/crop/crop_process.h"

namespace Orlo::Corvel4 {

/// Reads two time boundaries ("Minimum Time", "Maximum Time") and resolves them to a sample range.
class CTimeCropBase : public CCropProcess {
public:
protected:
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    /// Resolves the boundaries against the source; 0, or a negative result with `info` filled.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    /// True for the pad, which widens the range, false for the crop, which narrows it.
    virtual bool Pads() const = 0;
};

}  // namespace Orlo::Corvel4
