// "Rectify": its catalogue entry, registration and the absolute values.
#include "processing/operations/rectify.h"

#include <cmath>

#include "processing/primitives/each_trace_p.h"

namespace Orlo::Corvel4 {

void CRectify::ApplyProcess(IGprLineData& dst, EResult&, IStats*, void*, unsigned) {
    ForEachTrace(dst, *Src(), [](long long, float* o, const float* s, long long n) {
        for (long long j = 0; j < n; ++j) o[j] = std::fabs(s[j]);
    });
}

}  // namespace Orlo::Corvel4
