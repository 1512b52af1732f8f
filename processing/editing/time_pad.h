#pragma once
// "Pad Data - Vertical": extends every trace to two times with zero samples.

#include <string>

#include "processing/editing/time_crop_base.h"

namespace Orlo::Corvel4 {

/// "Pad Data - Vertical": extends every trace to two times with zero samples.
class CTimePad : public CTimeCropBase {
public:
    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;
    const SProcessDef& ProcessDef() const override { return _processDef; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    bool Pads() const override { return true; }
};

}  // namespace Orlo::Corvel4
