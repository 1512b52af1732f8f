#pragma once
// "Vertical": the window filter down each trace.

#include <string>

#include "processing/temporal/window_filter.h"

namespace Orlo::Corvel4 {

/// "Vertical": the window down each trace; its total width in pulse widths (1.5 cycles of the antenna's
/// centre frequency).
class CVerticalFilter : public CWindowFilter {
public:
    CVerticalFilter() : CWindowFilter(DOWN_TRACES, 0.2, CFilterFIR::RECTANGULAR) {}

    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;

    const SProcessDef& ProcessDef() const override { return _processDef; }
    const std::string& GetName() const override { return Name(); }
    void FilterSetup(IGprLineData& dst) override;

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
};

}  // namespace Orlo::Corvel4
