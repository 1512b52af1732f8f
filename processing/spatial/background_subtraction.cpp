// "Background Subtraction": its catalogue entry, registration and the complemented horizontal window.
#include "processing/spatial/background_subtraction.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>

#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

// Turns the horizontal filter's weighted local average into its complement, source minus average.
// The source check and the window design are the base's, adjusted here. ApplyProcess lets the
// window filter fill the destination with averages, then replaces them in a second parallel pass.
int CBackgroundSubtraction::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    const int result = CHorizontalFilter::CheckSourceData(src, info);
    if (result < 0 && info) {
        const std::string& base = CHorizontalFilter::Name();
        const std::string text = info->Description();
        // Only a leading base name is swapped, so "Horizontal: the line" becomes "Background
        // Subtraction: the line"; other texts stay as they are.
        if (text.compare(0, base.size(), base) == 0) info->Description(Name() + text.substr(base.size()));
    }
    return result;
}

void CBackgroundSubtraction::FilterSetup(IGprLineData& dst) {
    CHorizontalFilter::FilterSetup(dst);
    // The base design has to come first, because the complement is taken of the window it leaves
    // in filter_.
    filter_.Complement();
}

void CBackgroundSubtraction::ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                                          unsigned auxSize) {
    // The window filter writes the weighted local average; each value then loses it, which is what the
    // complemented window yields.
    CWindowFilter::ApplyProcess(dst, result, stats, auxData, auxSize);
    // After a failure the destination cannot be relied on to hold averages, so nothing is
    // subtracted.
    if (result == RESULT_FAILED) return;
    const long long s0 = dst.SampleIdxBegin(), n = std::max(0LL, dst.SampleCount());
    if (n == 0) return;
    const auto in = Src()->data();
    const auto out = dst.data();
    tbb::parallel_for(tbb::blocked_range<long long>(dst.TraceIdxBegin(), dst.TraceIdxEnd()),
                      [&](const tbb::blocked_range<long long>& r) {
                          for (long long t = r.begin(); t != r.end(); ++t) {
                              const float* x = &(*in)[t][s0];
                              float* y = &(*out)[t][s0];
                              // Here y[k] still holds the average and is overwritten by the
                              // difference: 10 with average 7 gives 3. Each value must pass
                              // through once only.
                              for (long long k = 0; k < n; ++k)
                                  y[k] = static_cast<float>(double(x[k]) - double(y[k]));
                          }
                      });
}

}  // namespace Orlo::Corvel4
