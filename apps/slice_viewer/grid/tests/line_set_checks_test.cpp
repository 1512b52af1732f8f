// Which line sets of a grid file can be sliced: the fault bits of each set, the choice with its messages
// and the chooser, the time-zero spread and the fiducial check, on generated grid files.
#include "apps/slice_viewer/grid/line_set_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/slice_viewer/grid/grid_lines.h"
#include "apps/slice_viewer/grid/tests/grid_fixture.h"
#include "gridfile/jql_xml_file.h"

namespace Orlo::Kordel::Testing {
namespace {

/// The grid opened, and a selection that records its messages and chooser calls.
struct Opened {
    explicit Opened(const std::vector<FxSet>& sets) {
        const std::string path = WriteFxGrid(dir, sets).string();
        loaded = files.LoadJqlXmlFile(&path) == 1;
        ui.show = [this](const std::string& text, bool error) {
            messages.push_back((error ? "E:" : "I:") + text);
        };
        ui.choose = [this](const std::vector<std::string>&, const std::vector<uint32_t>& flags, int& chosen) {
            chooserFlags.push_back(flags);
            if (answers.empty()) return false;
            chosen = answers.front();
            answers.erase(answers.begin());
            return true;
        };
    }
    const CJqlDataBlockInterface_V110& Block() const { return *files.Block(); }
    uint32_t Flags(int set = 0) {
        double spread = 0;
        return EvaluateJQLLineSet(Block(), set, nullptr, spread);
    }

    Orlo::Testing::ScratchDir dir;
    CJqlGprDataFiles files;
    bool loaded = false;
    SLineSetSelection ui;
    std::vector<std::string> messages;
    std::vector<std::vector<uint32_t>> chooserFlags;
    std::vector<int> answers;
};

FxSet Crossed() {
    FxSet s;
    s.lines = {AlongX(0), AlongX(4), AlongY(0), AlongY(4)};
    return s;
}

/// The crossed set whose last line's file has one setting changed.
template <class F>
FxSet CrossedWith(F change) {
    FxSet s = Crossed();
    change(s.lines.back().files.front());
    return s;
}

/// A grid file's data block whose sets all lie where `placement` puts them: the grid file records no
/// placement of its own, a block of another reader may.
class CPlacedBlock final : public CJqlDataBlockInterface_V110 {
public:
    using SPlacement = CJqlDataBlockInterface::SLineSetInfo;
    CPlacedBlock(const std::filesystem::path& grid, const SPlacement& placement) : placement_(placement) {
        std::string messages;
        loaded = file_.Initialize(grid.string()) == 1 && file_.GotoRootNode() == 1 &&
                 file_.GotoChildNode("Data") == 1 && Initialize(&file_, messages) == 1;
    }
    int GetLineSet(SLineSetInfo& info, int set) const override {
        if (CJqlDataBlockInterface_V110::GetLineSet(info, set) != 1) return 0;
        info.offsetX = placement_.offsetX;
        info.offsetY = placement_.offsetY;
        info.scale = placement_.scale;
        info.rotation = placement_.rotation;
        return 1;
    }
    bool loaded = false;

private:
    CJQLXmlFile file_;
    SPlacement placement_;
};

// A set that is offset, rotated or scaled is flagged and refused with its message; one in place is not.
TEST(KordelLineSetChecks, APlacedSetIsFlaggedAndRefused) {
    struct Case {
        const char* what;
        double offsetX, offsetY, scale, rotation;
        bool placed;
    };
    const Case cases[] = {
        {"in place", 0, 0, 1, 0, false},    {"offset in x", 2.5, 0, 1, 0, true},
        {"offset in y", 0, -1, 1, 0, true}, {"rotated", 0, 0, 1, 30, true},
        {"scaled", 0, 0, 0.5, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Orlo::Testing::ScratchDir dir;
        CPlacedBlock::SPlacement placement;
        placement.offsetX = c.offsetX;
        placement.offsetY = c.offsetY;
        placement.scale = c.scale;
        placement.rotation = c.rotation;
        const CPlacedBlock block(WriteFxGrid(dir, {Crossed()}), placement);
        ASSERT_TRUE(block.loaded);
        double spread = 0;
        EXPECT_EQ(EvaluateJQLLineSet(block, 0, nullptr, spread), c.placed ? 0x12u : 0x10u);
        std::vector<std::string> messages;
        SLineSetSelection ui;
        ui.show = [&](const std::string& text, bool error) {
            messages.push_back((error ? "E:" : "I:") + text);
        };
        EXPECT_EQ(GetSelectedJQLLineSet(block, ui, spread), c.placed ? -1 : 0);
        EXPECT_EQ(messages, c.placed ? std::vector<std::string>{"E:The grid is rotated and/or offset.\n"}
                                     : std::vector<std::string>{});
    }
}

TEST(KordelLineSetChecks, FlagsOfEachKindOfSet) {
    struct Case {
        const char* what;
        FxSet set;
        uint32_t flags;
    };
    FxSet diagonal = Crossed();
    diagonal.lines.push_back(Straight(0, 0, 4, 4));
    const Case cases[] = {
        {"consistent", Crossed(), 0x10},
        {"diagonal", diagonal, 0x18},
        {"250.002 MHz", CrossedWith([](FxFile& f) { f.frequency = 250.002; }), 0x0214},
        {"250.0005 MHz", CrossedWith([](FxFile& f) { f.frequency = 250.0005; }), 0x10},
        {"interval", CrossedWith([](FxFile& f) { f.interval = 0.5; }), 0x0114},
        {"separation", CrossedWith([](FxFile& f) { f.antennaHalf = 0.1; }), 0x1014},
        {"mode", CrossedWith([](FxFile& f) { f.surveyMode = "CMP/WARR"; }), 0x2014},
        {"malformed", CrossedWith([](FxFile& f) { f.dim0 = 3; }), 0x30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened g({c.set});
        ASSERT_TRUE(g.loaded);
        EXPECT_EQ(g.Flags(), c.flags);
    }
    // The reference's own mode counts even when every file shares it.
    FxSet cmp = Crossed();
    for (FxLine& l : cmp.lines) l.files.front().surveyMode = "CMP/WARR";
    Opened g({cmp});
    EXPECT_EQ(g.Flags(), 0x2014u);
    EXPECT_EQ(g.Flags(1), 0x1u);  // no second set
    // A single data file is never compared.
    FxSet one;
    one.lines = {AlongX(0)};
    one.lines[0].files[0].surveyMode = "CMP/WARR";
    Opened single({one});
    EXPECT_EQ(single.Flags(), 0x10u);
}

TEST(KordelLineSetChecks, SelectionMessagesAndTheChooser) {
    {
        Opened g({Crossed()});
        double spread = -1;
        EXPECT_EQ(GetSelectedJQLLineSet(g.Block(), g.ui, spread), 0);
        EXPECT_TRUE(g.messages.empty());
        EXPECT_TRUE(g.chooserFlags.empty());
        EXPECT_EQ(spread, 0.0);
    }
    FxSet diagonal = Crossed();
    diagonal.lines.push_back(Straight(0, 0, 4, 4));
    {
        Opened g({diagonal});
        double spread = 0;
        EXPECT_EQ(GetSelectedJQLLineSet(g.Block(), g.ui, spread), -1);
        EXPECT_EQ(g.messages,
                  std::vector<std::string>{"E:The grid contains line(s) not parallel to X and/or Y axis.\n"});
    }
    {
        // With two sets the chooser comes back after the message.
        FxSet good = Crossed();
        good.name = "Good";
        Opened g({diagonal, good});
        g.answers = {0, 1};
        double spread = 0;
        EXPECT_EQ(GetSelectedJQLLineSet(g.Block(), g.ui, spread), 1);
        EXPECT_EQ(g.chooserFlags.size(), 2u);
        EXPECT_EQ(g.chooserFlags[0], (std::vector<uint32_t>{0x18, 0x10}));
        EXPECT_EQ(g.messages.size(), 1u);
        // Cancelled.
        Opened cancelled({diagonal, good});
        EXPECT_EQ(GetSelectedJQLLineSet(cancelled.Block(), cancelled.ui, spread), -1);
    }
    {
        Opened g({CrossedWith([](FxFile& f) {
            f.frequency = 250.002;
            f.surveyMode = "CMP/WARR";
        })});
        double spread = 0;
        EXPECT_EQ(GetSelectedJQLLineSet(g.Block(), g.ui, spread), -1);
        EXPECT_EQ(g.messages,
                  std::vector<std::string>{
                      "E:Lines in the grid do not have consistent GPR hardware settings.\nThe following "
                      "problems were found:\n    Lines do not have the same frequency.\n    Lines do not "
                      "have survey mode set to reflective.\n"});
    }
    {
        Opened g({CrossedWith([](FxFile& f) { f.dim0 = 3; })});
        double spread = 0;
        EXPECT_EQ(GetSelectedJQLLineSet(g.Block(), g.ui, spread), -1);
        EXPECT_EQ(g.messages,
                  std::vector<std::string>{"E:The JQL file contains malformed data.\nOperation Aborted.\n"});
    }
}

TEST(KordelLineSetChecks, TimeZeroSpreadAndFiducials) {
    struct Case {
        double timeZero;
        double spread;
        bool wide;
    };
    for (const Case c : {Case{26.5, 1.5, true}, Case{25.5, 0.5, false}, Case{25.0, 0.0, false}}) {
        SCOPED_TRACE(c.timeZero);
        Opened g({CrossedWith([&](FxFile& f) { f.timeZero = c.timeZero; })});
        double spread = -1;
        EXPECT_EQ(GetSelectedJQLLineSet(g.Block(), g.ui, spread), 0);
        EXPECT_DOUBLE_EQ(spread, c.spread);
        EXPECT_EQ(HasTimeZeroSpread(spread), c.wide);
    }
    Opened plain({Crossed()});
    EXPECT_FALSE(CheckFiducialsPresent(plain.files.Block(), 0));
    EXPECT_FALSE(CheckFiducialsPresent(nullptr, 0));
    Opened marked({CrossedWith([](FxFile& f) { f.fiducials = {{1.0, "pipe"}}; })});
    EXPECT_TRUE(CheckFiducialsPresent(marked.files.Block(), 0));
}

// The fiducials are looked for in the set asked about: with two sets, only the one whose lines have
// fiducial comments has them, whichever of the two it is.
TEST(KordelLineSetChecks, FiducialsAreThoseOfTheChosenSet) {
    for (const int markedSet : {0, 1}) {
        SCOPED_TRACE(markedSet);
        // The sets are numbered in the order of their names.
        FxSet marked = CrossedWith([](FxFile&f) { f.fiducials = {{1.0, "pipe"}}; }), plain = Crossed();
        marked.name = markedSet == 0 ? "A" : "B";
        plain.name = markedSet == 0 ? "B" : "A";
        Opened g({marked, plain});
        ASSERT_TRUE(g.loaded);
        for (const int set : {0, 1})
            EXPECT_EQ(CheckFiducialsPresent(g.files.Block(), set), set == markedSet) << set;
    }
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
