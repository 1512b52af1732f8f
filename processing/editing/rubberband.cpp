/*
 * Works out how many traces a line needs for an even spacing between its markers and gives the
 * destination an extent of that size. Run takes the step given at construction or, when that is
 * practically 0, derives one by matching the markers to the source's fiducials. The step then
 * becomes a trace count, which sets the new last trace index, while the sample range stays the
 * source's. No samples are written on this path.
 */
#include "processing/editing/rubberband.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "utils/core/units/numeric.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/extent.h"

namespace Orlo::Corvel4 {

CRubberband::CRubberband(std::vector<double> positions, double step)
    : step_(step), positions_(std::move(positions)) {}

// With markers at 0, 10 and 30 m, F1 at trace 100 and F2 at trace 150, the gaps give 10 / 100 =
// 0.1 and 20 / 50 = 0.4, so the result is 0.1 m. Each search resumes at the previous match, so the
// fiducials have to be stored in marker order.
double CRubberband::GetOptimumStepSize(const IGprLineData& src) const {
    double result = DBL_MAX;
    if (positions_.empty()) return result;
    double previousPosition = positions_[0];
    long long previousTrace = 0;
    long j = 0;
    const long fiducials = src.NumFiducials();
    for (std::size_t i = 1; i < positions_.size(); ++i) {
        const double gap = positions_[i] - previousPosition;
        previousPosition = positions_[i];
        const std::string name = "F" + std::to_string(i);
        for (long k = j; k < fiducials; ++k) {
            const SFiducialData fiducial = src.GetFiducialIdx(k);
            // The length is bounded by the field's size, so a name that fills the field without a
            // terminator is not read past its end.
            if (std::string(fiducial.name, strnlen(fiducial.name, sizeof fiducial.name)) != name) continue;
            j = k;
            const long long traces = fiducial.trace - previousTrace;
            previousTrace = fiducial.trace;
            result = std::min(result, gap / double(traces));
            break;
        }
    }
    return result;
}

// Each gap is rounded by itself, so each holds a whole number of steps: two gaps of 10 m at step 3
// give 3 + 3 = 6, not the 7 of 20 / 3 rounded.
long CRubberband::InterpolatedTraceCount(double step) const {
    if (positions_.size() < 2 || !(step > 0) || !std::isfinite(step)) return 0;
    double count = 0;
    for (std::size_t i = 1; i < positions_.size(); ++i)
        count += Round((positions_[i] - positions_[i - 1]) / step, 0);
    // A count no extent can hold is reported as the largest one, which Run refuses.
    if (!(count > -2147483647.0 && count < 2147483647.0)) return 2147483647L;
    return static_cast<long>(count);
}

EResult CRubberband::Run(IGprLineData& dst, const IGprLineData& src, IStats*, void*, unsigned) {
    const double step =
        ApproximatelyEqual(step_, 0.0, 2.220446049250313e-16) ? GetOptimumStepSize(src) : step_;
    const long n = InterpolatedTraceCount(step);
    if (n < 0 || n >= 2147483647L - src.TraceIdxBegin()) return RESULT_FAILED;
    const CExtent extent(src.TraceIdxBegin(), src.TraceIdxBegin() + n, src.SampleIdxBegin(),
                         src.SampleIdxLast());
    dst.Extent(extent);
    return RESULT_WHOLE;
}

void CRubberband::InterpolateTraces(SampleArray&, const SampleArray&, double, double, long, long) const {}

}  // namespace Orlo::Corvel4
