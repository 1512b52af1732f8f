#pragma once
// The trimmed-mean filters keep each window sorted as it slides: one value leaves and one enters per
// step, found by binary search and moved into place with one block shift. A step costs O(F) at worst
// (and only a few cache lines for the usual widths), instead of sorting every window anew, so a width
// of 99 costs a few times what a width of 15 does.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Orlo::Corvel4 {

/// NaN after every number, so that the order stays strict and a NaN can be found again to leave.
inline bool Before(float a, float b) {
    return a < b || (std::isnan(b) && !std::isnan(a));
}

/// The values of a window, kept in ascending order while it slides.
class SortedWindow {
public:
    void Fill(const float* x, std::size_t count) {
        v_.assign(x, x + count);
        std::sort(v_.begin(), v_.end(), Before);
    }
    /// `out` (a value of the window) leaves, `in` enters.
    void Replace(float out, float in) {
        float* a = v_.data();
        const std::size_t n = v_.size();
        const std::size_t p = static_cast<std::size_t>(std::lower_bound(a, a + n, out, Before) - a);
        const std::size_t q = static_cast<std::size_t>(std::lower_bound(a, a + n, in, Before) - a);
        if (q > p) {
            std::memmove(a + p, a + p + 1, (q - p - 1) * sizeof(float));
            a[q - 1] = in;
        } else {
            std::memmove(a + q + 1, a + q, (p - q) * sizeof(float));
            a[q] = in;
        }
    }
    /// The mean of the `mean` middle values (both counts odd), summed from the centre outwards in pairs:
    /// v(h) + sum over k of (v(h + k) + v(h - k)), in the precision of T.
    template <class T>
    T TrimmedMean(long mean) const {
        const std::size_t h = v_.size() / 2;
        const float* a = v_.data();
        T sum = a[h];
        for (std::size_t k = 1; k <= static_cast<std::size_t>(mean / 2); ++k)
            sum += static_cast<T>(a[h + k]) + static_cast<T>(a[h - k]);
        return sum / static_cast<T>(mean);
    }

private:
    std::vector<float> v_;
};

/// Slides a window of `width` values over `padded` (count + width - 1 values) and hands the trimmed
/// mean of each of the `count` positions to put(position, value).
template <class T, class Put>
void SlideTrimmedMean(SortedWindow& window, const float* padded, long long count, long width, long mean,
                      Put put) {
    if (count <= 0) return;
    window.Fill(padded, static_cast<std::size_t>(width));
    put(0, window.TrimmedMean<T>(mean));
    for (long long j = 1; j < count; ++j) {
        window.Replace(padded[j - 1], padded[j - 1 + width]);
        put(j, window.TrimmedMean<T>(mean));
    }
}

}  // namespace Orlo::Corvel4
