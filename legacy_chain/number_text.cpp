/*
 * Checks a whole text as a number and hands out the value only together with the code 0. Both
 * checks trim blanks, look at the characters first and convert afterwards, so 1 means wrong
 * characters, and 2 a number that does not fit or, for whole numbers, is not written canonically.
 */
#include <charconv>
#include <cmath>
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

int CheckRealNumber(const char* text, bool allowSign, double* value) {
    if (!text) return 3;
    const std::string_view s = Trimmed(text);
    if (s.empty()) return 3;
    std::size_t i = 0;
    // The minus is skipped here and applied after the conversion; a plus is refused like a letter.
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
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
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
    // "007" converts to 7 and prints back as "7", so it is refused with 2.
    if (std::string_view(back, printed.ptr - back) != s) return 2;
    if (value) *value = v;
    return 0;
}

}  // namespace Orlo::Legacy
