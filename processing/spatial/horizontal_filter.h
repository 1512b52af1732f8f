#pragma once
// "Horizontal": the window filter across neighbouring traces.

#include <string>

#include "processing/temporal/window_filter.h"

namespace Orlo::Corvel4 {

/// "Horizontal": the window across traces; its width in metres to each side of the centre trace.
class CHorizontalFilter : public CWindowFilter {
public:
    CHorizontalFilter() : CWindowFilter(ACROSS_TRACES, 1.0, CFilterFIR::RECTANGULAR) {}

    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;

    const SProcessDef& ProcessDef() const override { return _processDef; }
    const std::string& GetName() const override { return Name(); }
    void FilterSetup(IGprLineData& dst) override;

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    /// A line without a usable step size cannot turn metres into traces.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
};

}  // namespace Orlo::Corvel4
