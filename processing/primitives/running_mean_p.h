#pragma once
// The running mean of the boxcar filter, walked over one trace held in memory: the same sums, in the same
// order, and the same single-precision means as CFilterBoxcar, without its queue, so the time filters
// cost a few operations per sample.

#include <cmath>

namespace Orlo::Corvel4 {

/// The boxcar of `length` samples over x[0 ..]; the values held are x[lo_ .. hi_ - 1] (their absolute
/// values when Abs is true).
template <bool Abs>
class CTraceBoxcar {
public:
    CTraceBoxcar(const float* x, unsigned length) : x_(x), length_(length) {}

    /// Feeds the next sample; the mean of what is held.
    float Add() {
        sum_ += At(hi_++);
        if (hi_ - lo_ > length_) sum_ -= At(lo_++);
        return static_cast<float>(sum_ / double(hi_ - lo_));
    }
    /// Drops the oldest sample; the mean of what remains (the last value itself when it was alone).
    float RemoveOldest() {
        if (hi_ == lo_) return 0;
        if (hi_ - lo_ == 1) {
            sum_ = 0;
            return At(lo_++);
        }
        sum_ -= At(lo_++);
        return static_cast<float>(sum_ / double(hi_ - lo_));
    }

private:
    float At(long long i) const { return Abs ? std::fabs(x_[i]) : x_[i]; }

    const float* x_;
    long long length_;
    long long lo_ = 0;
    long long hi_ = 0;
    double sum_ = 0;
};

}  // namespace Orlo::Corvel4
