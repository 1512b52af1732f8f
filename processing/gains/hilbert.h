#pragma once
// Complex-trace attributes: the quadrature (Hilbert transform) of each trace from a truncated
// time-domain operator, and from the trace and its quadrature the envelope, the instantaneous frequency
// and the instantaneous phase.

#include <string>

#include "processing/framework/corvel_process.h"

namespace Orlo::Corvel4 {

/// The quadrature trace: q(i) = -2/pi x sum over odd k <= h of (x(i + k) - x(i - k)) / k, the ends
/// mirrored without repeating the end sample. The operator spans the window width in pulse widths.
class CHilbert : public ICorvelProcess {
public:
    /// 2/pi.
    static const double _two_over_pi;

    CHilbert() = default;
    explicit CHilbert(double windowWidth) : windowWidth_(windowWidth) {}
    CHilbert(double windowWidth, double epsilon)
        : windowWidth_(windowWidth), epsilon_(epsilon), hasEpsilon_(true) {}

    double WindowWidth() const { return windowWidth_; }
    double Epsilon() const { return epsilon_; }

protected:
    /// The window width, then the epsilon for the classes that have one; the count taken.
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    /// The operator needs the line's sample interval and centre frequency.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    /// Writes the quadrature of the source into the destination's extent.
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

    double windowWidth_ = 1.0;
    double epsilon_ = 1.0;
    bool hasEpsilon_ = false;
};

}  // namespace Orlo::Corvel4
