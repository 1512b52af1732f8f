// The running mean.
#include "processing/primitives/filter_boxcar.h"

namespace Orlo::Corvel4 {

float CFilterBoxcar::Add(float x) {
    sum_ += x;
    held_.push_back(x);
    // The new sample goes in before the oldest drops out. With length 3, the inputs 3, 6, 9, 12
    // return 3, 4.5, 6, 9.
    if (held_.size() > length_) {
        sum_ -= held_.front();
        held_.pop_front();
    }
    return static_cast<float>(sum_ / double(held_.size()));
}

float CFilterBoxcar::RemoveOldest() {
    if (held_.empty()) return 0;
    // Setting the sum to exactly 0 also discards accumulated rounding error.
    if (held_.size() == 1) {
        const float v = held_.front();
        held_.clear();
        sum_ = 0;
        return v;
    }
    sum_ -= held_.front();
    held_.pop_front();
    return static_cast<float>(sum_ / double(held_.size()));
}

void CFilterBoxcar::Reset() {
    held_.clear();
    sum_ = 0;
}

}  // namespace Orlo::Corvel4
