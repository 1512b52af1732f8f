// "Time Median": its catalogue entry, registration and the window down each trace.
#include "processing/temporal/time_median.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <vector>

#include "processing/temporal/sorted_window_p.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

// Each task copies a trace, extended by half a window at both ends, into its own buffer and slides
// a sorted window over the copy. A missing source, or one that does not contain dst, gives
// RESULT_FAILED; an empty dst counts as done.
void CTimeMedian::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData* src = Src();
    if (!src || !src->Contains(dst)) {
        result = RESULT_FAILED;
        return;
    }
    result = RESULT_WHOLE;
    const long long samples = dst.SampleCount(), traces = dst.TraceCount();
    if (samples <= 0 || traces <= 0) return;
    long width = 1, mean = 1;
    // The limit comes from the source trace, not from dst, so a dst covering part of a trace gets
    // the same window as the whole. A width of 99 on 50 samples becomes 49.
    Limits(src->SampleCount(), width, mean);
    const long long h = width / 2;
    // The window reads the whole source trace; before its first and after its last sample it repeats
    // them.
    const long long srcFirst = src->SampleIdxBegin(), n = src->SampleCount();
    const long long from = dst.SampleIdxBegin() - srcFirst;
    // The width is odd, so this equals samples + width - 1, the length SlideTrimmedMean reads.
    const long long padded = samples + 2 * h;
    const auto in = src->data();
    const auto out = dst.data();
    tbb::parallel_for(tbb::blocked_range<long long>(dst.TraceIdxBegin(), dst.TraceIdxEnd()),
                      [&](const tbb::blocked_range<long long>& r) {
                          std::vector<float> x(static_cast<std::size_t>(padded));
                          SortedWindow window;
                          for (long long t = r.begin(); t != r.end(); ++t) {
                              const float* row = &(*in)[t][srcFirst];
                              // With from = 0 and h = 2, i = 0, 1 and 2 all read row[0].
                              for (long long i = 0; i < padded; ++i)
                                  x[static_cast<std::size_t>(i)] = row[std::clamp(from + i - h, 0LL, n - 1)];
                              float* o = &(*out)[t][dst.SampleIdxBegin()];
                              SlideTrimmedMean<float>(window, x.data(), samples, width, mean,
                                                      [&](long long j, float v) { o[j] = v; });
                          }
                      });
}

}  // namespace Orlo::Corvel4
