#pragma once
// "Spatial Median": the alpha-trimmed mean filter across traces (traces beyond the line count as zero).

#include <string>

#include "processing/temporal/median_filter.h"

namespace Orlo::Corvel4 {

/// "Spatial Median": the window across traces at each sample index, in double precision.
class CSpatialMedian : public CMedianFilter {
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
