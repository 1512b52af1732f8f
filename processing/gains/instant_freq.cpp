// "Instantaneous Frequency": its catalogue entry, registration and the attribute from the trace and its
// quadrature.
#include "processing/gains/instant_freq.h"

#include <numbers>

#include "processing/gains/hilbert_p.h"
#include "utils/gpr/gpr_processing_param.h"

namespace Orlo::Corvel4 {

using namespace HilbertTraces;

void CInstantFreq::ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                                unsigned auxSize) {
    if (!Src()) {
        result = RESULT_FAILED;
        return;
    }
    const SGprProcessingParam p = *GprProcessingParams();
    const double K = scale_ * 1000.0 / (4 * std::numbers::pi * p.Freq_MHz * p.SampleDeltaT_ns);
    CHilbert::ApplyProcess(dst, result, stats, auxData, auxSize);
    if (result < RESULT_CLIPPED) return;
    const long long n = dst.SampleCount();
    const double epsilon = epsilon_;
    ForEachTrace(*Src(), dst, [&](const float* x, float* q, Scratch&) {
        // Writing sample j - 2 at step j overwrites a quadrature value no later step reads.
        for (long long j = 2; j < n; ++j) {
            const double x0 = x[j - 2], x1 = x[j - 1], x2 = x[j];
            const double q0 = q[j - 2], q1 = q[j - 1], q2 = q[j];
            const double denominator = q1 * q1 + x1 * x1 + epsilon;
            // No signal, no quadrature and no epsilon: no frequency to speak of, and no 0/0.
            q[j - 2] = denominator == 0
                           ? 0.0f
                           : static_cast<float>(((q2 - q0) * x1 - (x2 - x0) * q1) * K / denominator);
        }
    });
}

}  // namespace Orlo::Corvel4
