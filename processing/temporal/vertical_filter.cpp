// "Vertical": its catalogue entry, registration, the check of the line's timing and the taps.
#include "processing/temporal/vertical_filter.h"

#include <algorithm>
#include <cmath>

#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

// The timing is checked first and its code returned unchanged; a NaN or infinite width is then
// refused, which TapCount would otherwise turn into the whole trace.
int CVerticalFilter::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    const int timing = CheckSampleTiming(src, info);
    if (timing != 0) return timing;
    if (!std::isfinite(width_))
        return LineCannotBeFiltered(info, Name() + ": the filter width is not a number");
    return 0;
}

void CVerticalFilter::FilterSetup(IGprLineData& dst) {
    const auto& p = dst.GprProcessingParam();
    const auto n = static_cast<unsigned long long>(std::max<long long>(dst.SampleCount(), 0));
    // With width_ 1 at 500 MHz the span is 3 ns; at 0.5 ns per sample that is 6 intervals, 7 taps
    // and a half length of 3.
    filter_.Design(HalfLength(TapCount(n, (width_ * 1500.0 / p.Freq_MHz) / p.SampleDeltaT_ns)), type_);
}

}  // namespace Orlo::Corvel4
