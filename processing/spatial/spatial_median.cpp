// "Spatial Median": its catalogue entry, registration and the window across traces.
#include "processing/spatial/spatial_median.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <vector>

#include "processing/temporal/sorted_window_p.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

namespace {

// Runs the trimmed-mean window across traces for each sample index of the output. Work is split
// into blocks of neighbouring sample indexes; each block first copies its values out of the trace
// rows, so that the values of one sample index lie side by side, then slides the window along them
// and writes the means to the output. The window settings come from the base class through Limits.
constexpr long long kColumns = 16;  // sample columns gathered together: one cache line of floats

}  // namespace

void CSpatialMedian::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData* src = Src();
    if (!src || !src->Contains(dst)) {
        result = RESULT_FAILED;
        return;
    }
    result = RESULT_WHOLE;
    const long long samples = dst.SampleCount(), traces = dst.TraceCount();
    if (samples <= 0 || traces <= 0) return;
    long width = 1, mean = 1;
    Limits(src->SampleCount(), width, mean);
    const long long h = width / 2;
    // Neighbours come from the whole source; traces beyond its ends count as zero.
    const long long srcFirst = src->TraceIdxBegin(), srcCount = src->TraceCount();
    const long long from = dst.TraceIdxBegin() - srcFirst;  // first output, relative to the source
    const long long s0 = dst.SampleIdxBegin();
    const long long padded = traces + 2 * h;
    const auto in = src->data();
    const auto out = dst.data();
    // Rounded up so that a partial block is kept: 100 samples give 7 blocks, and the last starts
    // at 96 with 4 lanes.
    const long long blocks = (samples + kColumns - 1) / kColumns;
    tbb::parallel_for(tbb::blocked_range<long long>(0, blocks), [&](const tbb::blocked_range<long long>& r) {
        // Buffer and window belong to one task, so tasks share no scratch memory.
        std::vector<float> columns(static_cast<std::size_t>(kColumns * padded));
        SortedWindow window;
        for (long long b = r.begin(); b != r.end(); ++b) {
            const long long first = s0 + b * kColumns;
            const int lanes = static_cast<int>(std::min(kColumns, s0 + samples - first));
            for (long long i = 0; i < padded; ++i) {
                // With h = 2, an output starting at source trace 0 reads t = -2 and -1 as zeros,
                // while one starting at trace 10 reads the real traces 8 and 9.
                const long long t = from + i - h;
                const bool inside = t >= 0 && t < srcCount;
                const float* row = inside ? &(*in)[srcFirst + t][first] : nullptr;
                for (int c = 0; c < lanes; ++c)
                    columns[static_cast<std::size_t>(c * padded + i)] = inside ? row[c] : 0.0f;
            }
            for (int c = 0; c < lanes; ++c) {
                SlideTrimmedMean<double>(window, &columns[static_cast<std::size_t>(c * padded)], traces,
                                         width, mean, [&](long long j, double v) {
                                             (*out)[dst.TraceIdxBegin() + j][first + c] =
                                                 static_cast<float>(v);
                                         });
            }
        }
    });
}

}  // namespace Orlo::Corvel4
