#pragma once
// "Flip Polarity": negates the traces between two positions.

#include <string>

#include "processing/editing/crop/trace_crop.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

/// "Flip Polarity": negates the traces between two positions, resolved as the horizontal crop resolves
/// them; the other traces are copied.
class CFlipPolarity : public CRegisteredProcess<CFlipPolarity, "Flip Polarity", CTraceCrop> {
protected:
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
};

}  // namespace Orlo::Corvel4
