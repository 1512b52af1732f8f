#pragma once
// "Envelope": the amplitude of the complex trace.

#include <string>

#include "processing/framework/registered_process.h"
#include "processing/gains/hilbert.h"

namespace Orlo::Corvel4 {

/// "Envelope": sqrt((x^2 + q^2) / 2), so a sine of amplitude a gives a / sqrt(2).
class CEnvelope : public CRegisteredProcess<CEnvelope, "Envelope", CHilbert> {
public:
    CEnvelope() : CRegisteredProcess(1.0) {}

protected:
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
};

}  // namespace Orlo::Corvel4
