// "Reposition Using GPS".
#include "processing/editing/reposition_by_gps.h"

#include <cmath>
#include <memory>

#include "processing/editing/line_edit_p.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/i_gpr_line_data.h"
#include "utils/gps/cgps.h"
#include "utils/gps/position_set.h"

namespace Orlo::Corvel4 {

namespace {
constexpr int kWgs84 = 23;
constexpr double kDegree = 3.141592653589793 / 180;
}  // namespace

// Each (1 - cos x) / 2 term stands for the squared sine of half the angle, so no half angles are
// formed. One degree of latitude on one meridian gives asin(sin 0.5°) = 0.0087266 rad, times
// 12742000 = about 111195 m.
double CReposition_byGPS::GPS_Distance(double lat1, double lon1, double lat2, double lon2) {
    lat1 *= kDegree;
    lon1 *= kDegree;
    lat2 *= kDegree;
    lon2 *= kDegree;
    return 12742000 * std::asin(std::sqrt(0.5 - std::cos(lat2 - lat1) / 2 +
                                          std::cos(lat1) * std::cos(lat2) * (1 - std::cos(lon2 - lon1)) / 2));
}

void CReposition_byGPS::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    const IPositionSet* gps = nullptr;
    for (auto it = src.PositionSetBegin(), end = src.PositionSetEnd(); it != end; ++it) {
        if (it->Name() == "GPS") {
            gps = &*it;
            break;
        }
    }
    if (!gps) {
        result = RESULT_NO_OVERLAP;
        return;
    }
    LineEdit::FreshExtent(dst, src);
    LineEdit::CopyTraces(*src.data(), src.TraceIdxBegin(), *dst.data(), src.TraceIdxBegin(),
                         src.TraceCount());

    double total = 0;
    bool anchored = false;
    double lat0 = 0, lon0 = 0;
    for (auto it = gps->path_begin(), end = gps->path_end(); it != end; ++it) {
        // A null entry is passed over without breaking the path: the next fix is measured from the
        // last anchor. Fixes A, A, null, B add up to the one distance from A to B.
        if (!*it) continue;
        const CGps fix(**it, GPS_FORMAT_DD);
        const double lat = fix.Lattitude(kWgs84), lon = fix.Longtitude(kWgs84);
        if (anchored) {
            const double d = GPS_Distance(lat0, lon0, lat, lon);
            // Repeated fixes at one place add nothing and keep the anchor.
            if (!DefinitelyGreaterThan(d, 0.0)) continue;
            total += d;
        }
        // Reached only by the first fix and by fixes whose distance was added, so each leg starts
        // where the last counted one ended.
        lat0 = lat;
        lon0 = lon;
        anchored = true;
    }
    SGprProcessingParam p = src.GprProcessingParam();
    const auto header = src.LegacyGprParam();
    const auto record = header ? header->GetGprParam() : nullptr;
    // The header record's trace count goes before the extent's; the extent counts only when there
    // is no record.
    const double traces =
        record ? static_cast<double>(record->NumTraces) : static_cast<double>(src.TraceCount());
    // Without two distinct fixes or without a second trace there is no spacing to measure, and a step of 0
    // would put every trace at one place: the step stays.
    if (total > 0 && traces >= 2 && std::isfinite(total)) {
        // N traces have N - 1 intervals: 50 m over 101 traces gives 0.5 m. A line that ran with a
        // negative step stays negative, here -0.5 m.
        const double step = total / (traces - 1);
        p.StepSize_m = p.StepSize_m > 0 ? step : -step;
    }
    // Set even when the step stays, so the destination still receives the source's parameters.
    dst.GprProcessingParam(p);
    result = RESULT_WHOLE;
}

}  // namespace Orlo::Corvel4
