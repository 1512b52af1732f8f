#pragma once
// "Crop Data - Horizontal": keeps the traces between two positions along the line.

#include <string>

#include "processing/editing/crop_process.h"

namespace Orlo::Corvel4 {

/// "Crop Data - Horizontal": keeps the traces between two positions along the line.
class CTraceCrop : public CCropProcess {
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

    int BoundariesResolved() const override { return resolved_; }

private:
    bool endRead_ = false;  ///< "Maximum Position" read as a number in the last SetParams
    int resolved_ = 0;      ///< boundaries counted by the last resolution
};

}  // namespace Orlo::Corvel4
