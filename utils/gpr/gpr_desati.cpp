/*
 * Converts between sample index, two-way time and depth by treating the reflection path as two
 * equal slanted legs between the antennas and the reflector. Sample and depth conversions go
 * through time, so the air-wave offset is handled the same way in both directions.
 */
#include "utils/gpr/gpr_desati.h"

#include <cfloat>
#include <cmath>

namespace Orlo::GPRDeSaTi {

double SampleIdx2FlightTime(double sampleIdx, double separation, double interval, double timeZeroPt) {
    return (sampleIdx + 1.0 - timeZeroPt) * interval + separation / kLightSpeed_m_per_ns;
}

double FlightTime2SampleIdx(double flightTime, double separation, double interval, double timeZeroPt) {
    return (flightTime - separation / kLightSpeed_m_per_ns) / interval + timeZeroPt - 1.0;
}

double FlightTime2Depth(double flightTime, double velocity, double separation) {
    const bool negative = flightTime < 0;
    const double t = std::fabs(flightTime);
    // At or before the direct wave along the surface there is no reflector to place. Otherwise
    // half the path is the hypotenuse: separation 3, velocity 0.1 and time 50 give sqrt(6.25 -
    // 2.25) = 2 m.
    if (separation / velocity >= t) return 0.0;
    const double a = (separation / 2) * (separation / 2);
    const double half = velocity * t / 2;
    const double b = half * half;
    if (a > b) return -DBL_MAX;
    const double d = std::sqrt(b - a);
    return negative ? -d : d;
}

double Depth2FlightTime(double depth, double velocity, double separation) {
    return 2.0 * std::sqrt(depth * depth + (separation / 2) * (separation / 2)) / velocity;
}

double SampleIdx2Depth(double sampleIdx, double velocity, double separation, double interval,
                       double timeZeroPt) {
    const double t = SampleIdx2FlightTime(sampleIdx, separation, interval, timeZeroPt);
    const double d = FlightTime2Depth(t, velocity, separation);
    // At or before time 0 the depth is never positive.
    if (t > 0) return d;
    return d < 0 ? d : -d;
}

double Depth2SampleIdx(double depth, double velocity, double separation, double interval, double timeZeroPt) {
    return timeZeroPt - 1.0 +
           (Depth2FlightTime(depth, velocity, separation) - separation / kLightSpeed_m_per_ns) / interval;
}

}  // namespace Orlo::GPRDeSaTi
