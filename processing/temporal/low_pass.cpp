// "Lowpass": its catalogue entry, registration, cutoff and filter.
#include "processing/temporal/low_pass.h"

#include "processing/temporal/band_filter_p.h"

namespace Orlo::Corvel4 {

using namespace BandFilter;

// The table row is picked by p in tenths of the Nyquist frequency, while cutoff_ is in percent: a
// cutoff_ of 50 corresponds to p = 5.
const float* CLowPass::Coefficients(int p) {
    return ButterworthRow(p);
}

int CLowPass::SetParams(IProcessDescriptor& descriptor, bool validateOnly, ProcessParameterErrorInfo* info) {
    return ReadCutoff(descriptor, _paramsDef, Name(), validateOnly, info, cutoff_);
}

int CLowPass::lowpassfilt(const float* x, float* y, int n, double cutoff) {
    // With false the low-pass output itself is kept, not the trace less it.
    return Butterworth(x, y, n, cutoff, false);
}

void CLowPass::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    FilterTraces(*Src(), dst, cutoff_ / 100, result, &CLowPass::lowpassfilt);
}

}  // namespace Orlo::Corvel4
