#pragma once
// "Vertical": the window filter down each trace.

#include <string>

#include "processing/framework/registered_process.h"
#include "processing/temporal/window_filter.h"

namespace Orlo::Corvel4 {

/// "Vertical": the window down each trace; its total width in pulse widths (1.5 cycles of the antenna's
/// centre frequency).
class CVerticalFilter : public CRegisteredProcess<CVerticalFilter, "Vertical", CWindowFilter> {
public:
    CVerticalFilter() : CRegisteredProcess(DOWN_TRACES, 0.2, CFilterFIR::RECTANGULAR) {}

    void FilterSetup(IGprLineData& dst) override;

protected:
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
};

}  // namespace Orlo::Corvel4
