#pragma once
// "Constant Gain": every sample times one factor.

#include <string>

#include "processing/gains/gain.h"

namespace Orlo::Corvel4 {

/// "Constant Gain": every sample times one factor.
class CConstantGain : public CGain, public ICorvelProcess {
public:
    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;

    const SProcessDef& ProcessDef() const override { return _processDef; }
    double Factor() const { return factor_; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    double factor_ = 100.0;
};

}  // namespace Orlo::Corvel4
