// "Background Average Subtraction": its catalogue entry, registration and the subtraction of the mean
// trace.
#include "processing/spatial/background_average_subtraction.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <vector>

#include "processing/primitives/trace_sums_p.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

// Takes the mean trace of the destination's extent, summed from the source by SumTraces, away from
// each trace in it. The means are complete before the first output is written, and the parallel
// tasks over traces share them read-only.
void CBackgroundAverageSubtraction::ApplyProcess(IGprLineData& dst, EResult&, IStats*, void*, unsigned) {
    const long long t0 = dst.TraceIdxBegin(), traces = std::max(0LL, dst.TraceCount());
    const long long s0 = dst.SampleIdxBegin(), n = std::max(0LL, dst.SampleCount());
    // An empty extent writes nothing, and returning here keeps the division by traces below from
    // meeting zero.
    if (traces == 0 || n == 0) return;
    const auto in = Src()->data();
    const auto out = dst.data();
    std::vector<double> sum;
    SumTraces(*in, t0, t0 + traces, s0, n, sum);
    std::vector<float> mean(static_cast<std::size_t>(n));
    // Values 1, 2 and 6 at one sample index sum to 9, so the mean is 3 and the outputs are -2, -1
    // and 3.
    for (long long k = 0; k < n; ++k)
        mean[std::size_t(k)] = static_cast<float>(sum[std::size_t(k)] / double(traces));
    const float* m = mean.data();
    tbb::parallel_for(tbb::blocked_range<long long>(t0, t0 + traces),
                      [&](const tbb::blocked_range<long long>& r) {
                          for (long long t = r.begin(); t != r.end(); ++t) {
                              const float* x = &(*in)[t][s0];
                              float* y = &(*out)[t][s0];
                              for (long long k = 0; k < n; ++k)
                                  y[k] = static_cast<float>(double(x[k]) - double(m[k]));
                          }
                      });
}

}  // namespace Orlo::Corvel4
