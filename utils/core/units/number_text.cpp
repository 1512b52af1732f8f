#include "utils/core/units/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <system_error>

namespace Orlo::NumberText {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skips white space and an optional sign; returns the index of the first character after them.
std::size_t SkipToDigits(std::string_view text, bool& negative) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

// True when a number that from_chars found out of range is a large one (strtod's infinity), false when it
// is a tiny one (strtod's zero): whether its first significant digit stands at or left of the units,
// counting the exponent. "0.000...1" without an exponent is tiny, "1e+400" and "1000...0" are large.
bool Overflowed(std::string_view number) {
    const std::size_t e = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, e);
    const long long exponent = e == std::string_view::npos ? 0 : ToInteger(number.substr(e + 1));
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::string_view whole = mantissa.substr(0, point);
    // Power of ten of the first significant digit before the exponent: whole digits give 0 and up,
    // leading zeros after the point -1 and down. The text is far shorter than the exponent's range.
    long long lead = 0;
    if (const std::size_t first = whole.find_first_not_of('0'); first != std::string_view::npos) {
        lead = static_cast<long long>(whole.size() - first) - 1;
    } else {
        const std::string_view fraction = mantissa.substr(std::min(point + 1, mantissa.size()));
        const std::size_t zeros = fraction.find_first_not_of('0');
        if (zeros == std::string_view::npos) return false;  // zero is never out of range
        lead = -static_cast<long long>(zeros) - 1;
    }
    return exponent >= -lead;
}

}  // namespace

double ToDouble(std::string_view text, std::size_t* used) {
    bool negative = false;
    const std::size_t start = SkipToDigits(text, negative);
    double value = 0.0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    // from_chars takes no sign of its own here, so "+-1" and "--1" are no numbers, as for strtod.
    if (first == last || *first == '-' || *first == '+') {
        if (used) *used = 0;
        return 0.0;
    }
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::invalid_argument) {
        if (used) *used = 0;
        return 0.0;
    }
    if (ec == std::errc::result_out_of_range)
        value = Overflowed(std::string_view(first, std::size_t(ptr - first)))
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    if (used) *used = std::size_t(ptr - text.data());
    return negative ? -value : value;
}

long long ToInteger(std::string_view text, std::size_t* used) {
    bool negative = false;
    const std::size_t start = SkipToDigits(text, negative);
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    unsigned long long magnitude = 0;
    if (first == last || *first < '0' || *first > '9') {
        if (used) *used = 0;
        return 0;
    }
    auto [ptr, ec] = std::from_chars(first, last, magnitude, 10);
    if (ec == std::errc::result_out_of_range) {
        while (ptr != last && *ptr >= '0' && *ptr <= '9') ++ptr;
        magnitude = std::numeric_limits<unsigned long long>::max();
    }
    if (used) *used = std::size_t(ptr - text.data());
    if (negative)
        return magnitude > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MIN
                                                                      : -static_cast<long long>(magnitude);
    return magnitude > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX
                                                                  : static_cast<long long>(magnitude);
}

std::int32_t ToInt32(std::string_view text, std::size_t* used) {
    return static_cast<std::int32_t>(std::clamp<long long>(ToInteger(text, used), INT32_MIN, INT32_MAX));
}

std::string Shortest(double value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string General(double value, int digits) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, digits < 1 ? 1 : digits);
    return std::string(buffer.data(), result.ptr);
}

std::string General6(double value) {
    return General(value, 6);
}

std::string Exact(double value) {
    std::string text = General6(value);
    if (!std::isfinite(value)) return text;
    return ToDouble(text) == value ? text : Shortest(value);
}

char* FixedTo(char* first, char* last, double value, int decimals) {
    const auto result =
        std::to_chars(first, last, value, std::chars_format::fixed, decimals < 0 ? 6 : decimals);
    return result.ec == std::errc() ? result.ptr : nullptr;
}

std::string Fixed(double value, int decimals) {
    // Most texts fit on the stack; a long run of decimals gets the room it needs.
    std::array<char, 400> buffer;
    if (char* end = FixedTo(buffer.data(), buffer.data() + buffer.size(), value, decimals))
        return std::string(buffer.data(), end);
    std::string text(FixedRoom(decimals), '\0');
    char* end = FixedTo(text.data(), text.data() + text.size(), value, decimals);
    text.resize(end ? std::size_t(end - text.data()) : 0);
    return text;
}

int Decimals(double value) {
    if (!std::isfinite(value)) return 0;
    const std::string text = Shortest(value);
    const size_t e = text.find('e');
    const std::string mantissa = text.substr(0, e);
    const size_t point = mantissa.find('.');
    const int fraction = point == std::string::npos ? 0 : int(mantissa.size() - point - 1);
    const int exponent = e == std::string::npos ? 0 : int(ToInteger(std::string_view(text).substr(e + 1)));
    return std::max(0, fraction - exponent);
}

double Rounded(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    return ToDouble(Fixed(value, decimals));
}

}  // namespace Orlo::NumberText
