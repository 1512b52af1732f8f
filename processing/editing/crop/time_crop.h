#pragma once
// "Crop Data - Vertical": keeps the samples between two times.

#include <string>

#include "processing/editing/crop/time_crop_base.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

/// "Crop Data - Vertical": keeps the samples between two times.
class CTimeCrop : public CRegisteredProcess<CTimeCrop, "Crop Data - Vertical", CTimeCropBase> {
protected:
    bool Pads() const override;
};

}  // namespace Orlo::Corvel4
