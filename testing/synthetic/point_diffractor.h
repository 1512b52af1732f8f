#pragma once
// One point diffractor recorded at the ground velocity, for the tests of the migrations: the hyperbola of
// a Ricker wavelet under the middle trace and nothing else (no direct wave, no layers, no noise), and
// how much of its energy a migration gathers at the apex.

#include <cstdint>
#include <functional>

namespace Orlo::Testing {

/// The geometry of the line and the diffractor. The defaults: 401 traces 0.05 m apart, 0.4 ns samples
/// of a 250 MHz wavelet at 0.1 m/ns, time zero at the 1-based point 25, the apex halfway down the record.
struct SPointDiffractor {
    uint32_t traces = 401;
    uint32_t samples = 512;
    double dt_ns = 0.4;
    double dx_m = 0.05;
    double velocity_m_per_ns = 0.1;
    double frequency_MHz = 250;
    double timeZeroPt = 25;
    /// The apex's time after time zero, as a share of the record's time window.
    double apexShare = 0.5;
    double amplitude = 7000;

    uint32_t ApexTrace() const { return (traces - 1) / 2; }
    /// The 0-based sample index of the apex (may be fractional).
    double ApexSample() const;
    /// The recorded value at (trace, sample).
    double Sample(uint32_t trace, uint32_t sample) const;
};

/// The energy within 2 traces and 3 samples of the apex over the energy within 125 traces of it below
/// time zero, of the samples `value(trace, sample)` gives; a migration at the right velocity that does
/// not wrap around gathers most of it.
double FocusedShare(const SPointDiffractor& d, const std::function<double(uint32_t, uint32_t)>& value);

}  // namespace Orlo::Testing
