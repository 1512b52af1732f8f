// The vertical pad: it pads, widening the sample range.
#include "processing/editing/crop/time_pad.h"

namespace Orlo::Corvel4 {

bool CTimePad::Pads() const {
    return true;
}

}  // namespace Orlo::Corvel4
