// "Flip Polarity": its catalogue entry, registration and the negated traces.
#include "processing/operations/flip_polarity.h"

#include <cstring>

#include "processing/primitives/each_trace_p.h"

namespace Orlo::Corvel4 {

// Negates the samples of the traces in the inherited inclusive range firstTrace_ to lastTrace_ and
// copies the others unchanged. Both bounds are read once into locals, so the callback works on its
// own copies.
void CFlipPolarity::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    const long long first = firstTrace_, last = lastTrace_;
    ForEachTrace(dst, *Src(), [first, last](long long t, float* o, const float* s, long long n) {
        if (t >= first && t <= last) {
            for (long long j = 0; j < n; ++j) o[j] = -s[j];
        } else {
            std::memcpy(o, s, std::size_t(n) * sizeof(float));
        }
    });
    result = RESULT_WHOLE;
}

}  // namespace Orlo::Corvel4
