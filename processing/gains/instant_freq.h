#pragma once
// "Instantaneous Frequency": the rate of change of the complex trace's phase.

#include <string>

#include "processing/framework/registered_process.h"
#include "processing/gains/hilbert.h"

namespace Orlo::Corvel4 {

/// "Instantaneous Frequency": the central-difference rate of change of the phase relative to the centre
/// frequency, times the scale, with epsilon added to the squared amplitude. The value around sample j
/// is stored at j - 1; the last two samples of a trace keep the quadrature.
class CInstantFreq : public CRegisteredProcess<CInstantFreq, "Instantaneous Frequency", CHilbert> {
public:
    CInstantFreq() : CRegisteredProcess(1.0, 1.0) {}

    double Scale() const { return scale_; }

protected:
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

    double scale_ = 9.84375;
};

}  // namespace Orlo::Corvel4
