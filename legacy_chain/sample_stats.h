#pragma once
// Statistics over 16-bit sample buffers (count, minimum, maximum, sum, k-th extremes; overall or per
// trace or per sample index into a buffer of records) and an accumulator that averages lines trace by
// trace. The slice viewer calls these plain functions directly.

#include <cstdint>

#include "utils/gpr/clvr_data.h"

/// What to gather and what was gathered. flags: 1 minimum and maximum, 4 sum, 8 k-th extremes.
struct SCDPPrc_DataStatsMode {
    uint8_t flags;
    uint8_t k;
    int32_t count;
    double minimum;
    double maximum;
    double sum;
    double kthSmallest;
    double kthLargest;
    /// In a request, the buffer that receives one record per element (null: overall figures only).
    ClvrDataPtr* target;
};

/// Start values: all zero, minimum and k-th smallest the highest double, maximum and k-th largest the
/// lowest. Returns s.
SCDPPrc_DataStatsMode* SCDPPrc_InitStats(SCDPPrc_DataStatsMode* s);

/// Gathers the samples of data within range (null: data's view; clipped to the view) into s, and per
/// trace of the range into s's target when that is set. Returns 1.
int CDPPrc_compute_stats(ClvrDataPtr& data, Clvr3DDataAxis* range, SCDPPrc_DataStatsMode* s);

/// Over the extent the three buffers share: adds each 16-bit sample of average to sums (32-bit) and
/// counts one in counts (32-bit); with finish, writes sums / counts into average instead (0 where
/// nothing was counted). Returns the number of third-axis positions processed.
int averageCDP(ClvrDataPtr& average, ClvrDataPtr& sums, ClvrDataPtr& counts, bool finish);

namespace Orlo::Legacy {

/// Per-sample statistics (minimum, maximum, count over all traces, one record per sample index) of
/// data into stats; false when they cannot be made.
bool PerSampleMinMax(ClvrDataPtr& stats, const ClvrDataPtr& data);
/// The least-squares slope of y[0..n-1] against their positions.
double LeastSquaresSlope(const double* y, int64_t n);

}  // namespace Orlo::Legacy

namespace Orlo::Legacy {

/// Gathers every sample of data into s, and into one record per sample index (position on axis 0)
/// in s's target when that is set; false when the working records cannot be made.
bool GatherPerSample(const ClvrDataPtr& data, SCDPPrc_DataStatsMode& s);

}  // namespace Orlo::Legacy
