#pragma once
// "Bandpass": a cosine-tapered trapezoid applied to each trace's spectrum.

#include <string>
#include <vector>

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"
#include "processing/primitives/fft.h"

namespace Orlo::Corvel4 {

/// "Bandpass": corners in percent of the line's centre frequency.
class CBandPass : public CRegisteredProcess<CBandPass, "Bandpass"> {
public:
    /// Fc1, Fp1, Fp2, Fc2 in percent of the centre frequency.
    const double* Corners() const { return corners_; }
    /// The weights of the last run, one per frequency bin from 0 to the Nyquist frequency.
    const std::vector<double>& Weights() const { return weights_; }

    /// The pass-band weight of each bin 0 .. N/2 for an FFT of `length` points, corners in percent of
    /// `frequency` MHz, samples `interval` ns apart.
    static std::vector<double> BandWeights(const double corners[4], double frequency, double interval,
                                           int length);

protected:
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    /// The line's timing, and corners that stay below the data's Nyquist frequency.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    double corners_[4] = {40, 80, 120, 160};
    std::vector<double> weights_;
    Fft fft_;
};

}  // namespace Orlo::Corvel4
