// The one reader and the one fixed-decimal writer of numbers in files: under the "C" locale they must give
// what the C library gives (strtod, strtoll, printf's "%.*f"), since files written by the C library hold
// those texts and are read back by it.

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "utils/core/units/number_text.h"

namespace {

namespace NT = Orlo::NumberText;

bool SameDouble(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// The optimised build's format check cannot see that the buffer was sized by the first call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
std::string PrintfFixed(double value, int decimals) {
    const int size = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    if (size < 0) return {};
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    text.resize(static_cast<std::size_t>(size));
    return text;
}
#pragma GCC diagnostic pop

TEST(NumberText, ReadsTheLeadingNumberAsStrtodDoes) {
    const std::vector<std::string> texts = {
        "", "   ", "1.5", "  \t\n-2.25e3xyz", "+.5", "5.", ".", "-.e1", "1e", "1e+", "1e-", "-0", "1,5",
        "12abc", "+-1", "--1", "- 1", "inf", "-Infinity", "nan", "NAN(12)", "4e-320", "2.5e-308", "1e400",
        "-1e400", "1e-400", "-1e-400", "1e+99999999999999999999", "1e-99999999999999999999", "0.0000e999999",
        "1.7976931348623157e308", "1.8e308",
        // Out of range without an exponent: a tiny value is 0 and a huge one infinite, as strtod has them.
        "0." + std::string(400, '0') + "1", "-0." + std::string(400, '0') + "1", "1" + std::string(400, '0'),
        std::string(400, '0') + "1e-400", "0.00001e-320", "100e-326", "0.001e311"};
    for (const std::string& text : texts) {
        SCOPED_TRACE("\"" + text.substr(0, 40) + "\"");
        char* end = nullptr;
        const double expected = std::strtod(text.c_str(), &end);
        std::size_t used = 99;
        EXPECT_PRED2(SameDouble, NT::ToDouble(text, &used), expected);
        EXPECT_EQ(used, std::size_t(end - text.c_str()));
        // The text need not end at the number: a view into a longer line reads the same.
        const std::string line = text + "\n9";
        EXPECT_PRED2(SameDouble, NT::ToDouble(std::string_view(line).substr(0, text.size())), expected);
    }
    // Files hold no hexadecimal numbers: "0x10" is the number 0 followed by other text.
    std::size_t used = 0;
    EXPECT_EQ(NT::ToDouble("0x10", &used), 0.0);
    EXPECT_EQ(used, 1u);
}

TEST(NumberText, ReadsTheLeadingWholeNumberAsStrtollDoes) {
    const std::vector<std::string> texts = {"",
                                            "42",
                                            "  -17 m",
                                            "+8",
                                            "+-8",
                                            "-",
                                            "3.9",
                                            "9223372036854775807",
                                            "9223372036854775808",
                                            "-9223372036854775808",
                                            "-9223372036854775809",
                                            "123456789012345678901234567890x",
                                            "2147483648",
                                            "-2147483649",
                                            "007"};
    for (const std::string& text : texts) {
        SCOPED_TRACE("\"" + text + "\"");
        char* end = nullptr;
        const long long expected = std::strtoll(text.c_str(), &end, 10);
        std::size_t used = 99, used32 = 99;
        EXPECT_EQ(NT::ToInteger(text, &used), expected);
        EXPECT_EQ(used, std::size_t(end - text.c_str()));
        EXPECT_EQ(NT::ToInt32(text, &used32), expected > INT32_MAX   ? INT32_MAX
                                              : expected < INT32_MIN ? INT32_MIN
                                                                     : expected);
        EXPECT_EQ(used32, used);
    }
}

TEST(NumberText, FixedWritesWhatPrintfWrites) {
    struct Case {
        double value;
        int decimals;
    };
    const double kInf = std::numeric_limits<double>::infinity();
    const Case cases[] = {{0.1, 6},     {12345.678, 3}, {-0.0, 1},         {2.5, 0},         {3.5, 0},
                          {1.005, 2},   {-1.005, 2},    {0.5, -1},         {25, -7},         {1e21, 2},
                          {DBL_MAX, 0}, {-DBL_MAX, 3},  {DBL_MIN, 320},    {5e-324, 1100},   {1.0 / 3, 60},
                          {kInf, 2},    {-kInf, 0},     {std::nan(""), 3}, {-123456.5, 500}, {0.000123, 4},
                          {999.9996, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(NT::Shortest(c.value) + " with " + std::to_string(c.decimals) + " decimals");
        const std::string expected = PrintfFixed(c.value, c.decimals);
        EXPECT_EQ(NT::Fixed(c.value, c.decimals), expected);
        // The buffer writer gives the same text in FixedRoom characters, and refuses a buffer one short.
        std::string buffer(NT::FixedRoom(c.decimals), '#');
        char* end = NT::FixedTo(buffer.data(), buffer.data() + buffer.size(), c.value, c.decimals);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(std::string(buffer.data(), end), expected);
        EXPECT_EQ(NT::FixedTo(buffer.data(), buffer.data() + expected.size() - 1, c.value, c.decimals),
                  nullptr);
    }
}

TEST(NumberText, IntegerWritesWhatPrintfWrites) {
    EXPECT_EQ(NT::Integer(0), "0");
    EXPECT_EQ(NT::Integer(-17), "-17");
    EXPECT_EQ(NT::Integer(LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(NT::Integer(ULLONG_MAX), "18446744073709551615");
    EXPECT_EQ(NT::Integer(std::uint32_t(4294967295u)), "4294967295");
    EXPECT_EQ(NT::Integer(short(-32768)), "-32768");
}

}  // namespace
