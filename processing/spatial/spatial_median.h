#pragma once
// "Spatial Median": the alpha-trimmed mean filter across traces (traces beyond the line count as zero).

#include <string>

#include "processing/framework/registered_process.h"
#include "processing/temporal/median_filter.h"

namespace Orlo::Corvel4 {

/// "Spatial Median": the window across traces at each sample index, in double precision.
class CSpatialMedian : public CRegisteredProcess<CSpatialMedian, "Spatial Median", CMedianFilter> {
protected:
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
};

}  // namespace Orlo::Corvel4
