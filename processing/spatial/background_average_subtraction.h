#pragma once
// "Background Average Subtraction": every trace less the mean trace of the extent.

#include <string>

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

/// "Background Average Subtraction": each trace of the extent less the mean trace of the extent.
class CBackgroundAverageSubtraction
    : public CRegisteredProcess<CBackgroundAverageSubtraction, "Background Average Subtraction"> {
protected:
    int SetParams(IProcessDescriptor&, bool, ProcessParameterErrorInfo*) override { return 0; }
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
};

}  // namespace Orlo::Corvel4
