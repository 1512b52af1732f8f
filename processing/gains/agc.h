#pragma once
// "AGC": scales each sample by a gain inversely proportional to the mean absolute amplitude in a window
// of samples around it, capped by a maximum gain.

#include <string>

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"
#include "processing/primitives/filter_boxcar.h"

namespace Orlo::Corvel4 {

class CAgc : public CRegisteredProcess<CAgc, "AGC"> {
public:
    /// The defaults of a new object: window width (pulse widths) and maximum gain.
    static const double _default[2];

    /// Sizes the running mean for a window of `width` pulse widths at `frequency` MHz and `interval` ns
    /// over `count` samples, and resets it.
    void FilterSetup(double width, double frequency, double interval, unsigned count);

    double WindowWidth() const { return width_; }
    double MaximumGain() const { return maximumGain_; }
    double TargetAmplitude() const { return target_; }
    const CFilterBoxcar& Filter() const { return filter_; }

protected:
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    double width_ = _default[0];
    double maximumGain_ = _default[1];
    double target_ = 50.0;  // the mean absolute amplitude aimed for, mV
    CFilterBoxcar filter_;
};

}  // namespace Orlo::Corvel4
