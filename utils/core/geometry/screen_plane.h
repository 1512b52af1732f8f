#pragma once
// Integer points and rectangles of the screen plane (y grows downwards, top < bottom), laid out as the
// drawing code and the unit conversions exchange them.

#include <cstdint>

namespace Orlo {

/// A device point.
struct POINT {
    int32_t x = 0;
    int32_t y = 0;
    friend constexpr bool operator==(const POINT&, const POINT&) = default;
};

/// A device rectangle {left, top, right, bottom}.
struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend constexpr bool operator==(const RECT&, const RECT&) = default;
};

}  // namespace Orlo
