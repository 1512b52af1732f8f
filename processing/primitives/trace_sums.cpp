// The sums across traces. Every sum walks the traces in order within one column of samples, so the bytes
// written are those of one core however the columns are shared out.
#include "processing/primitives/trace_sums_p.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>

namespace Orlo::Corvel4 {

namespace {

constexpr long long kChunk = 256;  // traces summed by one task into a partial sum of its own

}  // namespace

void SumTraces(const SampleArray& data, long long first, long long end, long long s0, long long n,
               std::vector<double>& sum) {
    const long long count = std::max(0LL, n);
    sum.assign(static_cast<std::size_t>(count), 0.0);
    const long long chunks = (std::max(0LL, end - first) + kChunk - 1) / kChunk;
    if (chunks == 0 || count == 0) return;
    std::vector<double> partial(static_cast<std::size_t>(chunks * count), 0.0);
    tbb::parallel_for(tbb::blocked_range<long long>(0, chunks), [&](const tbb::blocked_range<long long>& r) {
        for (long long chunk = r.begin(); chunk != r.end(); ++chunk) {
            double* s = &partial[static_cast<std::size_t>(chunk * count)];
            const long long t1 = std::min(end, first + (chunk + 1) * kChunk);
            for (long long t = first + chunk * kChunk; t < t1; ++t) {
                const float* x = &data[t][s0];
                for (long long k = 0; k < count; ++k) s[k] += x[k];
            }
        }
    });
    // The columns are independent; each adds its partials in chunk order.
    tbb::parallel_for(tbb::blocked_range<long long>(0, count, 64),
                      [&](const tbb::blocked_range<long long>& r) {
                          for (long long chunk = 0; chunk < chunks; ++chunk) {
                              const double* s = &partial[static_cast<std::size_t>(chunk * count)];
                              for (long long k = r.begin(); k != r.end(); ++k) sum[std::size_t(k)] += s[k];
                          }
                      });
}

}  // namespace Orlo::Corvel4
