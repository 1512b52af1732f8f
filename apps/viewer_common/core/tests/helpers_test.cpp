// The shared helpers: parameter texts, number and hint formatting, folders, processes and text
// anchors; and the positions of a loaded line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/core/raw_line_positions.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"

namespace fs = std::filesystem;

namespace {

TEST(GeneralHelpers, ParameterTokensAreFoundAndReplaced) {
    const std::string text = "WINDOW=5\nATTENU=2\n";
    EXPECT_EQ(Orlo::GetTokenAfter(text, "=\n", "ATTENU="), "2");
    EXPECT_EQ(Orlo::GetTokenAfter(text, "=\n", "WINDOW="), "5");
    // An absent token reads as an empty text, so a caller can't tell it from a token with no
    // value.
    EXPECT_EQ(Orlo::GetTokenAfter(text, "=\n", "GAINxx="), "");
    std::string edited = text;
    Orlo::SetTokenAfter(edited, "=\n", "WINDOW=", "120");
    EXPECT_EQ(edited, "WINDOW=120\nATTENU=2\n");
    // Setting a token that is absent leaves the text alone; nothing is appended.
    Orlo::SetTokenAfter(edited, "=\n", "MISSING=", "1");
    EXPECT_EQ(edited, "WINDOW=120\nATTENU=2\n");
}

TEST(GeneralHelpers, TextsAndNumbersAreFormattedAsTheViewsShowThem) {
    EXPECT_EQ(Orlo::CountDecimals("12.345"), 3);
    EXPECT_EQ(Orlo::CountDecimals("12"), 0);
    // The flag chooses the side of the three extra blanks: 3.14 is padded to width 6, then the
    // blanks follow it when true and precede it when false, 9 characters either way.
    EXPECT_EQ(Orlo::FormatPaddedNumber(true, 3.14159, 2, 6), "  3.14   ");
    EXPECT_EQ(Orlo::FormatPaddedNumber(false, 3.14159, 2, 6), "     3.14");
    // The width is a minimum: a number longer than the field keeps all its digits and gets no
    // padding.
    EXPECT_EQ(Orlo::FormatPaddedNumber(false, -123456.5, 1, 2), "-123456.5");
    const std::string short39(39, 'a');
    EXPECT_EQ(Orlo::WrapHintText(short39), short39);
    // Breaks fall only at blanks, and the blank stays at the start of the next line. The 42
    // letters run on until the first blank, and the second line, 43 characters with its leading
    // blank, likewise runs on to the blank before "d".
    const std::string words = std::string(42, 'a') + " bb" + std::string(40, 'c') + " d";
    EXPECT_EQ(Orlo::WrapHintText(words), std::string(42, 'a') + "\r bb" + std::string(40, 'c') + "\r d");
    // The first number lands in the lowest byte: 255, 128, 1 become FF, 80, 01 read from the
    // right. A missing third number counts as 0 and a fourth is ignored.
    EXPECT_EQ(Orlo::ParseColourTriplet("255,128,1"), 0x0180FFu);
    EXPECT_EQ(Orlo::ParseColourTriplet("10,20"), 0x00140Au);
    EXPECT_EQ(Orlo::ParseColourTriplet("1,2,3,4"), 0x030201u);
    std::string folder, name;
    Orlo::SplitPath("C:\\data\\LINE01.DT1", &folder, &name);
    EXPECT_EQ(folder, "C:\\data\\");
    EXPECT_EQ(name, "LINE01.DT1");
    // Both separators are accepted, the folder keeps its trailing one, and a null output is
    // skipped.
    Orlo::SplitPath("/work/set1/LINE02", &folder, nullptr);
    EXPECT_EQ(folder, "/work/set1/");
}

TEST(GeneralHelpers, TextIsAnchoredByItsAlignmentFlags) {
    // QRect's own right() and bottom() would give 109 and 59; the expected points use left + width
    // and top + height, one past the last pixel.
    const QRect rect(QPoint(10, 20), QSize(100, 40));  // left 10, top 20, right 110, bottom 60
    struct Case {
        unsigned flags;
        QPoint point;
    };
    // Flags 2 and 6 choose right and centre across, 8 and 24 choose bottom and middle down; 6 | 24
    // gives the centre, (60, 40).
    for (const Case& c : {Case{0, {10, 20}}, Case{2, {110, 20}}, Case{6, {60, 20}}, Case{8, {10, 60}},
                          Case{24, {10, 40}}, Case{6 | 24, {60, 40}}}) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(Orlo::GetAlignedPoint(c.flags, rect), c.point);
    }
}

TEST(GeneralHelpers, FoldersAreMadeAndFoundAndDeleted) {
    Orlo::Testing::ScratchDir dir{"helpers"};
    const std::string base = dir.path().string();
    // Text after the last separator is taken as a file name, so "c" is made only when the path
    // ends in a slash.
    EXPECT_TRUE(Orlo::CreateFolderPath(base + "/a/b/c"));
    EXPECT_TRUE(fs::is_directory(dir / "a/b"));
    EXPECT_FALSE(fs::exists(dir / "a/b/c"));
    EXPECT_TRUE(Orlo::CreateFolderPath(base + "/a/b/c/"));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    // Climbs from the missing parts to the nearest folder that exists, returned without a trailing
    // slash.
    EXPECT_EQ(Orlo::GetExistingFolder(base + "/a/b/missing/file.txt"), base + "/a/b");
    EXPECT_EQ(Orlo::GetExistingFolder("nothing-here"), "");
    // False is the result of a deletion that worked, as the next check shows.
    EXPECT_FALSE(Orlo::DeleteFolderTree(base + "/a"));
    EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST(GeneralHelpers, RunningProcessesAreCountedByTheStartOfTheirName) {
    const std::string self = fs::read_symlink("/proc/self/exe").filename().string();
    // Eight upper-case characters of this test's own program name check both the prefix match and
    // that case is ignored.
    std::string upper = self.substr(0, 8);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // At least one rather than exactly one, since other running programs may share the prefix.
    EXPECT_GE(Orlo::CountProcessesNamed(upper), 1);
    EXPECT_EQ(Orlo::CountProcessesNamed("no-such-program-runs-here"), 0);
}

class LinePositions : public ::testing::Test {
protected:
    // Writes and loads ten traces starting at 2 with a step of 0.5, numbered from 5. A second call
    // in the same test writes LINE01 again and reloads it into the same line object.
    void Load(bool gps) {
        Orlo::Testing::SyntheticLineOptions options;
        options.traces = 10;
        options.samples = 32;
        options.startPosition = 2;
        options.stepSize = 0.5;
        options.gps = gps;
        options.keyedLines = {"FIRST TRACE NUMBER = 5"};
        if (gps) options.keyedLines.push_back("X Y Z POSITIONS ADDED - UTM ZONE 17T");
        Orlo::Testing::WriteSyntheticLine(dir_ / "LINE01", options);
        ASSERT_EQ(line_.Load((dir_ / "LINE01").string()), 0);
    }

    // Declared before the line, so the folder outlives it: members are destroyed in reverse order.
    Orlo::Testing::ScratchDir dir_{"line-positions"};
    Trevan::CRawGprLine line_;
};

TEST_F(LinePositions, PositionsGiveFractionalTracesFromTheFirstTraceNumber) {
    EXPECT_DOUBLE_EQ(Trevan::PositionToTraceIndex(line_, Orlo::SMeasure(7.25)), 7.25);  // nothing loaded
    Load(false);
    // At the start the distance term is 0, leaving 5 - 1 = 4.
    EXPECT_DOUBLE_EQ(Trevan::PositionToTraceIndex(line_, Orlo::SMeasure(2.0)), 4.0);
    // Position 3.25 lies 1.25 past the start, 2.5 steps, so 2.5 + 4 = 6.5.
    EXPECT_DOUBLE_EQ(Trevan::PositionToTraceIndex(line_, Orlo::SMeasure(2.0 + 2.5 * 0.5)), 6.5);
    // Four steps before the start give -4 + 4 = 0.
    EXPECT_DOUBLE_EQ(Trevan::PositionToTraceIndex(line_, Orlo::SMeasure(0.0)), 0.0);  // before the start
    // 200 cm is converted to the start's units before subtracting, so it matches position 2.
    EXPECT_DOUBLE_EQ(Trevan::PositionToTraceIndex(line_, Orlo::SMeasure(200.0, Orlo::UNIT_TYPE::CENTIMETER)),
                     4.0);
}

TEST_F(LinePositions, TracesGiveTheirStoredPositionsWithTheHeadersMode) {
    Orlo::GPSPos pos;
    Load(false);
    EXPECT_FALSE(Trevan::GetGPSInformation(line_, pos, int32_t(2)));  // no positions in the header
    EXPECT_FALSE(Trevan::GetGPSInformation(line_, pos, int32_t(10)));
    Load(true);
    ASSERT_TRUE(Trevan::GetGPSInformation(line_, pos, int32_t(2)));
    EXPECT_EQ(pos.kind, 2);
    EXPECT_EQ(pos.zone, "17T");
    EXPECT_DOUBLE_EQ(pos.z, 120);
    Orlo::GPSPos rounded;
    // 1.5 rounds to trace 2, the one read above, hence the equal coordinates.
    ASSERT_TRUE(Trevan::GetGPSInformation(line_, rounded, 1.5));  // halves go up
    EXPECT_DOUBLE_EQ(rounded.x, pos.x);
    EXPECT_DOUBLE_EQ(rounded.y, pos.y);
    // -7 fits an int32_t, so it passes the range check and fails because there is no such trace.
    EXPECT_FALSE(Trevan::GetGPSInformation(line_, rounded, -7.0));
}

}  // namespace
