#pragma once
// "Constant Gain": every sample times one factor.

#include <string>

#include "processing/framework/registered_process.h"
#include "processing/gains/gain.h"

namespace Orlo::Corvel4 {

/// "Constant Gain": every sample times one factor.
class CConstantGain : public CGain, public CRegisteredProcess<CConstantGain, "Constant Gain"> {
public:
    double Factor() const { return factor_; }

protected:
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    double factor_ = 100.0;
};

}  // namespace Orlo::Corvel4
