// "AGC": its catalogue entry, registration, parameters and the gain from the running mean of the
// absolute amplitudes.
#include "processing/gains/agc.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

#include "processing/primitives/filters.h"
#include "processing/primitives/running_mean_p.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

const double CAgc::_default[2] = {1.33, 500.0};

// Returns how many of the two parameters ReadParam delivered, 0 to 2.
int CAgc::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    // Nothing is refused, so there is nothing to put back for a validation.
    int taken = 0;
    if (ReadParam(descriptor, "Window Width", width_)) ++taken;
    if (ReadParam(descriptor, "Maximum Gain", maximumGain_)) ++taken;
    return taken;
}

int CAgc::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    return CheckSampleTiming(src, info);
}

// The sign of the width does not matter. With width 1.33 and frequency 500, 1.33 * 1500 / 500 =
// 3.99 goes to WindowLength.
void CAgc::FilterSetup(double width, double frequency, double interval, unsigned count) {
    filter_.Size(WindowLength(count, std::fabs(width * 1500.0 / frequency), interval));
    filter_.Reset();
}

void CAgc::ApplyProcess(IGprLineData& dst, EResult&, IStats*, void*, unsigned) {
    // The pointer is dereferenced untested, so the processing parameters must exist before this
    // runs.
    const SGprProcessingParam p = *GprProcessingParams();
    const long long b = dst.SampleIdxBegin();
    // Clamped at zero because a negative count would become a huge unsigned one in the call below.
    const long long n = std::max(0LL, dst.SampleCount());
    FilterSetup(width_, p.Freq_MHz, p.SampleDeltaT_ns, static_cast<unsigned>(n));
    if (n <= 0 || dst.TraceCount() <= 0) return;
    const unsigned length = filter_.Size();
    const long long h = filter_.HalfWidth();
    const double threshold = target_ / maximumGain_;
    const double maximum = maximumGain_, target = target_;
    const auto in = Src()->data();
    const auto out = dst.data();
    // The threshold is the mean at which target / mean reaches the maximum gain, so the two
    // branches meet without a jump and a zero mean never divides. With target 1000 and maximum 500
    // it is 2: a mean of 1 gets 500, a mean of 4 gets 250.
    const auto gain = [&](float a) { return a < threshold ? maximum : target / double(a); };
    // Each trace on its own: the bytes do not depend on how the traces are shared out.
    tbb::parallel_for(tbb::blocked_range<long long>(dst.TraceIdxBegin(), dst.TraceIdxEnd()),
                      [&](const tbb::blocked_range<long long>& traces) {
                          for (long long t = traces.begin(); t != traces.end(); ++t) {
                              const float* x = &(*in)[t][b];
                              float* y = &(*out)[t][b];
                              CTraceBoxcar<true> mean(x, length);
                              // Primes the window with the first h samples so that the output lags
                              // the input by h and the window reaches h samples past the one being
                              // written. With n = 10 and h = 2, the second loop adds samples 2 to
                              // 9 and writes 0 to 7, and the last loop writes 8 and 9. If n is not
                              // above h, the last loop writes the whole trace.
                              const long long primed = std::min(h, n);
                              for (long long s = 0; s < primed; ++s) mean.Add();
                              long long j = 0;
                              for (long long s = primed; s < n; ++s, ++j)
                                  y[j] = static_cast<float>(double(x[j]) * gain(mean.Add()));
                              for (; j < n; ++j)
                                  y[j] = static_cast<float>(double(x[j]) * gain(mean.RemoveOldest()));
                          }
                      });
}

}  // namespace Orlo::Corvel4
