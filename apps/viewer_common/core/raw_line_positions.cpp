/*
 * Turns distances along a loaded line into fractional trace indices, and copies a trace's stored
 * GPS fields with the header's mode and zone. The fractional GPS overload only rounds and
 * range-checks before calling the integer one.
 */
#include "apps/viewer_common/core/raw_line_positions.h"

#include <cmath>
#include <limits>

namespace Trevan {

double PositionToTraceIndex(const CRawGprLine& line, const Orlo::SMeasure& p) {
    const SHDHeader* h = line.GetHDFile().GetHeader();
    if (line.GetPathName().empty() || !h) return p.value;
    const double position = p(h->startPosition.units);
    // The step is taken in the start's units, like the position, so their quotient counts traces.
    const double n = h->numberOfTraces, s = h->startPosition.value, d = h->stepSize(h->startPosition.units);
    const double first = h->firstTraceNumber;
    if (n <= 1) return first - 1;
    // (N - 1)(p - s) / (e - s) with e = s + d (N - 1) is (p - s) / d; a step of 0 has no trace spacing.
    if (d == 0) return first - 1;
    return (position - s) / d + first - 1;
}

bool GetGPSInformation(const CRawGprLine& line, Orlo::GPSPos& pos, int32_t trace) {
    const SHDHeader* h = line.GetHDFile().GetHeader();
    const SDT1TraceHeader* t = line.GetDT1File().GetTraceHdrPtr(trace);
    if (!h || !t) return false;
    // From here pos is overwritten even when a mode of 0 makes the result false.
    pos.x = t->GpsX;
    pos.y = t->GpsY;
    pos.z = t->GpsZ;
    pos.kind = h->positionMode;
    pos.zone = h->utmZone;
    return h->positionMode != 0;
}

bool GetGPSInformation(const CRawGprLine& line, Orlo::GPSPos& pos, double trace) {
    const double nearest = std::floor(trace + 0.5);
    // Negated so that NaN fails too: casting NaN or an out-of-range double to int32_t is
    // undefined.
    if (!(nearest >= std::numeric_limits<int32_t>::min() && nearest <= std::numeric_limits<int32_t>::max()))
        return false;
    return GetGPSInformation(line, pos, int32_t(nearest));
}

}  // namespace Trevan
