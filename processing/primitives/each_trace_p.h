#pragma once
// The walk over every trace of a destination's extent, split over cores, that the processes changing
// each sample on its own share. The rows start at the extent's first sample: after a crop or pad the
// indices need not start at 0.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

/// Calls f(t, out row, source row, count) for every trace of the destination's extent, traces split
/// over cores. Rows start at the extent's first sample.
template <class F>
void ForEachTrace(IGprLineData& dst, const IGprLineData& src, F&& f) {
    const long long s0 = dst.SampleIdxBegin(), n = dst.SampleCount();
    if (n <= 0 || dst.TraceCount() <= 0) return;
    const auto out = dst.data();
    const auto in = src.data();
    tbb::parallel_for(tbb::blocked_range<long long>(dst.TraceIdxBegin(), dst.TraceIdxLast() + 1),
                      [&](const tbb::blocked_range<long long>& traces) {
                          for (long long t = traces.begin(); t != traces.end(); ++t)
                              f(t, &(*out)[t][s0], &(*in)[t][s0], n);
                      });
}

}  // namespace Orlo::Corvel4
