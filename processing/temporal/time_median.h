#pragma once
// "Time Median": the alpha-trimmed mean filter down each trace (the end samples repeat).

#include <string>

#include "processing/framework/registered_process.h"
#include "processing/temporal/median_filter.h"

namespace Orlo::Corvel4 {

/// "Time Median": the window down each trace, summed in single precision.
class CTimeMedian : public CRegisteredProcess<CTimeMedian, "Time Median", CMedianFilter> {
protected:
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
};

}  // namespace Orlo::Corvel4
