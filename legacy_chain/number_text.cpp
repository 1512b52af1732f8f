#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "legacy_chain/number_text_p.h"

namespace Orlo::Legacy {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trimmed(const char* text) {
    std::string_view s(text);
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string FormatFixed(double value, int precision) {
    if (precision < 0) precision = 6;
    // The widest value, the largest double, has 309 digits before the point.
    char buffer[400 + 40];
    const int digits = precision > 40 ? 40 : precision;
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    return std::string(buffer, result.ptr);
}

std::string FormatPadded(double value, int width) {
    std::string text = FormatFixed(value, 0);
    if (width > 0 && text.size() < static_cast<std::size_t>(width)) text.insert(0, width - text.size(), ' ');
    return text;
}

double ReadLeadingReal(const char* text) {
    if (!text) return 0;
    while (IsBlank(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // from_chars takes neither a sign nor leading blanks: both were taken above, as strtod takes them.
    if (*text == '+' || *text == '-') return 0;
    double value = 0;
    const auto result = std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) return 0;
    if (result.ec == std::errc::result_out_of_range) {
        // strtod gives HUGE_VAL for an overflow and 0 for an underflow (a negative exponent).
        const char* e = std::find_if(text, result.ptr, [](char c) { return c == 'e' || c == 'E'; });
        value = (e != result.ptr && e[1] == '-') ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

int64_t ReadLeadingWhole(const char* text) {
    if (!text) return 0;
    while (IsBlank(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    for (; *text >= '0' && *text <= '9'; ++text) {
        const int digit = *text - '0';
        if (value > (kMax - digit) / 10) return negative ? std::numeric_limits<int64_t>::min() : kMax;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

int CheckRealNumber(const char* text, bool allowSign, double* value) {
    if (!text) return 3;
    const std::string_view s = Trimmed(text);
    if (s.empty()) return 3;
    std::size_t i = 0;
    if (allowSign && s[0] == '-') ++i;
    std::size_t digits = 0, points = 0;
    for (std::size_t k = i; k < s.size(); ++k) {
        if (s[k] >= '0' && s[k] <= '9') {
            ++digits;
        } else if (s[k] == '.') {
            ++points;
        } else {
            return 1;
        }
    }
    if (digits == 0 || points > 1) return 1;
    double v = 0;
    const auto result = std::from_chars(s.data() + i, s.data() + s.size(), v, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != s.data() + s.size() || !std::isfinite(v)) return 2;
    if (value) *value = i ? -v : v;
    return 0;
}

int CheckWholeNumber(const char* text, bool allowSign, int32_t* value) {
    if (!text) return 3;
    const std::string_view s = Trimmed(text);
    if (s.empty()) return 3;
    std::size_t i = 0;
    if (allowSign && s[0] == '-') ++i;
    if (i == s.size()) return 1;
    for (std::size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return 1;
    int32_t v = 0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), v);
    if (result.ec != std::errc() || result.ptr != s.data() + s.size()) return 2;
    // Only the canonical form counts: no leading zeros, no "-0".
    char back[16];
    const auto printed = std::to_chars(back, back + sizeof back, v);
    if (std::string_view(back, printed.ptr - back) != s) return 2;
    if (value) *value = v;
    return 0;
}

}  // namespace Orlo::Legacy
