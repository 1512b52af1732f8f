#pragma once
// "Lowpass": the zero-phase fourth-order Butterworth low-pass.

#include <string>

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

/// "Lowpass": the Butterworth low-pass itself.
class CLowPass : public CRegisteredProcess<CLowPass, "Lowpass"> {
public:
    double Cutoff() const { return cutoff_; }

    /// The five constants R, S, U, V and G of the low-pass recursion for cutoff P/10 of the Nyquist
    /// frequency, P = 1 .. 9.
    static const float* Coefficients(int p);

protected:
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    static int lowpassfilt(const float* x, float* y, int n, double cutoff);

    double cutoff_ = 50;
};

}  // namespace Orlo::Corvel4
