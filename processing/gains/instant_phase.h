#pragma once
// "Instantaneous Phase": the phase of the complex trace, damped where the amplitude is small.

#include <string>

#include "processing/framework/registered_process.h"
#include "processing/gains/hilbert.h"

namespace Orlo::Corvel4 {

/// "Instantaneous Phase": atan2(q, x) x 10, damped towards 0 where the amplitude is below epsilon.
class CInstantPhase : public CRegisteredProcess<CInstantPhase, "Instantaneous Phase", CHilbert> {
public:
    CInstantPhase() : CRegisteredProcess(1.0, 0.2) {}

    double Scale() const { return scale_; }

protected:
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

    double scale_ = 10.0;
};

}  // namespace Orlo::Corvel4
