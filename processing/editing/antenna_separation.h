#pragma once
// "Antenna Separation": a copy of the line whose header records a new antenna separation.

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

class CAntennaSep : public CRegisteredProcess<CAntennaSep, "Antenna Separation"> {
public:
    double Separation() const { return separation_; }

protected:
    /// 2 when the separation was read (its default reads as 0), 1 when it did not read; never negative.
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    double separation_ = 0.0;  ///< metres
};

}  // namespace Orlo::Corvel4
