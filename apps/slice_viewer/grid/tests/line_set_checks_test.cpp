// Which line sets of a grid file can be sliced: the fault bits of each set, the choice with its messages
// and the chooser, the time-zero spread and the fiducial check, on generated grid files.
#include "apps/slice_viewer/grid/line_set_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/slice_viewer/grid/grid_lines.h"
#include "apps/slice_viewer/grid/tests/grid_fixture.h"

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

}  // namespace
}  // namespace Orlo::Kordel::Testing
