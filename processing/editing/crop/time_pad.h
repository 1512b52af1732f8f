#pragma once
// "Pad Data - Vertical": extends every trace to two times with zero samples.

#include <string>

#include "processing/editing/crop/time_crop_base.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

/// "Pad Data - Vertical": extends every trace to two times with zero samples.
class CTimePad : public CRegisteredProcess<CTimePad, "Pad Data - Vertical", CTimeCropBase> {
protected:
    bool Pads() const override;
};

}  // namespace Orlo::Corvel4
