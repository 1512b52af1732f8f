// "Constant Gain": its catalogue entry, registration and parameters.
#include "processing/gain.h"

namespace Orlo::Corvel4 {

const std::string& CConstantGain::Name() {
    // A function-local static is built at the first call, so the definitions below, and static
    // initialisers elsewhere, can use the name whatever order they run in.
    static const std::string name = "Constant Gain";
    return name;
}

const SProcessDef CConstantGain::_processDef = {PRCCAT[5], CConstantGain::Name(), "ConstGain",
                                                "Constant Gain multiplies all data points by a constant "
                                                "factor. If the constant factor is greater than 1 the "
                                                "signal amplitude is increased, if smaller than 1 the signal "
                                                "amplitude is decreased. If the constant factor "
                                                "is negative, the polarity of the signal is flipped as well "
                                                "as signal amplitude being increased or decreased.",
                                                ""};

// Defaults and limits are given as text, and an empty entry ends the table. The name "Gain" is the
// key SetParams reads by, so the two have to change together.
const ParameterDefinition CConstantGain::_paramsDef[] = {
    {"Gain", "G", "The constant factor to multiply the signal by.", ICorvelProcess::TYPE_DOUBLE, "100.0",
     "-1000000.0", "1000000.0", "", "", "1.0,2.0,5.0,10.0,20.0,50.0,100.0,200.0,500.0,1000.0", "", "", ""},
    {},
};

// Exists for the call that registers the class at program start. It stands after the two
// definitions because statics in one source file are initialised in the order written.
const bool CConstantGain::_dummy = ICorvelProcess::Register<CConstantGain>();

int CConstantGain::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    return ReadParam(descriptor, "Gain", factor_) ? 1 : 0;
}

void CConstantGain::ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                                 unsigned auxSize) {
    // The factor read by SetParams is handed on here, right before Run, so each run uses the
    // latest value.
    Gain(factor_);
    result = CGain::Run(dst, *Src(), stats, auxData, auxSize);
}

}  // namespace Orlo::Corvel4
