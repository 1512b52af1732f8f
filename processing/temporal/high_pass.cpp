// "Highpass": its catalogue entry, registration, cutoff and filter.
#include "processing/temporal/high_pass.h"

#include "processing/temporal/band_filter_p.h"

namespace Orlo::Corvel4 {

using namespace BandFilter;

// The cutoff is held in percent and becomes a fraction only when the traces are filtered.
int CHighPass::SetParams(IProcessDescriptor& descriptor, bool validateOnly, ProcessParameterErrorInfo* info) {
    return ReadCutoff(descriptor, _paramsDef, Name(), validateOnly, info, cutoff_);
}

// Only the final flag differs from the low-pass, which passes false to the same routine.
int CHighPass::highpassfilt(const float* x, float* y, int n, double cutoff) {
    return Butterworth(x, y, n, cutoff, true);
}

void CHighPass::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    // The default 50 becomes 0.5 here.
    FilterTraces(*Src(), dst, cutoff_ / 100, result, &CHighPass::highpassfilt);
}

}  // namespace Orlo::Corvel4
