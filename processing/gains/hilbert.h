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

/// "Envelope": sqrt((x^2 + q^2) / 2), so a sine of amplitude a gives a / sqrt(2).
class CEnvelope : public CHilbert {
public:
    CEnvelope() : CHilbert(1.0) {}

    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;

    const SProcessDef& ProcessDef() const override { return _processDef; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
};

/// "Instantaneous Frequency": the central-difference rate of change of the phase relative to the centre
/// frequency, times the scale, with epsilon added to the squared amplitude. The value around sample j
/// is stored at j - 1; the last two samples of a trace keep the quadrature.
class CInstantFreq : public CHilbert {
public:
    CInstantFreq() : CHilbert(1.0, 1.0) {}

    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;

    const SProcessDef& ProcessDef() const override { return _processDef; }
    double Scale() const { return scale_; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

    double scale_ = 9.84375;
};

/// "Instantaneous Phase": atan2(q, x) x 10, damped towards 0 where the amplitude is below epsilon.
class CInstantPhase : public CHilbert {
public:
    CInstantPhase() : CHilbert(1.0, 0.2) {}

    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;

    const SProcessDef& ProcessDef() const override { return _processDef; }
    double Scale() const { return scale_; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

    double scale_ = 10.0;
};

}  // namespace Orlo::Corvel4
