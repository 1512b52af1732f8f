// "Instantaneous Phase": its catalogue entry, registration and the attribute from the trace and its
// quadrature.
#include "processing/gains/instant_phase.h"

#include <algorithm>
#include <cmath>

#include "processing/gains/hilbert_p.h"
#include "utils/gpr/gpr_processing_param.h"

namespace Orlo::Corvel4 {

using namespace HilbertTraces;

void CInstantPhase::ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                                 unsigned auxSize) {
    CHilbert::ApplyProcess(dst, result, stats, auxData, auxSize);
    if (result < RESULT_CLIPPED) return;
    const long long n = dst.SampleCount();
    const double epsilon = epsilon_, scale = scale_;
    ForEachTrace(*Src(), dst, [&](const float* x, float* d, Scratch&) {
        for (long long i = 0; i < n; ++i) {
            const double a = x[i], q = d[i];
            // Without a positive epsilon nothing is damped.
            const double damping = epsilon > 0 ? std::min(1.0, std::sqrt(a * a + q * q) / epsilon) : 1.0;
            d[i] = static_cast<float>(std::atan2(q, a) * scale * damping);
        }
    });
}

}  // namespace Orlo::Corvel4
