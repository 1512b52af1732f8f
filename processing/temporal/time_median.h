#pragma once
// "Time Median": the alpha-trimmed mean filter down each trace (the end samples repeat).

#include <string>

#include "processing/temporal/median_filter.h"

namespace Orlo::Corvel4 {

/// "Time Median": the window down each trace, summed in single precision.
class CTimeMedian : public CMedianFilter {
public:
    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;

    const SProcessDef& ProcessDef() const override { return _processDef; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    const std::string& GetName() const override { return Name(); }
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
};

}  // namespace Orlo::Corvel4
