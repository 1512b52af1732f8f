// "Repick First Break": its catalogue entry, registration, parameters, the picks and the alignment.
#include "processing/editing/repick_firstbreak.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "processing/editing/line_edit_p.h"
#include "utils/core/chelper.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

namespace {

// Picks, for each trace, the fractional sample where the signal first crosses a threshold, then
// uses the picks to correct the time zero. In relative mode FindPeaks supplies the strongest
// sample of each trace, from which FindFirstBreak derives the threshold and a quiet stretch to
// measure against; absolute mode needs no peaks. ApplyProcess sorts the picks and either shifts
// the traces so that they line up or copies them and moves only the time zero. NaN marks a trace
// with no crossing, and every later step has to test for it.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// --- Repick First Break ---------------------------------------------------------------------------------

double CRepickFirstbreak::FirstBreakIdx(double i, double a, double b, double t) {
    // Linear interpolation between a at sample i and b at i + 1. With i = 40, a = 2, b = 10 and t
    // = 4 the result is 40.25. The caller must rule out a == b.
    return i + (t - a) / (b - a);
}

int CRepickFirstbreak::Offset(double& value, double offset, double low, double high) {
    value += offset;
    if (value < low) {
        value = low;
        return -1;
    }
    if (value > high) {
        value = high;
        return 1;
    }
    return 0;
}

int CRepickFirstbreak::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    const ParameterDefinition* rows = ParamDefPtr();
    int taken = 0;
    std::string method;
    descriptor.GetParameterValue(rows[0].name, method);
    // The match is exact and case-sensitive; any other text, or a failed read, selects RELATIVE.
    method_ = method == "Absolute" ? ABSOLUTE : RELATIVE;
    double threshold = 0;
    // Each method has its own threshold row. The relative one is a percentage and is stored as a
    // fraction, so 30 becomes 0.3.
    if (ReadParam(descriptor, rows[method_ == ABSOLUTE ? 2 : 1].name, threshold)) {
        threshold_ = method_ == ABSOLUTE ? threshold : threshold / 100.0;
        ++taken;
    }
    // FindFirstBreak ignores the transition in absolute mode, so it is read only for the relative
    // one. Only the first letter counts, and a default, empty or unreadable value means BOTH.
    if (method_ == RELATIVE && descriptor.GetParameter(rows[3].name)) {
        transition_ = BOTH;
        std::string value;
        if (!ParamIsDefault(descriptor, rows[3].name) && descriptor.GetParameterValue(rows[3].name, value) &&
            !value.empty()) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(value[0])));
            transition_ = c == 'n' ? NEGATIVE : c == 'p' ? POSITIVE : BOTH;
        }
        ++taken;
    }
    if (descriptor.GetParameter(rows[4].name)) {
        std::string value;
        // The default counts as yes. Other text or a failed read turns shifting off, while a
        // descriptor without this parameter leaves shift_ alone.
        shift_ =
            ParamIsDefault(descriptor, rows[4].name) ||
            (descriptor.GetParameterValue(rows[4].name, value) && CStr::CompareNoCase(value, "yes") == 0);
        ++taken;
    }
    return taken;
}

int CRepickFirstbreak::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    return CheckSampleTiming(src, info);
}

std::vector<long long> CRepickFirstbreak::FindPeaks(const SampleArray& samples,
                                                    const IExtent<long long>& e) const {
    std::vector<long long> peaks(static_cast<std::size_t>(std::max(0LL, e.TraceCount())));
    const long long s0 = e.SampleIdxBegin(), s1 = e.SampleIdxLast();
    const int transition = transition_;
    tbb::parallel_for(
        tbb::blocked_range<long long>(e.TraceIdxBegin(), e.TraceIdxLast() + 1),
        [&](const tbb::blocked_range<long long>& r) {
            for (long long t = r.begin(); t != r.end(); ++t) {
                // Flips or folds the sign so that one search for a maximum serves all three
                // transitions.
                auto value = [&](long long s) {
                    const double v = samples[t][s];
                    return transition == POSITIVE ? v : transition == NEGATIVE ? -v : std::fabs(v);
                };
                long long best = s0;
                double top = value(s0);
                for (long long s = s0 + 1; s <= s1; ++s) {
                    const double v = value(s);
                    // The strict comparison keeps the earliest of equally strong samples.
                    if (v > top) {
                        top = v;
                        best = s;
                    }
                }
                // Each trace writes only its own slot, so the parallel loop needs no lock.
                peaks[static_cast<std::size_t>(t - e.TraceIdxBegin())] = best;
            }
        });
    return peaks;
}

std::vector<double> CRepickFirstbreak::FindFirstBreak(const SampleArray& samples, const IExtent<long long>& e,
                                                      const std::vector<long long>& peaks, double threshold,
                                                      int transition, int method, long long searchBack) {
    const long long traces = std::max(0LL, e.TraceCount());
    std::vector<double> picks(static_cast<std::size_t>(traces), kNone);
    const long long s0 = e.SampleIdxBegin(), s1 = e.SampleIdxLast();
    // Without samples there is nothing to cross, and every pick stays NaN.
    if (s1 < s0) return picks;
    // The relative threshold is a fraction of the mean peak amplitude.
    double scale = 1;
    if (method == RELATIVE) {
        double sum = 0;
        for (long long i = 0; i < traces; ++i)
            sum += std::fabs(double(samples[e.TraceIdxBegin() + i][peaks[static_cast<std::size_t>(i)]]));
        // One mean serves the whole line, so all traces share a threshold. Peaks of 800, 1000 and
        // 1200 with a threshold of 0.3 give T = 300.
        scale = traces > 0 ? sum / static_cast<double>(traces) : 0;
    }
    const double T = threshold * scale;
    // Interpolated between the previous sample and this one; a crossing on the first sample has no
    // previous one and is picked at the sample itself.
    auto crossing = [](long long j, double p, double g, double level) {
        // Equal values would divide by zero in FirstBreakIdx. This covers the first sample, where
        // p was loaded from the same cell as g.
        return g == p ? static_cast<double>(j) : FirstBreakIdx(static_cast<double>(j - 1), p, g, level);
    };
    tbb::parallel_for(tbb::blocked_range<long long>(0, traces), [&](const tbb::blocked_range<long long>& r) {
        for (long long i = r.begin(); i != r.end(); ++i) {
            const long long t = e.TraceIdxBegin() + i;
            double& pick = picks[static_cast<std::size_t>(i)];
            double p = samples[t][s0];
            if (method == RELATIVE) {
                const long long peak = peaks[static_cast<std::size_t>(i)];
                // The background is averaged only up to searchBack samples before the peak, to
                // keep the arrival itself out of it. A peak at 120 with 30 samples back ends it at
                // 90; the max leaves at least the first sample.
                const long long end = std::max(s0, peak - searchBack);
                double sum = 0, m = 0;
                // The peak is the fallback if nothing crosses, so a relative pick is not left as
                // NaN as an absolute one can be.
                pick = static_cast<double>(peak);
                for (long long j = s0; j <= s1; ++j) {
                    const double g = samples[t][j];
                    // The mean grows with each sample up to end and then stays fixed. Testing runs
                    // from the first sample on, against the mean so far.
                    if (j <= end) {
                        sum += g;
                        m = sum / static_cast<double>(j - s0 + 1);
                    }
                    // The transition is tested as bits here, so BOTH must contain the bits of
                    // POSITIVE and NEGATIVE.
                    if ((transition & POSITIVE) && g > m + T) {
                        pick = crossing(j, p, g, m + T);
                        break;
                    }
                    if ((transition & NEGATIVE) && g < m - T) {
                        pick = crossing(j, p, g, m - T);
                        break;
                    }
                    p = g;
                }
            } else {
                for (long long j = s0; j <= s1; ++j) {
                    const double g = samples[t][j];
                    // The sign of the threshold sets the direction: a negative one looks for the
                    // first sample below it.
                    if (T >= 0 ? g > T : g < T) {
                        pick = crossing(j, p, g, T);
                        break;
                    }
                    p = g;
                }
            }
        }
    });
    return picks;
}

void CRepickFirstbreak::ApplyProcess(IGprLineData& dst, EResult&, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    const SampleArray& in = *src.data();
    SampleArray& out = *dst.data();
    const CExtent e(dst);
    SGprProcessingParam p = src.GprProcessingParam();
    // The search-back length in samples, from three quarters of a period at Freq_MHz. At 250 MHz
    // and 0.5 ns this is 3 ns, or 6 samples.
    const long long w = static_cast<long long>(std::floor(750.0 / p.Freq_MHz / p.SampleDeltaT_ns));
    const std::vector<long long> peaks = method_ == RELATIVE ? FindPeaks(in, e) : std::vector<long long>();
    const std::vector<double> picks = FindFirstBreak(in, e, peaks, threshold_, transition_, method_, w);
    if (picks.empty() || e.SampleCount() <= 0) {
        LineEdit::CopyCells(in, out, e);
        dst.GprProcessingParam(p);
        return;
    }
    std::vector<double> sorted = picks;
    // NaN has no place in an ordering and would break std::sort. Only the copy is patched; picks
    // keeps its NaN for the test in the loop below.
    for (double& f : sorted)
        if (std::isnan(f)) f = p.TimeZeroIdx;  // no crossing counts as lying at the current time zero
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const double median = sorted[n / 2];
    // The alignment target is the lower-quartile pick, cut to a whole sample. For sorted picks
    // 40.2, 40.6, 41.3, 42, 43.5, 44, 45, 46 the median is element 4, 43.5, and R is floor(41.3) =
    // 41.
    const double R = std::floor(sorted[n / 4]);
    if (median != p.TimeZeroIdx && shift_) {
        const long long F = src.SampleIdxBegin(), L = src.SampleIdxLast();
        tbb::parallel_for(
            tbb::blocked_range<long long>(0, e.TraceCount()), [&](const tbb::blocked_range<long long>& r) {
                for (long long i = r.begin(); i != r.end(); ++i) {
                    const long long t = e.TraceIdxBegin() + i;
                    const double f = picks[static_cast<std::size_t>(i)];
                    // A trace without a pick has no known shift and is copied where it stands.
                    if (std::isnan(f)) {
                        std::copy_n(&in[t][e.SampleIdxBegin()], e.SampleCount(), &out[t][e.SampleIdxBegin()]);
                        continue;
                    }
                    const double d = f - R;
                    // floor, not truncation, keeps frac in [0, 1) for shifts in both directions.
                    // With R = 41 a pick at 43.5 gives o = 2 and frac = 0.5; one at 40.2 gives o =
                    // -1 and frac = 0.2.
                    const double o = std::floor(d);
                    const double frac = d - o;
                    const long long shift = static_cast<long long>(o);
                    for (long long j = e.SampleIdxBegin(); j <= e.SampleIdxLast(); ++j) {
                        // Output sample j reads from j + shift, so in and out must be different
                        // arrays. For the pick at 43.5, output 41 falls halfway between inputs 43
                        // and 44.
                        const long long k = j + shift;
                        double v;
                        // Positions beyond either end repeat the edge sample, and the second test
                        // guarantees that k + 1 below still exists.
                        if (k <= F) {
                            v = in[t][F];
                        } else if (k > L - 1) {
                            v = in[t][L];
                        } else {
                            const double a = in[t][k], b = in[t][k + 1];
                            v = a + (b - a) * frac;
                        }
                        out[t][j] = static_cast<float>(v);
                    }
                }
            });
        // The picked traces now break at R, so that becomes the time zero rather than the median.
        p.TimeZeroIdx = R;
    } else {
        LineEdit::CopyCells(in, out, e);
        // Nothing was moved here, so the time zero goes to the median pick, which may be
        // fractional.
        p.TimeZeroIdx = median;
    }
    dst.GprProcessingParam(p);
}

}  // namespace Orlo::Corvel4
