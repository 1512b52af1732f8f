// "Horizontal": its catalogue entry, registration, the check of the line's step size and the taps.
#include "processing/spatial/horizontal_filter.h"

#include <algorithm>
#include <cmath>

#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

// Refuses lines whose step size or filter width cannot give a number of traces, then designs the
// window from those two values. The check guards the division by step in FilterSetup.
int CHorizontalFilter::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    const double step = src.GprProcessingParam().StepSize_m;
    if (!std::isfinite(step) || step == 0)
        return LineCannotBeFiltered(info, Name() +
                                              ": the line has no step size between traces, so the "
                                              "filter width cannot be turned into traces");
    if (!std::isfinite(width_))
        return LineCannotBeFiltered(info, Name() + ": the filter width is not a number");
    return 0;
}

void CHorizontalFilter::FilterSetup(IGprLineData& dst) {
    const double step = dst.GprProcessingParam().StepSize_m;
    // A negative count is raised to 0 before the unsigned conversion, which would otherwise wrap
    // it to a huge value.
    const auto n = static_cast<unsigned long long>(std::max<long long>(dst.TraceCount(), 0));
    // The width covers one side, hence the doubling: 1.0 at a step of 0.25 passes 8 to TapCount.
    filter_.Design(HalfLength(TapCount(2 * n, 2 * width_ / step)), type_);
}

}  // namespace Orlo::Corvel4
