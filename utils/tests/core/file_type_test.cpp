/*
 * Checks the packing of short type names into 32-bit numbers and back, first through Str2UID and
 * UID2Str, then through the UID class, which also replaces characters it does not accept with the
 * fill character "@".
 */
#include "utils/core/file_type.h"

#include <gtest/gtest.h>

namespace {

std::string ToText(uint32_t id) {
    // Six characters and the terminator.
    char out[7];
    Orlo::UID2Str(id, out);
    return out;
}

// Each character takes five bits, the first one lowest, as its code minus 64: "GPS" is 7 + 16 * 32
// + 19 * 1024 = 19975. Lower case packs like upper case, and characters after the sixth are
// ignored.
TEST(FileType, TextToNumberTable) {
    const struct {
        const char* text;
        uint32_t id;
        const char* back;
    } cases[] = {
        {"GPS", 19975, "GPS@@@"},
        {"gps", 19975, "GPS@@@"},
        {"GPS@@@", 19975, "GPS@@@"},
        {"", 0, "@@@@@@"},
        {"_", 31, "_@@@@@"},
        {"0", 0xFFFFFFF0u, "P_____"},
        {"ABCDEFGH", Orlo::Str2UID("ABCDEF"), "ABCDEF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Orlo::Str2UID(c.text), c.id);
        EXPECT_EQ(ToText(c.id), c.back);
    }
    EXPECT_EQ(ToText(0xFFFFFFFFu), "______");  // bits 30 and 31 carry no letter
    EXPECT_EQ(Orlo::Str2UID(nullptr), 0u);
}

TEST(FileType, UidNormalisesText) {
    EXPECT_EQ(Orlo::UID().Id(), 0u);
    EXPECT_EQ(Orlo::UID("_").Id(), 0u);  // "_" is outside "@".."^": fill character
    EXPECT_EQ(Orlo::UID("g-p").Id(), Orlo::Str2UID("G@P@@@"));
    EXPECT_EQ(Orlo::UID(19975u).String(), "GPS@@@");
    EXPECT_TRUE(Orlo::UID(19975u) == Orlo::UID("GPS"));
    EXPECT_TRUE(Orlo::UID("gps") == "GPS@@@");
    // Text is compared with the padded six-character form, so the short name does not match.
    EXPECT_FALSE(Orlo::UID("GPS") == "GPS");
    EXPECT_TRUE(Orlo::UID("WPT") == Orlo::Str2UID("WPT@@@"));

    Orlo::UID uid;
    const Orlo::UID copy = (uid = "dt1");
    EXPECT_EQ(copy.String(), "DT@@@@");  // "1" is not a letter
    uid = 19975u;
    EXPECT_EQ(uid.String(), "GPS@@@");
    uid = Orlo::UID("WPT");
    EXPECT_EQ(uid.String(), "WPT@@@");
}

}  // namespace
