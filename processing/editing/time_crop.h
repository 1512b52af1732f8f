#pragma once
// "Crop Data - Vertical": keeps the samples between two times.

#include <string>

#include "processing/editing/time_crop_base.h"

namespace Orlo::Corvel4 {

/// "Crop Data - Vertical": keeps the samples between two times.
class CTimeCrop : public CTimeCropBase {
public:
    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;
    const SProcessDef& ProcessDef() const override { return _processDef; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    bool Pads() const override { return false; }
};

}  // namespace Orlo::Corvel4
