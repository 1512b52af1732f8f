#pragma once
// "Background Average Subtraction": every trace less the mean trace of the extent.

#include <string>

#include "processing/framework/corvel_process.h"

namespace Orlo::Corvel4 {

/// "Background Average Subtraction": each trace of the extent less the mean trace of the extent.
class CBackgroundAverageSubtraction : public ICorvelProcess {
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
