// "Constant Gain": its catalogue entry, registration and parameters.
#include "processing/gains/constant_gain.h"

#include "processing/framework/catalogue.h"

namespace Orlo::Corvel4 {

const std::string& CConstantGain::Name() {
    static const std::string name = "Constant Gain";
    return name;
}

const SProcessDef CConstantGain::_processDef = CatalogueEntry(CConstantGain::Name()).definition;
const ParameterDefinition* const CConstantGain::_paramsDef =
    CatalogueEntry(CConstantGain::Name()).parameters.data();

const bool CConstantGain::_dummy = ICorvelProcess::Register<CConstantGain>();

int CConstantGain::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    return ReadParam(descriptor, "Gain", factor_) ? 1 : 0;
}

void CConstantGain::ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                                 unsigned auxSize) {
    Gain(factor_);
    result = CGain::Run(dst, *Src(), stats, auxData, auxSize);
}

}  // namespace Orlo::Corvel4
