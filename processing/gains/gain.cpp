/*
 * Multiplies each trace of the source by the same curve of per-sample factors. Setting the gain
 * empties the curve, so a derived class sets the gain first and fills the curve afterwards. A run
 * without a filled curve applies the gain as a constant.
 */
#include "processing/gains/gain.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

void CGain::Gain(double gain) {
    gain_ = gain;
    curve_.clear();
}

EResult CGain::Run(IGprLineData& dst, const IGprLineData& src, IStats*, void*, unsigned) {
    const long long n = dst.SampleCount();
    if (n <= 0) return RESULT_WHOLE;
    // Factors already present stay: a curve of 300 for 512 samples gets the gain at 300 to 511
    // only.
    if (curve_.size() < static_cast<std::size_t>(n))
        curve_.resize(static_cast<std::size_t>(n), static_cast<double>(static_cast<float>(gain_)));
    const auto out = dst.data();
    const auto in = src.data();
    // Entry 0 of the curve belongs to this sample, not to sample 0 of the trace.
    const long long first = dst.SampleIdxBegin();
    const double* curve = curve_.data();
    tbb::parallel_for(tbb::blocked_range<long long>(dst.TraceIdxBegin(), dst.TraceIdxEnd()),
                      [&](const tbb::blocked_range<long long>& traces) {
                          for (long long t = traces.begin(); t != traces.end(); ++t) {
                              float* o = &(*out)[t][first];
                              const float* s = &(*in)[t][first];
                              for (long long j = 0; j < n; ++j)
                                  o[j] = static_cast<float>(static_cast<double>(s[j]) * curve[j]);
                          }
                      });
    return RESULT_WHOLE;
}

}  // namespace Orlo::Corvel4
