#pragma once
// "Background Subtraction": every trace less a weighted local average over its neighbours, the
// complement of the horizontal filter.

#include <string>

#include "processing/spatial/horizontal_filter.h"

namespace Orlo::Corvel4 {

/// "Background Subtraction": the horizontal window, complemented, so each value loses its weighted
/// average over the neighbouring traces.
class CBackgroundSubtraction : public CHorizontalFilter {
public:
    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;

    const SProcessDef& ProcessDef() const override { return _processDef; }
    const std::string& GetName() const override { return Name(); }
    /// The horizontal design, then its complement.
    void FilterSetup(IGprLineData& dst) override;

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    /// The horizontal filter's checks, told under this process's name.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
};

}  // namespace Orlo::Corvel4
