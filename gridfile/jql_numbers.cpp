/*
 * Turns the leading number of a text into an integer or a double, and a double back into text. The
 * integer path is layered: AtoI64 gathers the digits and saturates, and AtoL narrows its result.
 * AtoF deals with white space and sign itself and leaves the digits to std::from_chars. The calls
 * share no state.
 */
#include "gridfile/jql_numbers.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace Orlo::Jql {

namespace {
const char* SkipSpace(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}
}  // namespace

std::int64_t AtoI64(const std::string& text) {
    const char* p = SkipSpace(text.c_str());
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        unsigned digit = static_cast<unsigned>(*p - '0');
        // Tested before multiplying, because unsigned arithmetic would wrap unnoticed. The flag
        // stays set once raised, so later digits cannot change the saturated result.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    constexpr std::uint64_t kMaxPos = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (overflow || magnitude > kMaxPos + 1) return std::numeric_limits<std::int64_t>::min();
        // The magnitude 2^63 has no positive int64_t counterpart, so the minimum is returned
        // directly instead of being negated.
        return magnitude == kMaxPos + 1 ? std::numeric_limits<std::int64_t>::min()
                                        : -static_cast<std::int64_t>(magnitude);
    }
    if (overflow || magnitude > kMaxPos) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(magnitude);
}

std::int32_t AtoL(const std::string& text) {
    const std::int64_t v = AtoI64(text);
    // "3000000000" fits in 64 bits but comes back as 2147483647 here.
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

double AtoF(const std::string& text) {
    const char* p = SkipSpace(text.c_str());
    bool negative = false;
    // from_chars accepts neither leading white space nor a plus sign, so both are consumed first
    // and the sign is applied at the end.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p == '+' || *p == '-') return 0.0;  // from_chars would take a second sign
    double value = 0.0;
    const char* end = text.c_str() + text.size();
    auto [ptr, ec] = std::from_chars(p, end, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small: the C conversion answers the infinite or the zero value.
        std::string digits(p, ptr);
        value = digits.find("e-") != std::string::npos || digits.find("E-") != std::string::npos
                    ? 0.0
                    : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

std::string FormatF(double value) {
    // The longest finite double takes a sign, 309 integer digits, a point and six decimals, 317
    // characters in all.
    char buf[512];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    if (ec != std::errc()) return "0.000000";
    return std::string(buf, ptr);
}

}  // namespace Orlo::Jql
