#pragma once
// The sample routines of the filter stages, shared by the stages and the toolbox's static forms.

#include <cstdint>

#include "legacy_chain/sample_stats.h"
#include "utils/gpr/clvr_data.h"

namespace Orlo::Legacy {

/// x - y computed in 16 bits: 32767 when it overflows upward, -32767 when it overflows downward.
inline int16_t SaturatingDifference(int32_t x, int32_t y) {
    const int32_t d = x - y;
    if (d > 32767) return 32767;
    if (d < -32768) return -32767;
    return int16_t(d);
}

/// Running mean along each trace removed; meanTrace (may be null) receives the mean output trace.
/// 0, 1 (out narrowed), a negative intersection code, -201 for a frequency or interval that is not
/// positive, -3 when meanTrace has no room for one 16-bit value per sample from its cursor on.
int Dewow(ClvrDataPtr& out, const ClvrDataPtr& in, ClvrDataPtr* meanTrace, double window, double f,
          double dt);
/// Running mean across traces (half-width window) removed, or the background trace subtracted from
/// every trace when background is given. 0; -1 when a buffer is missing, is not of 16-bit samples or the
/// input does not cover the output.
int BackgroundSubtract(ClvrDataPtr& out, const ClvrDataPtr& in, const ClvrDataPtr* background, int window);
/// Instantaneous amplitude; stats (may be null) gathers the output. 0, or -1 as above.
int Envelope(ClvrDataPtr& out, const ClvrDataPtr& in, SCDPPrc_DataStatsMode* stats, int width);

}  // namespace Orlo::Legacy
