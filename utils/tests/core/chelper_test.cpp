/*
 * Pins down the text helpers: trimming and case folding, null-tolerant comparison, formatting,
 * splitting into fields, number and date parsing, replacement and natural ordering. Many tests
 * walk a table of inputs and expected results, with SCOPED_TRACE naming the row that failed.
 * Several output variables are first filled with a marker such as -99 or "unchanged", so a row
 * also shows whether a refused input left the caller's value alone.
 */
#include "utils/core/chelper.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using Orlo::CStr;

TEST(CStr, TrimAndCase) {
    EXPECT_EQ(CStr::Trim("  a b\r\n", " \t\r\n"), "a b");
    EXPECT_EQ(CStr::TrimLeft("___x_", "_"), "x_");
    EXPECT_EQ(CStr::TrimRight("___x_", "_"), "___x");
    // Text made up wholly of trimmed characters ends as an empty string.
    EXPECT_EQ(CStr::Trim(" \t\r\n", " \t\r\n"), "");
    EXPECT_EQ(CStr::Trim("keep", " "), "keep");

    // The expected number is the difference of the first unequal characters once case is folded,
    // 'C' - 'E' = -2. Where one text ends first it is a plain -1 or 1, so "ab" against "abc" gives
    // -1 and not a character code.
    const struct {
        const char *a, *b;
        int result;
    } compare[] = {{"abc", "ABC", 0}, {"ab", "abc", -1},  {"abc", "ab", 1},
                   {"abd", "abc", 1}, {"abC", "abE", -2}, {"", "", 0}};
    for (const auto& c : compare) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(CStr::CompareNoCase(c.a, c.b), c.result);
    }
    // CStr::ToUpper stops at the embedded zero, so five characters come back as two; the
    // Orlo::ToLower overload below that takes a locale keeps all three of its characters.
    EXPECT_EQ(CStr::ToUpper(std::string("ab\0cd", 5)), "AB");
    EXPECT_EQ(CStr::ToLower("MiXeD"), "mixed");
    EXPECT_EQ(Orlo::ToLower(std::string("A\0B", 3), std::locale::classic()), std::string("a\0b", 3));
    EXPECT_TRUE(CStr::Empty(""));
    // A lone carriage return counts as empty, but a space does not.
    EXPECT_TRUE(CStr::Empty("\r"));
    EXPECT_FALSE(CStr::Empty(" "));
}

TEST(CStr, NullSafeComparisonAndCopies) {
    // A null text sorts after "a", whichever side it is on, and two nulls are equal.
    EXPECT_EQ(Orlo::sq_strcmp(nullptr, "a"), 1);
    EXPECT_EQ(Orlo::sq_strcmp("a", nullptr), -1);
    EXPECT_EQ(Orlo::sq_strcmp(nullptr, nullptr), 0);
    EXPECT_LT(Orlo::sq_strcmp("a", "b"), 0);
    EXPECT_EQ(Orlo::sq_stricmp("Line", "lINE"), 0);
    EXPECT_GT(Orlo::sq_stricmp("lineb", "LINEA"), 0);
    EXPECT_EQ(Orlo::sq_stricmp(nullptr, "a"), 1);

    EXPECT_EQ(Orlo::orlo_strdup(static_cast<const char*>(nullptr)), nullptr);
    // The copy is released with delete[] here, while the block from MallocCharArray below goes
    // back through free; swapping the two would be undefined behaviour.
    std::unique_ptr<char[]> copy(Orlo::orlo_strdup("text"));
    EXPECT_STREQ(copy.get(), "text");
    EXPECT_FALSE(Orlo::orlo_strdup(boost::shared_array<char>()));
    EXPECT_STREQ(Orlo::orlo_strdup(boost::shared_array<char>(Orlo::orlo_strdup("x"))).get(), "x");
    char* block = CStr::MallocCharArray(std::string("ab\0c", 4));
    // The comparison ends at the first zero, so this checks "ab" and says nothing about the "c"
    // behind it.
    EXPECT_STREQ(block, "ab");
    std::free(block);

    EXPECT_EQ(Orlo::mkwide("abc"), L"abc");
    // The single byte 0xB0 becomes the one wide character with the same number.
    EXPECT_EQ(Orlo::mkwide("\xB0").at(0), L'\u00B0');
    EXPECT_EQ(Orlo::at({"a", "b"}, 1), "b");
    // Index 2 is one past the last element and yields an empty string instead of throwing.
    EXPECT_EQ(Orlo::at({"a", "b"}, 2), "");
}

TEST(CStr, FormatHasNoLengthLimit) {
    // With the terminator, 510 and 511 characters need 511 and 512 bytes, so these two lengths sit
    // at a power-of-two buffer size; 0 covers an empty result, and the larger ones a result far
    // beyond it.
    for (size_t n : {0u, 510u, 511u, 3000u, 100000u}) {
        SCOPED_TRACE(n);
        const std::string arg(n, 'q');
        // Starts filled, so the check also shows that Format replaces the old text, where
        // AppendFormat below adds to it.
        std::string out = "old";
        CStr::Format(out, "%s", arg.c_str());
        EXPECT_EQ(out, arg);
    }
    std::string out;
    CStr::Format(out, "%d-%02d-%.2f", 2010, 7, 3.14159);
    EXPECT_EQ(out, "2010-07-3.14");
    CStr::AppendFormat(out, "|%s", "tail");
    EXPECT_EQ(out, "2010-07-3.14|tail");
    // A long format text sizes the first buffer from itself.
    const std::string longFormat(5000, 'f');
    CStr::Format(out, "%s%s", longFormat.c_str(), "!");
    EXPECT_EQ(out, longFormat + "!");
}

TEST(CStr, FormatErrorEndsWithEmptyText) {
    // A wide character that the C locale cannot encode makes the formatter fail, which must not loop.
    std::string out = "old";
    CStr::Format(out, "%lc", static_cast<wint_t>(0x4E2D));
    EXPECT_EQ(out, "");
}

// Both splitters must give the same fields: n delimiters make n + 1 fields, so "a,b," has three,
// the last one empty, and an empty text has one empty field.
TEST(CStr, Tokens) {
    const struct {
        const char* text;
        std::vector<std::string> fields;
    } cases[] = {
        {"a,b", {"a", "b"}}, {"a,b,", {"a", "b", ""}}, {"", {""}}, {"a,,b", {"a", "", "b"}}, {",", {"", ""}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> fields;
        std::string token;
        // The position carries the progress from call to call. It must start at 0 for each text
        // and be left alone between calls; the loop ends when the call after the last field
        // reports that there is none.
        size_t position = 0;
        while (CStr::Token(token, position, c.text, ',')) fields.push_back(token);
        EXPECT_EQ(fields, c.fields);
        size_t p = 0;
        // Each token is copied into a string at once, so the comparison does not depend on how
        // long the returned pointer stays valid.
        std::vector<std::string> shared;
        while (const char* t = CStr::StrToken(c.text, ',', p)) shared.emplace_back(t);
        EXPECT_EQ(shared, c.fields);
    }
    // The result is the zero-based number of the matching field, or -1. An empty search text
    // matches an empty field: field 2 in "x;y;", field 0 in an empty text.
    EXPECT_EQ(CStr::FindWithDelimeters("x;y;z", "z", ';'), 2);
    EXPECT_EQ(CStr::FindWithDelimeters("x;y;z", "w", ';'), -1);
    EXPECT_EQ(CStr::FindWithDelimeters("x;y;", "", ';'), 2);
    EXPECT_EQ(CStr::FindWithDelimeters("", "", ';'), 0);
}

// Result codes seen here: 0 for a number, 1 for text that is not one, 2 for a value that cannot be
// held, 3 for null, empty or, when trimming, blank text. Exponents, hexadecimal and a leading plus
// are not read as numbers.
TEST(Numbers, RealNumbers) {
    const struct {
        const char* text;
        bool allowMinus, trim, withParsed;
        int result;
        double value;
        size_t parsed;
    } cases[] = {
        {"3.25", true, false, false, 0, 3.25, 0}, {"-2", false, false, false, 1, 0, 0},
        {"-2", true, false, false, 0, -2, 0},     {"1.2.3", true, false, false, 1, 0, 0},
        {"2-", true, false, false, 1, 0, 0},      {" 4", true, true, false, 0, 4, 0},
        {" 4", true, false, false, 1, 0, 0},      {"", true, false, false, 3, 0, 0},
        {"   ", true, true, false, 3, 0, 0},      {".", true, false, false, 0, 0, 0},
        {".", true, false, true, 1, 0, 0},        {"12.5m", true, false, true, 0, 12.5, 4},
        {"12.5m", true, false, false, 1, 0, 0},   {"0x1A", true, false, true, 0, 0, 1},
        {"1e5", true, false, false, 1, 0, 0},     {"+5", true, false, false, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -99;
        size_t parsed = 0;
        // Passing a pointer for the parsed count permits text after the number: "12.5m" then gives
        // 12.5 with 4 characters used, and "0x1A" gives 0 with 1 used, stopping at the "x".
        // Without the pointer "12.5m" is refused with 1.
        EXPECT_EQ(
            Orlo::IsNotRealNumber(c.text, c.allowMinus, c.trim, &value, c.withParsed ? &parsed : nullptr),
            c.result);
        // The value is written on success only; after a refusal the marker -99 must still be
        // there.
        EXPECT_DOUBLE_EQ(value, c.result == 0 ? c.value : -99);
        if (c.withParsed && c.result == 0) {
            EXPECT_EQ(parsed, c.parsed);
        }
    }
    EXPECT_EQ(Orlo::IsNotRealNumber(nullptr, true, true, nullptr, nullptr), 3);
    // Too many digits for a double: the value does not survive the round trip.
    EXPECT_EQ(Orlo::IsNotRealNumber(std::string(400, '9').c_str(), true, false, nullptr, nullptr), 2);
}

// Code 2 covers texts that a 32-bit value would not print back unchanged: "042" would return as
// "42", "-0" as "0", and 3000000000 lies above 2147483647. Both ends of the int32_t range are
// accepted.
TEST(Numbers, WholeNumbers) {
    const struct {
        const char* text;
        bool withParsed;
        int result;
        int32_t value;
    } cases[] = {
        {"42", false, 0, 42},
        {"042", false, 2, 0},
        {"4.2", false, 1, 0},
        {"3000000000", false, 2, 0},
        {"-0", false, 2, 0},
        {"-", false, 2, 0},
        {"-2147483648", false, 0, INT32_MIN},
        {"2147483647", false, 0, INT32_MAX},
        {"12m", true, 2, 0},
        {"", false, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t value = -99;
        size_t parsed = 0;
        EXPECT_EQ(Orlo::IsNotWholeNumber(c.text, true, false, &value, c.withParsed ? &parsed : nullptr),
                  c.result);
        EXPECT_EQ(value, c.result == 0 ? c.value : -99);
    }
    size_t parsed = 0;
    // Here a parsed pointer does not turn "12m" into a success, as the table shows with its 2, but
    // the count of digits read is still delivered. The value pointer may be null.
    Orlo::IsNotWholeNumber("12m", true, false, nullptr, &parsed);
    EXPECT_EQ(parsed, 2u);
    EXPECT_EQ(Orlo::IsNotWholeNumber(nullptr, true, false, nullptr, nullptr), 3);
    EXPECT_TRUE(Orlo::NonNumericContent("1 ", true, true, nullptr));
    // An empty text has no non-numeric content, so this is false, whereas IsNotWholeNumber reports
    // 3 for the same text.
    EXPECT_FALSE(Orlo::NonNumericContent("", true, true, nullptr));
}

// The numericMonth flag picks the written form of the month, "07" or "Jul". With slashes and the
// year last, the month comes first: "7/4/2010" is the fourth of July, and "25/12/2010" is refused
// because there is no month 25. Month names are case-sensitive, so "2010-dec-25" is refused.
TEST(Dates, Recognised) {
    const struct {
        const char* text;
        bool numericMonth, result;
        const char* normalised;  // null: left unchanged
    } cases[] = {
        {"2010/7/4", true, true, "2010-07-04"},
        {"2010-12-25", true, true, "2010-12-25"},
        {"7/4/2010", false, true, "2010-Jul-04"},
        {"1/2/20", true, true, "2000-01-02"},
        {"2010-Dec-25", true, true, "2010-12-25"},
        {"2010-Dec-25", false, true, "2010-Dec-25"},
        {"2010-13-01", true, false, nullptr},
        {"25-Dec-2010", true, true, nullptr},
        {"January 5 2010", true, false, nullptr},
        {"25/12/2010", true, false, nullptr},
        {"2010-dec-25", true, false, nullptr},
        {"", true, false, nullptr},
        {"2010", true, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out = "unchanged";
        EXPECT_EQ(CStr::LooksLikeDate(c.text, &out, c.numericMonth), c.result);
        // Being recognised and being rewritten are separate: "25-Dec-2010" returns true yet leaves
        // the output as it was.
        EXPECT_EQ(out, c.normalised ? c.normalised : "unchanged");
        // The output pointer may be null, and the answer must not depend on it.
        EXPECT_EQ(CStr::LooksLikeDate(c.text, nullptr, c.numericMonth), c.result);
    }
}

TEST(Replace, RestartsAndAlwaysEnds) {
    const struct {
        const char *text, *what, *with, *result;
    } cases[] = {
        {"a.b.c", ".", "/", "a/b/c"},
        {"aab", "ab", "b", "b"},       // text formed by a replacement is searched again
        {"aaab", "ab", "ba", "baaa"},  // ... and may move back towards the start
        {"abc", "", "x", "abc"},       // empty search text: nothing to replace
        {"a.b", ".", "..", "a..b"},    // replacement holds the search text: one pass
        {"xx", "x", "xyx", "xyxxyx"},
        {"none", "z", "y", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.what + " -> " + c.with);
        // Restarting, traced: "aaab" with "ab" to "ba" goes "aaba", "abaa", "baaa". If the
        // replacement contains the search text, restarting would find it again for ever, so "xx"
        // gets one pass and each "x" becomes "xyx" once.
        EXPECT_EQ(Orlo::Replace(c.text, c.what, c.with), c.result);
    }
}

TEST(NaturalOrder, CompareCases) {
    // Digit runs compare by value, so 9 comes before 10 although '9' sorts after '1' as text.
    EXPECT_LT(Orlo::DictionaryCompare("Line9", "Line10", false), 0);
    EXPECT_GT(Orlo::DictionaryCompare("Line10", "Line9", false), 0);
    EXPECT_EQ(Orlo::DictionaryCompare("line2", "Line2", true), 0);
    // With the last argument false case counts, and the lower-case 'l' sorts after 'L'.
    EXPECT_GT(Orlo::DictionaryCompare("line2", "Line2", false), 0);
    EXPECT_LT(Orlo::DictionaryCompare("a", "a1", false), 0);
    EXPECT_EQ(Orlo::DictionaryCompare("", "", false), 0);
    EXPECT_EQ(Orlo::DictionaryCompare("item007", "item7", false), 0);
    EXPECT_EQ(Orlo::DictionaryCompare("ver1.5", "ver1.25", false), 0);
    const char* next = nullptr;
    const std::string text = "12.50abc";
    // The number comes back without its trailing zero, but next moves past all five characters
    // that were read.
    EXPECT_EQ(Orlo::NextBit(text, &next), "12.5");
    EXPECT_STREQ(next, "abc");
    EXPECT_EQ(Orlo::AlphaPart("ab7", &next), "ab");
}

TEST(NaturalOrder, SortsLineNames) {
    std::vector<std::string> names = {"LINE10", "line2", "Line1",   "line10a",
                                      "LINE9",  "grid",  "Line100", "line10"};
    // The sort must be stable: "LINE10" and "line10" are equal when case is ignored, so they keep
    // their input order in the expected list.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return Orlo::DictionaryLessThan(a, b, true);
    });
    EXPECT_EQ(names, (std::vector<std::string>{"grid", "Line1", "line2", "LINE9", "LINE10", "line10",
                                               "line10a", "Line100"}));
}

// The first-number order (item names, the project database's sort key): the text before the first digit,
// then the number there. Its key sorts as text in the same order as its comparison, but for texts before
// the digits of which one is a prefix of the other.
TEST(NaturalOrder, FirstNumberOrderAndItsKeyAgree) {
    EXPECT_EQ(Orlo::TextBeforeFirstDigit("L12b7"), "L");
    EXPECT_EQ(Orlo::FirstNumberIn("L12b7"), 12);
    EXPECT_EQ(Orlo::FirstNumberIn("abc"), 0);
    // A number too large for an int is held at 2147483647 instead of wrapping round.
    EXPECT_EQ(Orlo::FirstNumberIn("x99999999999999999999"), 2147483647);
    // The number is right-aligned in ten columns, as many as 2147483647 has digits. A space sorts
    // below a digit, so 9 comes before 10 when keys are compared as text. What follows the first
    // number, ".DT1", is left out.
    EXPECT_EQ(Orlo::FirstNumberNaturalKey("LINE12.DT1"), "LINE        12");
    // Unlike DictionaryCompare, only the first number counts, and it is read whole.
    EXPECT_FALSE(Orlo::FirstNumberNaturalLess("L1a2", "L1a10"));
    EXPECT_FALSE(Orlo::FirstNumberNaturalLess("L1a10", "L1a2"));
    EXPECT_LT(Orlo::DictionaryCompare("L1a2", "L1a10", false), 0);
    EXPECT_TRUE(Orlo::FirstNumberNaturalLess("L1", "L1234567"));
    EXPECT_EQ(Orlo::DictionaryCompare("L1", "L1000000", false), 0);  // six significant digits: 1e+06

    // The two "x" names tie, since 99999999999 is held at 2147483647; stable sorting keeps their
    // input order in both lists, so the lists can be compared directly.
    const std::vector<std::string> names = {"LINE10", "LINE9", "LINE", "LINE0",        "Grid7",      "grid7",
                                            "A",      "AB",    "A12",  "x99999999999", "x2147483647"};
    std::vector<std::string> byLess = names, byKey = names;
    std::stable_sort(byLess.begin(), byLess.end(), [](const std::string& a, const std::string& b) {
        return Orlo::FirstNumberNaturalLess(a, b);
    });
    std::stable_sort(byKey.begin(), byKey.end(), [](const std::string& a, const std::string& b) {
        return Orlo::FirstNumberNaturalKey(a) < Orlo::FirstNumberNaturalKey(b);
    });
    EXPECT_EQ(byLess, byKey);
    EXPECT_EQ(byLess.front(), "A");
    EXPECT_EQ(std::find(byLess.begin(), byLess.end(), "LINE9") + 1,
              std::find(byLess.begin(), byLess.end(), "LINE10"));
    // Where the two differ: the key's padding meets the longer text's last character.
    EXPECT_TRUE(Orlo::FirstNumberNaturalLess("L3", "L 3"));
    // The key of "L3" is "L", nine spaces, "3"; that of "L 3" has ten spaces before its "3". The
    // eleventh characters are therefore '3' and a space, and the space wins, while the comparison
    // above puts the shorter text "L" first.
    EXPECT_LT(Orlo::FirstNumberNaturalKey("L 3"), Orlo::FirstNumberNaturalKey("L3"));
}

// One case-blind comparison with two folds: lower case orders as strcasecmp does, upper case as the older
// string helper did. They differ only on the six characters between the two letter ranges.
TEST(CaseBlind, TwoFoldsOneRule) {
    const char* texts[] = {"",    "a", "A", "ab", "AB",   "abc",    "_",    "a_",
                           "A^b", "[", "z", "Z{", "\x80", "line10", "LINE9"};
    for (const char* a : texts) {
        for (const char* b : texts) {
            SCOPED_TRACE(std::string(a) + " / " + b);
            const int lower = Orlo::CompareIgnoringAsciiCase(a, b);
            EXPECT_EQ(lower, strcasecmp(a, b));
            EXPECT_EQ(Orlo::sq_stricmp(a, b), lower);
            EXPECT_EQ(Orlo::EqualsIgnoringAsciiCase(a, b), lower == 0);
            // The two folds may order a pair differently, but they must agree on which texts are
            // equal.
            EXPECT_EQ(Orlo::CompareUpperCased(a, b) == 0, lower == 0);
        }
    }
    // '_' is 95. Folded to lower case 'a' is 97, so '_' comes first; folded to upper case it is
    // 65, so '_' comes last.
    EXPECT_LT(Orlo::CompareIgnoringAsciiCase("_", "a"), 0);
    EXPECT_GT(Orlo::CompareUpperCased("_", "a"), 0);
    EXPECT_GT(Orlo::CStr::CompareNoCase("_", "a"), 0);
    // Letters only: bytes above 127 must match exactly, whatever the locale says.
    EXPECT_FALSE(Orlo::EqualsIgnoringAsciiCase("\xC4", "\xE4"));
    EXPECT_FALSE(Orlo::EqualsIgnoringAsciiCase("ab", "abc"));
    // The explicit lengths carry the comparison past the embedded zero to the last letter.
    EXPECT_TRUE(Orlo::EqualsIgnoringAsciiCase(std::string_view("a\0b", 3), std::string_view("A\0B", 3)));
}

}  // namespace
