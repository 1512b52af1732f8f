// "DC Removal": its catalogue entry, registration, parameter and the subtraction.
#include "processing/temporal/dc_offset.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "processing/primitives/each_trace_p.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

namespace {

constexpr double kLimit = 32767.0;  // the 16-bit A/D range
constexpr long long kSide = 4;      // traces whose means are summed side by side

/// One trace less `m`, limited to the 16-bit range. The vector form computes the same as the scalar one:
/// the difference in double, each bound taken with the operand order that passes a NaN through, and one
/// rounding to float.
void Subtract(float* o, const float* s, long long n, double m) {
    long long j = 0;
#ifdef __SSE2__
    const __m128d mean = _mm_set1_pd(m), low = _mm_set1_pd(-kLimit), high = _mm_set1_pd(kLimit);
    for (; j + 4 <= n; j += 4) {
        const __m128 f = _mm_loadu_ps(s + j);
        __m128 r[2];
        for (int k = 0; k < 2; ++k) {
            const __m128d v = _mm_sub_pd(_mm_cvtps_pd(k ? _mm_movehl_ps(f, f) : f), mean);
            // maxpd(a, b) is a > b ? a : b and minpd(a, b) is a < b ? a : b: v < -L ? -L : v, then
            // c > L ? L : c, as below.
            r[k] = _mm_cvtpd_ps(_mm_min_pd(high, _mm_max_pd(low, v)));
        }
        _mm_storeu_ps(o + j, _mm_movelh_ps(r[0], r[1]));
    }
#endif
    for (; j < n; ++j) {
        const double v = double(s[j]) - m;
        o[j] = static_cast<float>(v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v));
    }
}

}  // namespace

int CDCOffset::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    const std::string& name = ParamDefPtr()[0].name;
    if (ParamIsDefault(descriptor, name)) {
        offset_ = 0.0;
        return 2;
    }
    double value = 0;
    if (!descriptor.GetParameterValue(name, value)) return 1;
    offset_ = value;
    return 2;
}

void CDCOffset::ApplyProcess(IGprLineData& dst, EResult&, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    if (src.LegacyGprParam()) dst.GprProcessingParam(src.GprProcessingParam());
    if (!ApproximatelyEqual(offset_, 0.0, 2.220446049250313e-16)) {
        const double offset = offset_;
        ForEachTrace(dst, src, [offset](long long, float* o, const float* s, long long n) {
            Subtract(o, s, n, offset);
        });
        return;
    }
    // Each trace's sum adds its samples one after another, as the mean is defined, and each addition waits
    // for the one before it. Summing kSide traces side by side keeps that order within every trace while
    // the additions of different traces overlap.
    const long long s0 = dst.SampleIdxBegin(), n = dst.SampleCount();
    const long long first = dst.TraceIdxBegin(), traces = dst.TraceCount();
    if (n <= 0 || traces <= 0) return;
    const auto out = dst.data();
    const auto in = src.data();
    const long long groups = (traces + kSide - 1) / kSide;
    tbb::parallel_for(tbb::blocked_range<long long>(0, groups), [&](const tbb::blocked_range<long long>& r) {
        for (long long g = r.begin(); g != r.end(); ++g) {
            const long long t0 = first + g * kSide, m = std::min(kSide, first + traces - t0);
            const float* rows[kSide];
            double sums[kSide] = {};
            for (long long i = 0; i < kSide; ++i) rows[i] = &(*in)[t0 + std::min(i, m - 1)][s0];
            for (long long j = 0; j < n; ++j)
                for (long long i = 0; i < kSide; ++i) sums[i] += rows[i][j];
            for (long long i = 0; i < m; ++i) Subtract(&(*out)[t0 + i][s0], rows[i], n, sums[i] / double(n));
        }
    });
}

}  // namespace Orlo::Corvel4
