// The slice viewer's shared helpers: number, colour, list and placement texts, folders, the debug log and
// image files.
#include "apps/slice_viewer/grid/general_helpers.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace Orlo::Kordel {
namespace {

using Orlo::Testing::ScratchDir;

TEST(KordelHelpers, NumberAndColourTexts) {
    struct Case {
        double value;
        int decimals;
        const char* unit;
        const char* text;
    };
    // Halves round towards positive infinity: 2.5 gives 3 but -2.5 gives -2. A null unit adds
    // nothing, and -1 decimals gives fifteen of them.
    const Case cases[] = {{2.5, 0, nullptr, "3"},
                          {-2.5, 0, nullptr, "-2"},
                          {2.5, 0, "m", "3 m"},
                          {1.25, 1, nullptr, "1.3"},
                          {0.125, -1, nullptr, "0.125000000000000"}};
    for (const Case& c : cases) EXPECT_EQ(FormatValue(c.value, c.decimals, c.unit), c.text) << c.value;
    EXPECT_EQ(FormatThreeDecimals(2.0 / 3), "0.667");

    struct Trim {
        const char* in;
        const char* out;
        char last;
    };
    // Zeros are cut whether or not there is a decimal point, so "100" shrinks to "1", while "000"
    // keeps one character. The result is the last character left for the texts with a point and 0
    // for those without.
    for (const Trim t :
         {Trim{"100", "1", 0}, Trim{"1.500", "1.5", '5'}, Trim{"000", "0", 0}, Trim{"20.0", "20.", '.'}}) {
        std::string text = t.in;
        EXPECT_EQ(TrimTrailingZeros(text), t.last) << t.in;
        EXPECT_EQ(text, t.out);
    }

    // A component wraps modulo 256 instead of being clamped (300 - 256 = 44), a missing one counts
    // as 0 and a fourth is ignored. Red is the low byte.
    EXPECT_EQ(ParseColour("300,0,0"), 44u);
    EXPECT_EQ(ParseColour("255,0"), 255u);
    EXPECT_EQ(ParseColour("1,2,3,4"), 1u + 2u * 256u + 3u * 65536u);
    EXPECT_EQ(ColourText(1u + 2u * 256u + 3u * 65536u), "1,2,3");
    EXPECT_STREQ(YesNoText(true), "Y");
    EXPECT_DOUBLE_EQ(ConvertUnits(1.0, UNIT_TYPE::FOOT, UNIT_TYPE::METER), 0.3048);

    std::vector<std::string> tokens{"old"};
    // The list's old content is replaced, empty pieces are dropped and blanks inside a piece stay.
    TokenizeToArray(",,a, b,,c;", ",;", tokens);
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", " b", "c"}));
    QRect rect;
    // The text holds left, top, right and bottom, QRect takes width and height: 110 - 10 = 100 and
    // 220 - 20 = 200.
    EXPECT_TRUE(ParseWindowPlacement("10,20,110,220", rect));
    EXPECT_EQ(rect, QRect(10, 20, 100, 200));
    EXPECT_FALSE(ParseWindowPlacement("1,2", rect));
    std::string folder, name;
    SplitPath("a\\b/c.jql", &folder, &name);
    EXPECT_EQ(folder, "a\\b/");
    EXPECT_EQ(name, "c.jql");
}

TEST(KordelHelpers, FoldersLogsAndImages) {
    ScratchDir dir;
    const std::string base = dir.path().string();
    // Folders are made up to the last slash; what follows it counts as a file name, so "/x/y"
    // below makes x but not y.
    EXPECT_TRUE(CreateFolderPath(base + "/a/b/c/"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    EXPECT_TRUE(CreateFolderPath(base + "/x/y"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "x"));
    EXPECT_FALSE(std::filesystem::exists(dir / "x/y"));
    EXPECT_EQ(FindExistingFolder(base + "/a/b/nothing/here.txt"), base + "/a/b");
    EXPECT_EQ(FindExistingFolder("nothing"), "");
    // The result is false although the folder is gone, so it does not tell a failed deletion.
    EXPECT_FALSE(DeleteTemporaryFolder(dir / "a"));
    EXPECT_FALSE(std::filesystem::exists(dir / "a"));

    // Entries are appended, each later one led by a line break, so the file itself starts with the
    // first message.
    WriteDebugLog("first", true, dir.path());
    WriteDebugLog("skipped", false, dir.path());
    WriteDebugLog("second", true, dir.path());
    const std::string log = Orlo::Testing::ReadFileBytes(dir / "DEBUG.LOG");
    EXPECT_EQ(log.rfind("first ", 0), 0u);
    EXPECT_NE(log.find("\r\nsecond "), std::string::npos);
    EXPECT_EQ(log.find("skipped"), std::string::npos);

    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString((dir / "p.png").string())));
    // The name ends in .png but the content is text: the content decides.
    Orlo::Testing::WriteFileBytes(dir / "t.png", "not an image");
    EXPECT_TRUE(IsImageFile(dir / "p.png"));
    EXPECT_FALSE(IsImageFile(dir / "t.png"));
    EXPECT_FALSE(IsImageFile(dir / "none.png"));
}

}  // namespace
}  // namespace Orlo::Kordel
