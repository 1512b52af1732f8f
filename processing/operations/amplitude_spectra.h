#pragma once
// "Amplitude Spectra": every trace becomes its amplitude spectrum, bins from zero to the Nyquist
// frequency, with the line's sample interval rewritten to the bin spacing in MHz.

#include <string>

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"
#include "processing/primitives/fft.h"

namespace Orlo::Corvel4 {

/// Replaces each trace by 2/N x |F(k)| for k = 0 .. N/2, N the FFT length of the source's traces.
class CAmplitudeSpectra : public CRegisteredProcess<CAmplitudeSpectra, "Amplitude Spectra"> {
public:
    /// The destination's samples become 0 .. N/2; its traces stay. True (nothing done for a null extent).
    bool DestExtentChange(const IGprLineData& src, IExtent<long long>* extent) const override;

protected:
    int SetParams(IProcessDescriptor&, bool, ProcessParameterErrorInfo*) override { return 0; }
    /// The taper and the new sample interval need the line's timing.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    /// The number of bins of an FFT of n values: n / 2 + 1.
    static unsigned ResultSize(unsigned n) { return n / 2 + 1; }

    Fft fft_;
};

}  // namespace Orlo::Corvel4
