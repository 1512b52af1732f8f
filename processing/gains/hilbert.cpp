/*
 * Computes the quadrature of each trace by summing differences between samples at equal odd
 * distances before and after each point, divided by the distance. The window is given in pulse
 * widths, so its length in samples depends on the line's centre frequency and sample interval. The
 * result goes into the destination, where the derived attributes read it back and overwrite it.
 */
#include "processing/gains/hilbert.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "processing/gains/hilbert_p.h"
#include "processing/primitives/filters.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

using namespace HilbertTraces;

const double CHilbert::_two_over_pi = 0.6366197723675814;

int CHilbert::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    const ParameterDefinition* rows = ParamDefPtr();
    int taken = 0;
    // Parameters are found by row, so a derived class's table must list the window width first and
    // epsilon second.
    if (ReadParam(descriptor, rows[0].name, windowWidth_)) ++taken;
    if (hasEpsilon_ && ReadParam(descriptor, rows[1].name, epsilon_)) ++taken;
    return taken;
}

int CHilbert::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    return CheckSampleTiming(src, info);
}

namespace {

/// The index within 0 .. n - 1 that j stands for, mirrored about the end samples without repeating them.
inline long long Mirror(long long j, long long n) {
    if (n <= 1) return 0;
    // With n = 5 the period is 8: j = -2 becomes 6 and then 8 - 6 = 2, and j = 5 gives 3.
    const long long period = 2 * (n - 1);
    long long r = j % period;
    if (r < 0) r += period;
    return r < n ? r : period - r;
}

}  // namespace

void CHilbert::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData* src = Src();
    if (!src || !src->Contains(dst)) {
        result = RESULT_FAILED;
        return;
    }
    const long long n = dst.SampleCount();
    if (n <= 0 || dst.TraceCount() <= 0) return;
    const SGprProcessingParam p = *GprProcessingParams();
    const double width = std::fabs(windowWidth_ * 1500.0 / p.Freq_MHz);
    const unsigned L = WindowLength(static_cast<unsigned>(n), width, p.SampleDeltaT_ns);
    // L is unsigned, so 0 is handled before subtracting; 31 samples give h = 15, and 1 or 2 give
    // 0.
    const long long h = L == 0 ? 0 : (L - 1) / 2;
    const double scale = -_two_over_pi;
    ForEachTrace(*src, dst, [&](const float* x, float* d, Scratch& scratch) {
        if (h == 0) {
            std::fill(d, d + n, 0.0f);
            return;
        }
        // The trace with h mirrored samples before and after it, so the lag loop runs without checks.
        auto& padded = scratch.padded;
        auto& q = scratch.q;
        padded.resize(static_cast<std::size_t>(n + 2 * h));
        // The buffer is reused by the next trace of the chunk, so the sums must be zeroed here.
        q.assign(static_cast<std::size_t>(n), 0.0);
        for (long long i = 0; i < n + 2 * h; ++i) padded[std::size_t(i)] = x[Mirror(i - h, n)];
        const double* c = padded.data() + h;
        // The discrete Hilbert operator is zero at even lags, hence the step of 2.
        for (long long k = 1; k <= h; k += 2) {
            const double lag = static_cast<double>(k);
            for (long long i = 0; i < n; ++i) q[std::size_t(i)] += (c[i + k] - c[i - k]) / lag;
        }
        for (long long i = 0; i < n; ++i) d[i] = static_cast<float>(q[std::size_t(i)] * scale);
    });
}

}  // namespace Orlo::Corvel4
