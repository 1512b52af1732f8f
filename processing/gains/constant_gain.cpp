// "Constant Gain": its catalogue entry, registration and parameters.
#include "processing/gains/constant_gain.h"

namespace Orlo::Corvel4 {

int CConstantGain::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    return ReadParam(descriptor, "Gain", factor_) ? 1 : 0;
}

void CConstantGain::ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                                 unsigned auxSize) {
    Gain(factor_);
    result = CGain::Run(dst, *Src(), stats, auxData, auxSize);
}

}  // namespace Orlo::Corvel4
