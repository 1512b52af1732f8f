// "Envelope": its catalogue entry, registration and the attribute from the trace and its quadrature.
#include "processing/gains/envelope.h"

#include <cmath>

#include "processing/gains/hilbert_p.h"
#include "utils/gpr/gpr_processing_param.h"

namespace Orlo::Corvel4 {

using namespace HilbertTraces;

void CEnvelope::ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                             unsigned auxSize) {
    CHilbert::ApplyProcess(dst, result, stats, auxData, auxSize);
    if (result < RESULT_CLIPPED) return;
    const long long n = dst.SampleCount();
    ForEachTrace(*Src(), dst, [&](const float* x, float* d, Scratch&) {
        for (long long i = 0; i < n; ++i) {
            const double a = x[i], q = d[i];
            d[i] = static_cast<float>(std::sqrt((a * a + q * q) * 0.5));
        }
    });
}

}  // namespace Orlo::Corvel4
