#pragma once
// "Horizontal": the window filter across neighbouring traces.

#include <string>

#include "processing/framework/registered_process.h"
#include "processing/temporal/window_filter.h"

namespace Orlo::Corvel4 {

/// "Horizontal": the window across traces; its width in metres to each side of the centre trace.
class CHorizontalFilter : public CRegisteredProcess<CHorizontalFilter, "Horizontal", CWindowFilter> {
public:
    CHorizontalFilter() : CRegisteredProcess(ACROSS_TRACES, 1.0, CFilterFIR::RECTANGULAR) {}

    void FilterSetup(IGprLineData& dst) override;

protected:
    /// A line without a usable step size cannot turn metres into traces.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
};

}  // namespace Orlo::Corvel4
