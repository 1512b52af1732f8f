#include "utils/files/text/encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(Encoding, Utf8Validity) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"plain ascii", true},
        {"\xC2\xB0", true},           // degree sign
        {"\xE2\x80\xA6", true},       // ellipsis
        {"\xF0\x9F\x98\x80", true},   // four bytes
        {"\xB0", false},              // lone 1252 degree byte
        {"\xC0\xAF", false},          // overlong '/'
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xE2\x80", false},          // cut short
        {"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Orlo::IsValidUtf8(c.text), c.valid);
    }
}

TEST(Encoding, StoredTextFallsBackToCp1252) {
    EXPECT_EQ(Orlo::StoredTextToUtf8("12\xB0 N"), "12\xC2\xB0 N");
    EXPECT_EQ(Orlo::StoredTextToUtf8("wait\x85"), "wait\xE2\x80\xA6");
    EXPECT_EQ(Orlo::StoredTextToUtf8("\x80 5"), "\xE2\x82\xAC 5");
    // Valid UTF-8 is left alone, even when it could also be read as 1252.
    EXPECT_EQ(Orlo::StoredTextToUtf8("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
}

TEST(Encoding, EveryCp1252ByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = Orlo::Cp1252ToUtf8(all);
    EXPECT_TRUE(Orlo::IsValidUtf8(utf8));
    EXPECT_EQ(Orlo::Utf8ToCp1252(utf8), all);
    EXPECT_EQ(Orlo::Utf8ToCp1252Exact(utf8), all);
}

TEST(Encoding, EncodesFixedBytesAndReplacesTheRest) {
    EXPECT_EQ(Orlo::Utf8ToCp1252("45\xC2\xB0"), "45\xB0");
    EXPECT_EQ(Orlo::Utf8ToCp1252("\xE2\x80\xA6"), "\x85");
    EXPECT_EQ(Orlo::Utf8ToCp1252("a\xE2\x82\xACz"), "a\x80z");
    EXPECT_EQ(Orlo::Utf8ToCp1252("\xCE\xA9"), "?");  // Greek capital omega: not in the code page
    EXPECT_EQ(Orlo::Utf8ToCp1252("\xCE\xA9", '_'), "_");
    EXPECT_FALSE(Orlo::Utf8ToCp1252Exact("\xCE\xA9").has_value());
    EXPECT_EQ(Orlo::Utf8ToCp1252("12\xB0"), "12\xB0");  // already code-page bytes pass through
}

}  // namespace
