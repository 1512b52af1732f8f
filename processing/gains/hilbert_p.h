#pragma once
// The walk over a destination's traces that the quadrature and the attributes built on it share.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <vector>

#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

namespace HilbertTraces {

/// Work buffers of one chunk of traces.
struct Scratch {
    std::vector<double> padded, q;
};

/// Runs body(x, d, scratch) over the destination's traces in parallel, x the source's samples and d the
/// destination's over the destination's sample range; each chunk of traces has its own scratch.
template <class Body>
void ForEachTrace(const IGprLineData& src, IGprLineData& dst, Body body) {
    const auto in = src.data();
    const auto out = dst.data();
    const long long s0 = dst.SampleIdxBegin();
    tbb::parallel_for(tbb::blocked_range<long long>(dst.TraceIdxBegin(), dst.TraceIdxEnd()),
                      [&](const tbb::blocked_range<long long>& r) {
                          Scratch scratch;
                          for (long long t = r.begin(); t != r.end(); ++t)
                              body(&(*in)[t][s0], &(*out)[t][s0], scratch);
                      });
}

}  // namespace HilbertTraces

}  // namespace Orlo::Corvel4
