// "SEC2": its catalogue entry, registration, parameters, the gain curve and the automatic mode.
#include "processing/gains/sec2.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "utils/core/units/numeric.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

int CSec2::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    int count = 0;
    if (ReadParam(descriptor, "Attenuation", attenuation_)) {
        ++count;
        // A negative value only selects the automatic mode; 5.0 replaces it so that the exponent
        // in the curve does not become negative.
        if (attenuation_ < 0) {
            automatic_ = true;
            attenuation_ = 5.0;
        }
    }
    if (ReadParam(descriptor, "Start Gain", startGain_)) ++count;
    if (ReadParam(descriptor, "Maximum Gain", maximumGain_)) ++count;
    return count;
}

int CSec2::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    return CheckSampleTiming(src, info);
}

void CSec2::ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData, unsigned auxSize) {
    const SGprProcessingParam params = Src()->GprProcessingParam();
    if (automatic_) SetAutoParams(0.5, 0.1, 0.0, 0.01, 90.0, 250.0);
    // The order matters: the automatic mode may change the maximum gain, and setting the gain
    // empties the curve that Sec2Gain then fills.
    Gain(maximumGain_);
    Sec2Gain(curve_, params);
    result = CGain::Run(dst, *Src(), stats, auxData, auxSize);
}

// Builds the curve in three pieces: a level before time zero, the start gain during one pulse
// width, then growth until the maximum. With t0 = 10, dt = 0.5 and f = 500, w is 3 ns and pe is
// 16, so growth begins at sample 17 with tau = 0.5 ns.
bool CSec2::Sec2Gain(std::vector<double>& curve, const SGprProcessingParam& params) {
    const double t0 = params.TimeZeroIdx, dt = params.SampleDeltaT_ns, f = params.Freq_MHz;
    const double a = attenuation_, s = startGain_, m = maximumGain_;
    // Compared as doubles: the ceilings of t0 and of the pulse's end are whole numbers, and a header's
    // values never make an index conversion overflow that way.
    const double tc = std::ceil(t0);
    const double w = 1500.0 / f;
    // 8.68588964 is 20 / ln 10, which turns decibels into a natural exponent; an attenuation of 5
    // gives k = 0.0576.
    const double k = a * 0.1 / 8.68588964;
    const double e = std::min(s, m);
    // Neither level exceeds the maximum, and samples before time zero are not amplified: a start
    // gain of 4 gives e = 4 and p = 1, one of 0.5 gives 0.5 for both.
    const double p = e < 1 ? e : 1;
    const double pe = std::ceil(w / dt + t0);

    const CExtent& extent = DstRange();
    const long long first = extent.SampleIdxBegin(), last = extent.SampleIdxLast();
    // Filling with the maximum first lets the loop stop at the first factor above it, leaving the
    // rest of the curve at the maximum.
    curve.assign(static_cast<std::size_t>(std::max(0LL, last - first + 1)), m);
    for (long long l = first; l <= last; ++l) {
        const double ld = static_cast<double>(l);
        double factor;
        if (ld < tc) {
            factor = p;
        } else if (ld <= pe) {
            factor = e;
        } else {
            const double tau = (ld - t0) * dt - w;
            factor = s * (1 + (tau / w) * std::exp(k * tau));
            if (factor > m) break;
        }
        curve[static_cast<std::size_t>(l - first)] = factor;
        // An index on the line, not an offset into the curve. SetAutoParams ends its line fit
        // here, so the flat part at the maximum stays out of the slope.
        lastGained_ = static_cast<int>(l);
    }
    return true;
}

// Solves the fit from running sums. Values 1, 3, 5 at 0, 1, 2 give dx = 6, slope 12 / 6 = 2 and
// intercept (9 - 6) / 3 = 1. Either output may be null; without spread in the positions the slope
// is 0, and without spread in either variable so is the correlation.
double CSec2::SCDPPrc_LineFit(double* intercept, double* slope, int count, const double* values,
                              const double* positions) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    for (int i = 0; i < count; ++i) {
        const double x = positions ? positions[i] : double(i), y = values[i];
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        syy += y * y;
    }
    const double n = count;
    const double dx = n * sxx - sx * sx, dy = n * syy - sy * sy;
    const double b = dx != 0 ? (n * sxy - sx * sy) / dx : 0.0;
    if (slope) *slope = b;
    if (intercept) *intercept = count > 0 ? (sy - b * sx) / n : 0.0;
    return dx > 0 && dy > 0 ? (n * sxy - sx * sy) / std::sqrt(dx * dy) : 0.0;
}

// Takes the maximum and start gain from the peak and noise levels, then raises the attenuation in
// steps of p4 until the gained amplitudes after time zero no longer fall faster than slope p3.
bool CSec2::SetAutoParams(double p1, double p2, double p3, double p4, double p5, double p6) {
    const SGprProcessingParam params = Src()->GprProcessingParam();
    const double t0 = params.TimeZeroIdx, dt = params.SampleDeltaT_ns, f = params.Freq_MHz;
    // Written as negated comparisons so that a NaN is rejected too.
    if (!(p1 > 0) || !(p2 > 0 && p2 <= 1) || !(p4 > 0)) return false;

    // The first sample counted as after the pulse: 1500 / (500 x 0.5) = 6 samples past t0 = 10
    // gives 16.
    const double fb = std::trunc(std::floor(1500.0 / (f * dt) + 0.5) + t0);
    const CExtent& extent = DstRange();
    const long long first = extent.SampleIdxBegin();
    const long long n = extent.SampleCount();
    if (n <= 0) return false;
    long long tail = n - 1;
    if (p2 > 0 && p2 < 1) {
        // Noise is averaged from here to the end: p2 = 0.1 and n = 512 give 461, so the last 51
        // samples.
        tail = static_cast<long long>(std::floor((1 - p2) * double(n) + 0.5));
        if (tail > n) tail = n - 1;
    }

    // The largest absolute amplitude in A/D units at each sample over the traces. The conversion grows
    // with the value, so that largest amplitude belongs to the highest or the lowest sample (a NaN
    // converts to the end of the range); the traces give those, and a maximum or minimum does not depend
    // on the order in which the chunks are combined.
    const auto data = Src()->data();
    struct Extremes {
        std::vector<float> high, low;
        std::vector<char> nan;
    };
    const std::size_t columns = std::size_t(n);
    // The identity of the reduction: any number replaces these infinities, and a column still
    // having high below low held no number.
    const auto none = [&] {
        return Extremes{std::vector<float>(columns, -std::numeric_limits<float>::infinity()),
                        std::vector<float>(columns, std::numeric_limits<float>::infinity()),
                        std::vector<char>(columns, 0)};
    };
    const Extremes extremes = tbb::parallel_reduce(
        tbb::blocked_range<long long>(extent.TraceIdxBegin(), extent.TraceIdxEnd()), none(),
        [&](const tbb::blocked_range<long long>& traces, Extremes acc) {
            for (long long t = traces.begin(); t != traces.end(); ++t) {
                const float* row = &(*data)[t][first];
                for (std::size_t j = 0; j < columns; ++j) {
                    const float v = row[j];
                    acc.high[j] = v > acc.high[j] ? v : acc.high[j];
                    acc.low[j] = v < acc.low[j] ? v : acc.low[j];
                    // Comparisons with NaN are false, so a NaN never reaches high or low and needs
                    // its own flag.
                    acc.nan[j] |= static_cast<char>(v != v);
                }
            }
            return acc;
        },
        [&](Extremes a, const Extremes& b) {
            for (std::size_t j = 0; j < columns; ++j) {
                a.high[j] = std::max(a.high[j], b.high[j]);
                a.low[j] = std::min(a.low[j], b.low[j]);
                a.nan[j] |= b.nan[j];
            }
            return a;
        });
    std::vector<double> amax(columns, 0.0);
    for (std::size_t j = 0; j < columns; ++j) {
        int largest = extremes.nan[j] ? 32768 : 0;
        if (extremes.high[j] >= extremes.low[j]) {
            largest = std::max({largest, std::abs(static_cast<int>(mv_to_ad(extremes.high[j]))),
                                std::abs(static_cast<int>(mv_to_ad(extremes.low[j])))});
        }
        amax[j] = largest;
    }

    double peak = 0, post = 0, noise = 0;
    long long noiseCount = 0;
    for (long long j = 0; j < n; ++j) {
        const double v = amax[std::size_t(j)];
        peak = std::max(peak, v);
        if (double(first + j) >= fb) post = std::max(post, v);
        if (j >= tail) {
            noise += v;
            ++noiseCount;
        }
    }
    if (noiseCount > 0) noise /= double(noiseCount);
    // Floors of one A/D unit keep the divisions below finite on silent data.
    peak = std::max(peak, 1.0);
    post = std::max(post, 1.0);
    noise = std::max(noise, 1.0);

    // The gain that lifts the later peak to p5 percent of full scale or the overall peak to p6
    // percent, whichever is smaller. With 90 and 250, post = 8192 and peak = 16384 allow about 3.6
    // and 5.0, so 3.6.
    const double cap = std::min(p5 * 32767 / (post * 100), p6 * 32767 / (peak * 100));
    attenuation_ = 0;
    // From 1 up, p1 is the maximum itself; below 1 it is a share of peak over noise: 0.5 x 16000 /
    // 20 = 400.
    maximumGain_ = p1 >= 1 ? p1 : std::max(1.0, p1 * peak / noise);
    startGain_ = std::min(cap, maximumGain_);

    double previous = 32767, slope = 0;
    std::vector<double> work;
    // Clamped before the cast because converting a double beyond the integer range is undefined;
    // starting no earlier than first keeps the offset into work non-negative.
    const long long fitStart =
        std::max(static_cast<long long>(std::clamp(std::trunc(t0), -1e15, 1e15)), first);
    for (;;) {
        // Sec2Gain reads the members set above and updates lastGained_, so it must run before the
        // comparison.
        if (!Sec2Gain(work, params) || !(t0 < double(lastGained_))) return false;
        for (std::size_t i = 0; i < work.size(); ++i) work[i] *= amax[i];
        const long long count = lastGained_ - fitStart + 1;
        if (count < 2) return false;
        SCDPPrc_LineFit(nullptr, &slope, static_cast<int>(count), work.data() + (fitStart - first), nullptr);
        // Already one step past the value that produced this slope, which is why p4 is subtracted
        // after the loop. With p3 = 0, slopes of -2 at 0.03 and 2 at 0.04 end at 0.05, then 0.04 -
        // 0.01 x 2 / 4 = 0.035.
        attenuation_ += p4;
        if (slope >= p3 || attenuation_ > 500) break;
        previous = slope;
    }
    // The attenuation where the slope crosses p3, between the last two steps; two equal slopes leave
    // nothing to interpolate, and the last step's attenuation stands.
    if (slope != previous)
        attenuation_ = (attenuation_ - p4) - p4 * (slope - p3) / (slope - previous);
    else
        attenuation_ -= p4;
    return true;
}

}  // namespace Orlo::Corvel4
