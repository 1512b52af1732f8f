#pragma once
// "Dewow": removes the slowly decaying low-frequency drift from each trace by subtracting the running
// mean of a window about one pulse width long, centred on each sample.

#include <string>

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"
#include "processing/primitives/filter_boxcar.h"

namespace Orlo::Corvel4 {

class CDewow : public CRegisteredProcess<CDewow, "Dewow"> {
public:
    /// In pulse widths (1.5 periods of the centre frequency).
    double WindowWidth() const { return width_; }
    /// The running mean as the last run sized it.
    const CFilterBoxcar& Filter() const { return filter_; }

protected:
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    /// The window is sized from the line's timing.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    /// Sizes and resets the running mean for a trace of `count` samples.
    void FilterSetup(double width, double frequency, double interval, unsigned count);

    double width_ = 1.33;
    CFilterBoxcar filter_;
};

}  // namespace Orlo::Corvel4
