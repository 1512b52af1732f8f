#pragma once
// "Envelope": the amplitude of the complex trace.

#include <string>

#include "processing/gains/hilbert.h"

namespace Orlo::Corvel4 {

/// "Envelope": sqrt((x^2 + q^2) / 2), so a sine of amplitude a gives a / sqrt(2).
class CEnvelope : public CHilbert {
public:
    CEnvelope() : CHilbert(1.0) {}

    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;

    const SProcessDef& ProcessDef() const override { return _processDef; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
};

}  // namespace Orlo::Corvel4
