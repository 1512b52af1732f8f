#pragma once
// "Rectify": every sample by its absolute value.

#include <string>

#include "processing/framework/corvel_process.h"

namespace Orlo::Corvel4 {

/// "Rectify": every sample by its absolute value.
class CRectify : public ICorvelProcess {
public:
    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;
    const SProcessDef& ProcessDef() const override { return _processDef; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    int SetParams(IProcessDescriptor&, bool, ProcessParameterErrorInfo*) override { return 0; }
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
};

}  // namespace Orlo::Corvel4
