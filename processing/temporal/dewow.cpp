// "Dewow": its catalogue entry, registration, parameter and the subtraction of the running mean.
#include "processing/temporal/dewow.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

#include "processing/primitives/filters.h"
#include "processing/primitives/running_mean_p.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

int CDewow::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    ReadParam(descriptor, "Window Width", width_);
    return 0;
}

int CDewow::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    return CheckSampleTiming(src, info);
}

// Pulse widths become nanoseconds: 1.33 at 250 MHz is 1.33 * 6 = 7.98 ns. fabs makes a negative
// width act like the positive one.
void CDewow::FilterSetup(double width, double frequency, double interval, unsigned count) {
    filter_.Size(WindowLength(count, std::fabs(width * 1500.0 / frequency), interval));
    filter_.Reset();
}

void CDewow::ApplyProcess(IGprLineData& dst, EResult&, IStats*, void*, unsigned) {
    const SGprProcessingParam p = *GprProcessingParams();
    const long long b = dst.SampleIdxBegin();
    // Clamped so that a negative count cannot wrap to a huge unsigned value in the call below.
    const long long n = std::max(0LL, dst.SampleCount());
    FilterSetup(width_, p.Freq_MHz, p.SampleDeltaT_ns, static_cast<unsigned>(n));
    // filter_ supplies only the window's size here; a separate object sums each trace, so the
    // threads share no running state.
    const unsigned length = filter_.Size();
    const long long h = filter_.HalfWidth();
    const auto in = Src()->data();
    const auto out = dst.data();
    if (n > 0 && dst.TraceCount() > 0) {
        // Each trace on its own: the bytes do not depend on how the traces are shared out.
        tbb::parallel_for(tbb::blocked_range<long long>(dst.TraceIdxBegin(), dst.TraceIdxEnd()),
                          [&](const tbb::blocked_range<long long>& traces) {
                              for (long long t = traces.begin(); t != traces.end(); ++t) {
                                  const float* x = &(*in)[t][b];
                                  float* y = &(*out)[t][b];
                                  CTraceBoxcar<false> mean(x, length);
                                  const long long primed = std::min(h, n);
                                  // Primes the window with the samples ahead of output 0. With n =
                                  // 10 and h = 3 these are samples 0 .. 2.
                                  for (long long i = 0; i < primed; ++i) mean.Add();
                                  long long i = 0;
                                  // Each output takes in sample i + h while there is one: in that
                                  // case outputs 0 .. 6 bring in samples 3 .. 9.
                                  for (; i + h < n; ++i)
                                      y[i] = static_cast<float>(double(x[i]) - double(mean.Add()));
                                  // The last outputs, 7 .. 9 in that case, have no new sample
                                  // ahead, so the window gives up its oldest instead. A trace of h
                                  // samples or fewer comes straight here.
                                  for (; i < n; ++i)
                                      y[i] = static_cast<float>(double(x[i]) - double(mean.RemoveOldest()));
                              }
                          });
    }
    if (const auto header = dst.LegacyGprParam()) header->AddDewow();
}

}  // namespace Orlo::Corvel4
