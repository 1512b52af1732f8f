#pragma once
// "Instantaneous Phase": the phase of the complex trace, damped where the amplitude is small.

#include <string>

#include "processing/gains/hilbert.h"

namespace Orlo::Corvel4 {

/// "Instantaneous Phase": atan2(q, x) x 10, damped towards 0 where the amplitude is below epsilon.
class CInstantPhase : public CHilbert {
public:
    CInstantPhase() : CHilbert(1.0, 0.2) {}

    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;

    const SProcessDef& ProcessDef() const override { return _processDef; }
    double Scale() const { return scale_; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

    double scale_ = 10.0;
};

}  // namespace Orlo::Corvel4
