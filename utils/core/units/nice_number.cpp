#include "utils/core/units/nice_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Orlo {

namespace {

/// 10^n for n >= 0, exact up to 10^22.
double PowerOfTen(int n) {
    double result = 1;
    double base = 10;
    for (; n > 0; n >>= 1) {
        if (n & 1) result *= base;
        base *= base;
    }
    return result;
}

}  // namespace

double NiceCeil(double x) {
    if (!(x > 0) || !std::isfinite(x)) return 0;
    const int k = static_cast<int>(std::floor(std::log10(x)));
    // The power is built exactly and applied by a division or a multiplication, never through its
    // reciprocal, so that 0.3 gives 0.5 and 250 gives 500 without a stray last bit.
    const double p = PowerOfTen(k < 0 ? -k : k);
    if (!std::isfinite(p)) return 0;
    const double y = k < 0 ? x * p : x / p;
    const double m = y <= 1 ? 1 : y <= 2 ? 2 : y <= 5 ? 5 : 10;
    return k < 0 ? m / p : m * p;
}

int DecimalsNeeded(double v) {
    if (!std::isfinite(v)) return 0;
    char text[400];
    // to_chars, not printf: the decimal point must not follow the user's locale.
    const auto [end, ec] = std::to_chars(text, text + sizeof(text), v, std::chars_format::fixed, 13);
    if (ec != std::errc()) return 0;
    const char* point = std::find(text, end, '.');
    if (point == end) return 0;
    const char* last = end - 1;
    while (last > point && *last == '0') --last;
    return static_cast<int>(last - point);
}

}  // namespace Orlo
