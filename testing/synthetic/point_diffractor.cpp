/*
 * Computes a single diffraction hyperbola analytically, sample by sample, and measures how much
 * energy lies near its apex. Both parts take the apex position from the same struct, so the
 * measuring window follows any change of geometry.
 */
#include "testing/synthetic/point_diffractor.h"

#include <algorithm>
#include <cmath>

namespace Orlo::Testing {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// With the defaults this is 0.5 * 512 + 25 - 1 = 280.
double SPointDiffractor::ApexSample() const {
    return apexShare * samples + timeZeroPt - 1;
}

double SPointDiffractor::Sample(uint32_t trace, uint32_t sample) const {
    const double apexTime = apexShare * samples * dt_ns;
    const double depth = 0.5 * velocity_m_per_ns * apexTime;
    const double offset = (double(trace) - double(ApexTrace())) * dx_m;
    // Two-way time along the slanted path; at the apex trace the offset is 0 and t equals
    // apexTime.
    const double t = 2 * std::sqrt(depth * depth + offset * offset) / velocity_m_per_ns;
    const double a = kPi * frequency_MHz * 1e-3 * ((double(sample) - (timeZeroPt - 1)) * dt_ns - t);
    return amplitude * (1 - 2 * a * a) * std::exp(-a * a);
}

double FocusedShare(const SPointDiffractor& d, const std::function<double(uint32_t, uint32_t)>& value) {
    // Signed, so that subtracting 125 near the line's start goes below zero instead of wrapping.
    const auto apexTrace = int64_t(d.ApexTrace());
    const auto apexSample = int64_t(std::lround(d.ApexSample()));
    const auto firstBelow = int64_t(std::floor(d.timeZeroPt - 1)) + 1;
    double focused = 0, all = 0;
    for (int64_t t = std::max<int64_t>(0, apexTrace - 125);
         t <= std::min<int64_t>(d.traces - 1, apexTrace + 125); ++t)
        for (int64_t s = std::max<int64_t>(0, firstBelow); s < int64_t(d.samples); ++s) {
            const double x = value(uint32_t(t), uint32_t(s));
            all += x * x;
            if (std::abs(t - apexTrace) <= 2 && std::abs(s - apexSample) <= 3) focused += x * x;
        }
    // A record without energy yields 0 rather than 0 / 0.
    return all > 0 ? focused / all : 0.0;
}

}  // namespace Orlo::Testing
