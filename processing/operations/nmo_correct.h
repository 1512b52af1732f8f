#pragma once
// "Normal Moveout Correction": removes the effect of the distance between the transmitter and the
// receiver antenna. Every trace is stretched from the separated-antenna travel time to the
// coincident-antenna one, time zero moves back by the air travel time across the separation, and the
// line is marked as having no antenna separation.

#include <string>

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

class CNMO_Correct : public CRegisteredProcess<CNMO_Correct, "Normal Moveout Correction"> {
public:
    /// In metres per ns.
    double Velocity() const { return velocity_; }

protected:
    /// 1 when the velocity was taken, 0 when it did not read.
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    /// The stretch is sized from the sample interval.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    /// Works on the whole source line, whatever extent was asked for.
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    /// Corrects `traces` traces of `samples` samples stored one after another, in place, in single
    /// precision. `flag` 0 takes the air delay at the speed of light. `newTimeZero` is written only when
    /// there are samples.
    static void NMO_Correct(float* block, long long traces, long long samples, float timeZero,
                            float* newTimeZero, float interval_ps, float separation_m, int flag,
                            float velocity);

    double velocity_ = 0.1;
};

}  // namespace Orlo::Corvel4
