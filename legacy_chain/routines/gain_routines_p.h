#pragma once
// The sample routines of the gain stages, shared by the stages and the toolbox's static forms. Each
// works over the common range of in and out and returns 0, 1 (out narrowed to it) or a negative code.

#include <cstdint>

#include "utils/gpr/clvr_data.h"

namespace Orlo::Legacy {

int AgcGain(ClvrDataPtr& out, ClvrDataPtr& in, double window, double maxGain, double f, double dt);
int ConstGain(ClvrDataPtr& out, ClvrDataPtr& in, double gain);
/// lastIndex (may be null) receives the last sample whose gain is still below the maximum.
int Sec2Gain(ClvrDataPtr& out, ClvrDataPtr& in, double attenuation, double startGain, double maxGain,
             double t0, double dt, double f, int* lastIndex);
int KtqGain(ClvrDataPtr& out, ClvrDataPtr& in, double alpha, double beta, double t0, double dt);

/// The SEC2 gain of each sample index from first to last (inLast the input's last sample before any
/// narrowing); the gains go to gains[0 .. last - first].
void Sec2Gains(double* gains, int32_t first, int32_t last, int32_t inLast, double attenuation,
               double startGain, double maxGain, double t0, double dt, double f, int* lastIndex);

/// floor(v + 0.5) limited to -32767..32767.
inline int16_t RoundClip(double v) {
    double t = v + 0.5;
    t = t > -32767.0 ? t : -32767.0;  // NaN lands here too
    t = t < 32767.0 ? t : 32767.0;
    int32_t i = static_cast<int32_t>(t);
    i -= static_cast<int32_t>(static_cast<double>(i) > t);
    return static_cast<int16_t>(i);
}

}  // namespace Orlo::Legacy
