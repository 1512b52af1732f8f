#pragma once
// "Highpass": the trace less its zero-phase fourth-order Butterworth low-pass.

#include <string>

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

/// "Highpass": the trace less its Butterworth low-pass; cutoff in percent of the Nyquist frequency.
class CHighPass : public CRegisteredProcess<CHighPass, "Highpass"> {
public:
    double Cutoff() const { return cutoff_; }

protected:
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    /// n samples of x filtered into y with the cutoff as a fraction of the Nyquist frequency; 0, or 1 when
    /// the work buffer cannot be had.
    static int highpassfilt(const float* x, float* y, int n, double cutoff);

    double cutoff_ = 50;
};

}  // namespace Orlo::Corvel4
