#pragma once
// "Instantaneous Frequency": the rate of change of the complex trace's phase.

#include <string>

#include "processing/gains/hilbert.h"

namespace Orlo::Corvel4 {

/// "Instantaneous Frequency": the central-difference rate of change of the phase relative to the centre
/// frequency, times the scale, with epsilon added to the squared amplitude. The value around sample j
/// is stored at j - 1; the last two samples of a trace keep the quadrature.
class CInstantFreq : public CHilbert {
public:
    CInstantFreq() : CHilbert(1.0, 1.0) {}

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

    double scale_ = 9.84375;
};

}  // namespace Orlo::Corvel4
