// The vertical crop: it crops, narrowing the sample range.
#include "processing/editing/crop/time_crop.h"

namespace Orlo::Corvel4 {

bool CTimeCrop::Pads() const {
    return false;
}

}  // namespace Orlo::Corvel4
