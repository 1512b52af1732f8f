/*
 * Applies four kinds of gain to 16-bit traces: following the local amplitude, constant, growing
 * with the sample index, or growing and then compressed. The buffer routines share one order:
 * Begin of CCommonRange narrows local shares of both buffers, the traces are walked in parallel,
 * and End narrows the caller's output. A negative code from Begin returns before any sample is
 * written. Gains that do not depend on the samples are tabulated before the walk, so the parallel
 * calls only read them.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "legacy_chain/routines/gain_routines_p.h"
#include "legacy_chain/routines/trace_walk_p.h"

namespace Orlo::Legacy {
namespace {

// out[k] = RoundClip(in[k] * gain[k]); written for unit steps too so that the compiler vectorises them.
void ScaleTrace(const int16_t* in, intptr_t inStep, int16_t* out, intptr_t outStep, const double* gains,
                int32_t n) {
    if (inStep == 1 && outStep == 1 && in == out) {
        // In place: one pointer, so the loop needs no check that the two do not overlap.
        for (int32_t k = 0; k < n; ++k) out[k] = RoundClip(out[k] * gains[k]);
    } else if (inStep == 1 && outStep == 1) {
        for (int32_t k = 0; k < n; ++k) out[k] = RoundClip(in[k] * gains[k]);
    } else {
        for (int32_t k = 0; k < n; ++k) out[k * outStep] = RoundClip(in[k * inStep] * gains[k]);
    }
}

// NaN fails the comparison, so it is refused along with zero, negative and infinite values.
bool Positive(double v) {
    return v > 0 && std::isfinite(v);
}

}  // namespace

int AgcGain(ClvrDataPtr& out, ClvrDataPtr& in, double window, double maxGain, double f, double dt) {
    // A frequency or interval of 0 would make the window endless.
    if (!Positive(f) || !Positive(dt)) return -201;
    CCommonRange c;
    const int flags = c.Begin(out, in);
    if (flags < 0) return flags;
    const int32_t n = c.Samples();
    // The window in samples, made odd so that it has a middle: window 1, f 100 and dt 0.5 give 30,
    // then 31, so h is 15 to either side. The clamp keeps a huge window within whole-number range.
    double width = std::floor(1500.0 * window / (f * dt));
    width = std::clamp(width, 0.0, 2147483646.0);
    int64_t w = int64_t(width);
    if (w % 2 == 0) ++w;
    const int64_t h = std::max<int64_t>((w - 1) / 2, 0);
    const double top = std::min(maxGain, 32767.0);
    c.ForEachTrace([&](const int16_t* src, intptr_t is, int16_t* dst, intptr_t os) {
        const int64_t last = n - 1;
        int64_t sum = 0, count = 0;
        for (int64_t k = 0; k <= std::min(h, last); ++k, ++count) sum += std::abs(int32_t(src[k * is]));
        for (int64_t k = 0; k <= last; ++k) {
            const double mean = double(sum) / double(count);
            // A mean of 1000 asks for a gain of 32.767, limited to maxGain. A mean of 1 or less
            // takes top, which also avoids dividing by zero over silence.
            const double gain = mean <= 1 ? top : std::min(maxGain, 32767.0 / mean);
            dst[k * os] = RoundClip(src[k * is] * gain);
            // Slides the window to sample k + 1: the oldest sample leaves once the left half is
            // full, a new one enters while the trace lasts. count follows both, so near the ends
            // the mean covers fewer samples.
            if (k >= h) {
                sum -= std::abs(int32_t(src[(k - h) * is]));
                --count;
            }
            if (k < last - h) {
                sum += std::abs(int32_t(src[(k + h + 1) * is]));
                ++count;
            }
        }
    });
    return c.End(out);
}

int ConstGain(ClvrDataPtr& out, ClvrDataPtr& in, double gain) {
    CCommonRange c;
    const int flags = c.Begin(out, in);
    if (flags < 0) return flags;
    const std::vector<double> gains(std::size_t(c.Samples()), gain);
    c.ForEachTrace([&](const int16_t* src, intptr_t is, int16_t* dst, intptr_t os) {
        ScaleTrace(src, is, dst, os, gains.data(), int32_t(gains.size()));
    });
    return c.End(out);
}

void Sec2Gains(double* gains, int32_t first, int32_t last, int32_t inLast, double attenuation,
               double startGain, double maxGain, double t0, double dt, double f, int* lastIndex) {
    const double pw = 1500.0 / f;
    const double alpha = attenuation * 0.1 / 8.68588964;
    const double c = std::min(startGain, maxGain);
    const double p = std::min(c, 1.0);
    double stop = double(inLast) + 1;
    // Samples below z get p, those from z up to d get c, and growth starts at d. With t0 10.5, dt
    // 0.5 and f 100, pw is 15, z is 10 and d is 40; x starts at 20 - 19.75 = 0.25.
    const double z = std::ceil(t0) - 1;
    const double d = std::ceil(t0 - 1 + pw / dt);
    double x = d * dt - ((t0 - 1) * dt + pw);
    for (int32_t i = first; i <= last; ++i) {
        double gain;
        if (i < z) {
            gain = p;
        } else if (i < d) {
            gain = c;
        } else if (i < stop) {
            gain = startGain * (1 + (x / pw) * std::exp(alpha * x));
            if (gain > maxGain) {
                gain = maxGain;
                // Pulling stop back to this sample sends the following ones to the last branch, so
                // the gain stays at the limit from here on.
                stop = i;
                if (lastIndex) *lastIndex = i - 1;
            } else {
                x += dt;
            }
        } else {
            gain = maxGain;
        }
        gains[i - first] = gain;
    }
}

int Sec2Gain(ClvrDataPtr& out, ClvrDataPtr& in, double attenuation, double startGain, double maxGain,
             double t0, double dt, double f, int* lastIndex) {
    const int32_t inLast = in.view.axes[0].last;
    // Set ahead of the checks because Sec2Gains writes it only when the limit is passed; a failing
    // call also leaves this value.
    if (lastIndex) *lastIndex = inLast;
    // A frequency or interval of 0 would put the pulse width and its first sample at infinity.
    if (!Positive(f) || !Positive(dt) || !std::isfinite(t0)) return -201;
    CCommonRange c;
    const int flags = c.Begin(out, in);
    if (flags < 0) return flags;
    std::vector<double> gains(std::size_t(c.Samples()));
    Sec2Gains(gains.data(), c.First(), c.Last(), inLast, attenuation, startGain, maxGain, t0, dt, f,
              lastIndex);
    c.ForEachTrace([&](const int16_t* src, intptr_t is, int16_t* dst, intptr_t os) {
        ScaleTrace(src, is, dst, os, gains.data(), int32_t(gains.size()));
    });
    return c.End(out);
}

int KtqGain(ClvrDataPtr& out, ClvrDataPtr& in, double alpha, double beta, double t0, double dt) {
    if (!Positive(dt) || !std::isfinite(t0)) return -201;
    CCommonRange c;
    const int flags = c.Begin(out, in);
    if (flags < 0) return flags;
    const double step = beta * dt;
    const double K = (1 + alpha) * 32767, Q = alpha * 32767;
    const double z = std::ceil(t0) - 1;
    // The linear gain of each sample index, grown one step per index as the walk goes down the trace;
    // samples before time zero are copied (gain 0 marks them).
    const int32_t n = c.Samples();
    std::vector<double> g(std::size_t(n), 0.0);
    std::vector<char> copy(std::size_t(n), 0);
    double gain = 1 + (t0 - std::floor(t0)) * step;
    for (int32_t k = 0; k < n; ++k) {
        if (c.First() + k < z) {
            copy[k] = 1;
        } else {
            g[k] = gain;
            gain += step;
        }
    }
    c.ForEachTrace([&](const int16_t* src, intptr_t is, int16_t* dst, intptr_t os) {
        for (int32_t k = 0; k < n; ++k) {
            if (copy[k]) {
                dst[k * os] = src[k * is];
            } else {
                const double v = g[k] * src[k * is];
                // With alpha 1, v = 32767 gives 65534 * 32767 / 65534 = 32767, while a small v
                // comes out nearly doubled. Beyond that the curve rises towards K and RoundClip
                // cuts it.
                dst[k * os] = RoundClip(K * v / (std::fabs(v) + Q));
            }
        }
    });
    return c.End(out);
}

}  // namespace Orlo::Legacy
