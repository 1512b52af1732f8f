#pragma once
// Gains that depend only on a sample's time: the shared gain engine (one factor per sample applied to
// every trace), Constant Gain and SEC2.

#include <vector>

#include "processing/framework/corvel_process.h"

namespace Orlo::Corvel4 {

/// A gain curve, one factor per sample of the extent, applied to every trace.
class CGain {
public:
    CGain() = default;
    CGain(const CGain&) = default;
    CGain& operator=(const CGain&) = default;
    virtual ~CGain() = default;

    double Gain() const { return gain_; }
    /// Stores the factor that lengthens a curve that is too short, and empties the curve.
    void Gain(double gain);
    /// dst = src x curve over the destination's extent, the curve lengthened with the gain (rounded to
    /// single precision) when it is short. Traces run in parallel; every sample is written. Returns 2.
    EResult Run(IGprLineData& dst, const IGprLineData& src, IStats* stats, void* auxData, unsigned auxSize);

    const std::vector<double>& Curve() const { return curve_; }

protected:
    std::vector<double> curve_;
    double gain_ = 100.0;
};

/// "Constant Gain": every sample times one factor.
class CConstantGain : public CGain, public ICorvelProcess {
public:
    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;

    const SProcessDef& ProcessDef() const override { return _processDef; }
    double Factor() const { return factor_; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    double factor_ = 100.0;
};

/// "SEC2": a start gain up to one pulse width after the first break, then a gain growing linearly and
/// exponentially with time, up to a maximum. A negative attenuation asks for all three values to be
/// worked out from the data.
class CSec2 : public CGain, public ICorvelProcess {
public:
    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;

    const SProcessDef& ProcessDef() const override { return _processDef; }

    double Attenuation() const { return attenuation_; }
    double StartGain() const { return startGain_; }
    double MaximumGain() const { return maximumGain_; }
    bool Automatic() const { return automatic_; }
    int LastGainedSample() const { return lastGained_; }

    /// The least-squares line through values against their positions (0, 1, ... when null); the
    /// correlation coefficient.
    static double SCDPPrc_LineFit(double* intercept, double* slope, int count, const double* values,
                                  const double* positions);

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    /// Works out attenuation, start and maximum gain from the source's amplitudes.
    bool SetAutoParams(double p1, double p2, double p3, double p4, double p5, double p6);
    /// Fills the curve for the requested extent from the current parameters.
    bool Sec2Gain(std::vector<double>& curve, const SGprProcessingParam& params);

    double attenuation_ = 5.0;
    double startGain_ = 1.0;
    double maximumGain_ = 500.0;
    bool automatic_ = false;
    int lastGained_ = 0;
};

}  // namespace Orlo::Corvel4
