#pragma once
// "Pad Data - Horizontal": extends the line to two positions with traces of zero samples.

#include <string>

#include "processing/editing/crop_process.h"

namespace Orlo::Corvel4 {

/// "Pad Data - Horizontal": extends the line to two positions with traces of zero samples.
class CTracePad : public CCropProcess {
public:
    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;
    const SProcessDef& ProcessDef() const override { return _processDef; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
};

}  // namespace Orlo::Corvel4
