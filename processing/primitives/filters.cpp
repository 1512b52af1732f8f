/*
 * Turns a physical width into an odd window length and runs a streaming filter over a line, along
 * its samples or across its traces. Both directions share one routine, which primes the filter
 * with reflected values and then writes one output per position. Tasks work on their own clones,
 * since a running filter keeps state. Source and destination need separate storage, because
 * reflected reads near the far end return to positions already written.
 */
#include "processing/primitives/filters.h"
#include "processing/primitives/i_filter.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

// Rounds up to an odd length so that the window has a centre sample, then limits it to the largest
// odd number within n. A width of 10 at interval 3 gives 4, then 5; with n = 4 the result is 3.
unsigned WindowLength(unsigned n, double width, double interval) {
    if (n == 0) return 0;
    const double ratio = std::floor(std::fabs(width / interval) + 1);
    // A zero interval or a huge ratio would not fit the cast. The substitute is even, so the
    // increment below takes it to the largest unsigned value without wrapping.
    unsigned c = std::isfinite(ratio) && ratio < double(std::numeric_limits<unsigned>::max() - 1)
                     ? static_cast<unsigned>(ratio)
                     : std::numeric_limits<unsigned>::max() - 1;
    if (c % 2 == 0) ++c;
    if (n % 2 == 0) --n;
    return std::min(c, n);
}

// --- running a filter over a line -----------------------------------------------------------------------

namespace {

/// The index that position `p` stands for within b .. b + count - 1: reflected about the half-sample
/// beyond each end (the edge sample occurs twice), repeating for positions further out.
long long Reflect(long long p, long long b, long long count) {
    const long long period = 2 * count;
    long long r = (p - b) % period;
    // The remainder of a negative number is negative or zero in C++. With b = 0 and count = 4,
    // position -1 maps to 0, -2 to 1, 4 to 3 and 5 to 2. The count must be positive, which both
    // callers ensure.
    if (r < 0) r += period;
    return b + (r < count ? r : period - 1 - r);
}

/// One run of the filter over `count` values from b, read through `at`, written through `put`.
template <class At, class Put>
void RunFilter(IFilter& filter, long long b, long long count, long long H, At at, Put put) {
    filter.Reset();
    // Feeds 2H + 2 values, one more than the window holds, because CFilterFIR answers for the
    // window that ended one sample earlier. The Add for position j then reads j + H + 1 and
    // returns the window centred on j.
    for (long long p = b - H - 1; p <= b + H; ++p) filter.Add(at(Reflect(p, b, count)));
    for (long long j = b; j < b + count; ++j) put(j, filter.Add(at(Reflect(j + H + 1, b, count))));
}

}  // namespace

bool ApplyAlongSamples(const IGprLineData& source, IFilter& filter, IGprLineData& destination) {
    // Returning false means nothing was written; an empty destination inside the source counts as
    // success.
    if (!source.Contains(destination)) return false;
    const long long count = destination.SampleCount();
    if (count <= 0 || destination.TraceCount() <= 0) return true;
    const long long H = std::min<long long>(filter.HalfWidth(), count);
    // Reflection happens at the destination's edges, so source samples beyond them are not used
    // even where they exist.
    const long long b = destination.SampleIdxBegin();
    const auto in = source.data();
    const auto out = destination.data();
    tbb::parallel_for(tbb::blocked_range<long long>(destination.TraceIdxBegin(), destination.TraceIdxEnd()),
                      [&](const tbb::blocked_range<long long>& traces) {
                          // One clone serves a whole chunk of traces, since RunFilter resets it
                          // before each one.
                          const auto own = filter.Clone();
                          for (long long t = traces.begin(); t != traces.end(); ++t) {
                              RunFilter(
                                  *own, b, count, H, [&](long long i) { return (*in)[t][i]; },
                                  [&](long long j, float v) { (*out)[t][j] = v; });
                          }
                      });
    return true;
}

bool ApplyAlongTraces(const IGprLineData& source, IFilter& filter, IGprLineData& destination) {
    if (!source.Contains(destination)) return false;
    const long long count = destination.TraceCount();
    if (count <= 0 || destination.SampleCount() <= 0) return true;
    const long long H = std::min<long long>(filter.HalfWidth(), count);
    const long long b = destination.TraceIdxBegin();
    const auto in = source.data();
    const auto out = destination.data();
    // Here the tasks divide the samples and each run crosses the traces at one sample index, so
    // tasks write to the same rows but to different cells.
    tbb::parallel_for(tbb::blocked_range<long long>(destination.SampleIdxBegin(), destination.SampleIdxEnd()),
                      [&](const tbb::blocked_range<long long>& samples) {
                          const auto own = filter.Clone();
                          for (long long s = samples.begin(); s != samples.end(); ++s) {
                              RunFilter(
                                  *own, b, count, H, [&](long long i) { return (*in)[i][s]; },
                                  [&](long long j, float v) { (*out)[j][s] = v; });
                          }
                      });
    return true;
}

}  // namespace Orlo::Corvel4
