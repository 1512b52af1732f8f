#pragma once
// "Flip Polarity": negates the traces between two positions.

#include <string>

#include "processing/editing/trace_crop.h"

namespace Orlo::Corvel4 {

/// "Flip Polarity": negates the traces between two positions, resolved as the horizontal crop resolves
/// them; the other traces are copied.
class CFlipPolarity : public CTraceCrop {
public:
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
