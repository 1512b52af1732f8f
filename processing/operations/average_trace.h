#pragma once
// "Average Trace": the mean trace of a line.

#include <string>

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

/// "Average Trace": one trace, the mean of every trace of the source, whatever extent was asked for.
class CAverageTrace : public CRegisteredProcess<CAverageTrace, "Average Trace"> {
protected:
    int SetParams(IProcessDescriptor&, bool, ProcessParameterErrorInfo*) override { return 0; }
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
};

}  // namespace Orlo::Corvel4
