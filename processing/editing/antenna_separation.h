#pragma once
// "Antenna Separation": a copy of the line whose header records a new antenna separation.

#include "processing/framework/corvel_process.h"

namespace Orlo::Corvel4 {

class CAntennaSep : public ICorvelProcess {
public:
    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;
    const SProcessDef& ProcessDef() const override { return _processDef; }
    double Separation() const { return separation_; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    /// 2 when the separation was read (its default reads as 0), 1 when it did not read; never negative.
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    double separation_ = 0.0;  ///< metres
};

}  // namespace Orlo::Corvel4
