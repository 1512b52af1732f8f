#pragma once
// "SEC2": a gain growing linearly and exponentially with time after the first break.

#include <string>
#include <vector>

#include "processing/framework/registered_process.h"
#include "processing/gains/gain.h"

namespace Orlo::Corvel4 {

/// exponentially with time, up to a maximum. A negative attenuation asks for all three values to be
/// worked out from the data.
class CSec2 : public CGain, public CRegisteredProcess<CSec2, "SEC2"> {
public:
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
