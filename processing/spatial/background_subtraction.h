#pragma once
// "Background Subtraction": every trace less a weighted local average over its neighbours, the
// complement of the horizontal filter.

#include <string>

#include "processing/framework/registered_process.h"
#include "processing/spatial/horizontal_filter.h"

namespace Orlo::Corvel4 {

/// "Background Subtraction": the horizontal window, complemented, so each value loses its weighted
/// average over the neighbouring traces.
class CBackgroundSubtraction
    : public CRegisteredProcess<CBackgroundSubtraction, "Background Subtraction", CHorizontalFilter> {
public:
    /// The horizontal design, then its complement.
    void FilterSetup(IGprLineData& dst) override;

protected:
    /// The horizontal filter's checks, told under this process's name.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
};

}  // namespace Orlo::Corvel4
