// The processing page over a synthetic line: the grid's rows for dewow, background subtraction and the
// gain, its edit rules (levels, parameter ranges), the SEC2 parameters found from the line against a
// direct computation, the graph of the one trace under the cursor, and the numbers the page stores under a
// decimal-comma locale.
#include "apps/line_viewer/setup/setup_processing_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/setup/edit_setup.h"
#include "apps/line_viewer/setup/setup_grids.h"
#include "apps/line_viewer/setup/setup_processing_graph.h"
#include "apps/line_viewer/tests/setup_test_host.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "legacy_chain/cdp_process.h"
#include "legacy_chain/process_chain.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/ui/modal_script.h"
#include "utils/core/file_type.h"
#include "utils/core/units/number_text.h"

namespace Trevan {
namespace {

/// The test host with a real line behind the view's processing.
class CLineHost : public Testing::CSetupTestHost {
public:
    // Load() has to succeed before the header is copied, and ComputeLimits() works from that copy,
    // so the order of these steps matters. Load() returns 0 on success. The result is kept in
    // loaded, which Open() checks before any page is built.
    CLineHost() {
        Orlo::Testing::SyntheticLineOptions options;
        options.traces = 40;
        options.samples = 128;
        Orlo::Testing::WriteSyntheticLine(lineDir_ / "LINE", options);
        loaded = line.Load((lineDir_ / "LINE").string()) == 0;
        processing.SetDataSource(&line);
        source.header = *line.GetHDFile().GetHeader();
        CViewParam::ComputeLimits(source.header, params);
    }
    SDisplayProcessing* Processing() override { return &processing; }
    // A negative top in visible means that no range is given: the method returns false and leaves
    // both outputs untouched.
    bool VisibleSamples(int& top, int& bottom) const override {
        if (visible.first < 0) return false;
        top = visible.first;
        bottom = visible.second;
        return true;
    }

    // First and last visible sample. The initial -1 makes VisibleSamples() return false until a
    // test sets a range.
    std::pair<int, int> visible{-1, -1};

    // Declared before processing, which is given a pointer to it, so the line is destroyed after
    // its user.
    CRawGprLine line;
    SDisplayProcessing processing;
    bool loaded = false;

private:
    Orlo::Testing::ScratchDir lineDir_{"processing-page"};
};

/// The parameters a direct automatic SEC2 computation over the line gives, with or without dewow.
std::string DirectSec2(CRawGprLine& line, bool dewow) {
    CProcessChain chain(&line);
    if (dewow) chain.AddProcess(Orlo::Str2UID("DEWOW@"), -1, false);
    // SECCGN is added last with or without dewow, so the entry at Size() - 1 below is the gain in
    // both cases.
    chain.AddProcess(Orlo::Str2UID("SECCGN"), -1, false);
    CCdpProcess* gain = chain.GetProcessPtr(chain.Size() - 1);
    // The tests compare the resulting string for equality with what the page stores, so these
    // arguments must lead to the same result as the page's own computation. A change to either
    // side shows up as a mismatch.
    EXPECT_EQ(chain.GetToolboxPtr()->SecAutoSetParams(gain, 0.5, 0.1, 0.0, 0.01, nullptr, 90, 250), 0);
    return gain->GetParams();
}

class SetupProcessingTest : public Orlo::Testing::ApplicationTest {
protected:
    // Builds the dialog on the processing tab and returns its page. The tab is set before
    // construction because the cast below needs Page() to be the processing page. Tests prepare
    // host_ before calling this. The reference belongs to dialog_, so a second call replaces the
    // dialog and leaves earlier references dangling.
    CSetupProcessing& Open() {
        EXPECT_TRUE(host_.loaded);
        host_.params.settings.currentTab = CEditSetup::kTabProcessing;
        dialog_ = std::make_unique<CEditSetup>(host_);
        dialog_->show();
        auto* page = dynamic_cast<CSetupProcessing*>(dialog_->Page());
        EXPECT_NE(page, nullptr);
        return *page;
    }
    // The dialog's working section, which the page edits. Tests check this one after Open(), not
    // host_.params.
    SProcessingSection& Working() { return dialog_->Working().processing; }
    static QString Cell(CSetupProcessing& page, int row) { return page.Grid()->item(row, 0)->text(); }
    static QString Heading(CSetupProcessing& page, int row) {
        // The heading item may be null for a row, which then reads as an empty heading. Cell() has
        // no such check and needs an existing item.
        QTableWidgetItem* item = page.Grid()->verticalHeaderItem(row);
        return item ? item->text() : QString();
    }
    /// Puts a value into a cell as the grid does and tells the page.
    static void Edit(CSetupProcessing& page, int row, const QString& text) {
        page.Grid()->item(row, 0)->setText(text);
        // The page is told directly, so its reaction is finished when Edit() returns. The grid's
        // CellChanged signal reaches the page later, when events are processed.
        page.RowChanged(row);
    }
    static void Toggle(CSetupProcessing& page, int row, bool on) {
        page.Grid()->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        page.RowChanged(row);
    }
    /// Selects SEC2 with the level that the mode gives.
    void UseSec2(int mode) {
        // Must run before Open(). Mode 0 is the "User" set, 1 up to Sec2Count() are numbered
        // levels, and Sec2Count() + 1 is "Auto".
        host_.params.processing.processEntry = "SECCGN";
        SetGainEntryMode(host_.params.processing, mode);
    }
    int Sec2Count() { return GetGainParamCount("SECCGN", host_.params.processing); }

    Orlo::Testing::PrivateHome home_;
    // The dialog is built on a reference to host_, so dialog_ is declared after it and is
    // destroyed first.
    CLineHost host_;
    std::unique_ptr<CEditSetup> dialog_;
};

TEST_F(SetupProcessingTest, ARecordedDewowIsCheckedReadOnlyAndLeftOutOfTheAutomaticSec2) {
    // The header says dewow is already in the data while the processing setting is off. The
    // checked box must therefore come from the header, and the missing checkable flag keeps the
    // user from changing it.
    host_.source.header.dewowApplied = true;
    host_.params.processing.dewow = 0;
    UseSec2(Sec2Count() + 1);
    auto& page = Open();
    QTableWidgetItem* dewow = page.Grid()->item(0, 0);
    EXPECT_EQ(dewow->checkState(), Qt::Checked);
    EXPECT_FALSE(dewow->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(Heading(page, 0).toStdString(), "Dewow");
    // Opening the page with the "Auto" mode selected is enough to start the one computation.
    EXPECT_EQ(page.AutoSec2Runs(), 1);
    // The comparison is made without dewow although the box is checked: the data already holds it,
    // and adding it to the chain would apply it twice.
    EXPECT_EQ(GetProcessEntryParam(Working(), "SECCGN", -1), DirectSec2(host_.line, false));
    // Asking again without a change computes nothing.
    page.ComputeAutoSec2Params(false);
    EXPECT_EQ(page.AutoSec2Runs(), 1);
}

TEST_F(SetupProcessingTest, ACmpVelocityAnalysisHasNoDewowRow) {
    host_.source.header.cmpVelocityAnalysis = true;
    // Dewow is switched on beforehand to show that opening the page sets it to 0 for this kind of
    // line. Row 0 stays in the grid, but blank and not editable, so the rows below keep their
    // numbers.
    host_.params.processing.dewow = 1;
    auto& page = Open();
    EXPECT_TRUE(Heading(page, 0).isEmpty());
    EXPECT_TRUE(Cell(page, 0).isEmpty());
    EXPECT_FALSE(page.Grid()->item(0, 0)->flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    EXPECT_EQ(Working().dewow, 0);
    EXPECT_TRUE(page.GetHint(0, 0).isEmpty());
}

TEST_F(SetupProcessingTest, TheGridsNoticeReachesThePageAfterTheGridIsDone) {
    host_.params.processing.backgroundSubtraction = false;
    auto& page = Open();
    page.Grid()->item(1, 0)->setCheckState(Qt::Checked);
    // The signal is emitted by hand after the cell was changed. The working section still holds
    // the old value right afterwards and changes once the event loop has run, so the page does not
    // rebuild rows while the grid is still busy with the cell.
    emit page.Grid()->CellChanged(1);
    EXPECT_FALSE(Working().backgroundSubtraction);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Working().backgroundSubtraction);
    // Dewow is row 0, background subtraction row 1 and its filter width row 2, which puts the gain
    // type on row 3. Without the width row it would be 2.
    EXPECT_EQ(page.GainRow(), 3);
}

TEST_F(SetupProcessingTest, BackgroundSubtractionMovesTheGainRowAndStoresTheFullLength) {
    host_.params.processing.backgroundSubtraction = false;
    host_.params.processing.processEntry = "AGC@@@";
    // The stored width is emptied, so the value checked below must have been filled in when the
    // box was switched on.
    SetProcessEntryParam(host_.params.processing, "BGSUB@", {""}, 0);
    auto& page = Open();
    EXPECT_EQ(page.GainRow(), 2);
    EXPECT_EQ(Heading(page, 2).toStdString(), "Gain Type");
    Toggle(page, 1, true);
    EXPECT_TRUE(Working().backgroundSubtraction);
    EXPECT_EQ(page.GainRow(), 3);
    EXPECT_EQ(Heading(page, 2).toStdString(), "Filter Width(m)");
    EXPECT_EQ(Cell(page, 2).toStdString(), "Full Length");
    // The cell shows words while the section stores a number. 40 traces have 39 gaps, which gives
    // 39 * 0.05 = 1.95, and the expected value adds 0.000001 to that.
    EXPECT_NEAR(Orlo::NumberText::ToDouble(GetProcessEntryParam(Working(), "BGSUB@", 0)),
                39 * 0.05 + 0.000001, 1e-6);
    Toggle(page, 1, false);
    EXPECT_EQ(page.GainRow(), 2);
}

TEST_F(SetupProcessingTest, AFilterWidthOutsideItsRangeFallsBackToTheDefault) {
    host_.params.processing.backgroundSubtraction = true;
    auto& page = Open();
    Edit(page, 2, QStringLiteral("0.01"));
    ASSERT_EQ(host_.boxes.size(), 1U);
    EXPECT_EQ(host_.boxes[0].title, "Error");
    // rfind() with position 0 tests for a prefix, so the limits that follow in the message are not
    // fixed here.
    EXPECT_EQ(host_.boxes[0].text.rfind("Filter width should be between ", 0), 0U) << host_.boxes[0].text;
    const double stored = Orlo::NumberText::ToDouble(GetProcessEntryParam(Working(), "BGSUB@", 0));
    // The cell is rounded for display, so it is compared with the stored width to within 0.001.
    // Together with the next check this shows that both hold the replacement and not the rejected
    // 0.01.
    EXPECT_NEAR(stored, Cell(page, 2).toDouble(), 0.001);
    EXPECT_GT(stored, 0.01);
}

// The cells and the stored section hold numbers with a decimal point whatever the user's locale: a width
// or a gain of 1.5 typed under a decimal comma is stored as 1.5, not cut to 1 or written "1,5".
TEST_F(SetupProcessingTest, WidthsAndGainsKeepTheirFractionUnderADecimalComma) {
    // The locale has to be in force before the page is opened, so that filling the cells is
    // covered as well as editing them.
    Orlo::Testing::GlobalLocale user(Orlo::Testing::kDecimalCommaLocale);
    ASSERT_TRUE(user.ok) << "the locale is made by scripts/setup";
    host_.params.processing.backgroundSubtraction = true;
    UseSec2(0);
    auto& page = Open();
    // The rows after the gain type are the level and then the parameters, so + 2 is the first
    // parameter.
    const int row = page.GainRow() + 2;
    for (const char* typed : {"0.5", "1.5"}) {
        SCOPED_TRACE(typed);
        const double value = QString::fromLatin1(typed).toDouble();
        Edit(page, 2, QString::fromLatin1(typed));
        // The streamed text is evaluated when the check fails, that is when a box exists, so
        // back() is not called on an empty list.
        EXPECT_TRUE(host_.boxes.empty()) << host_.boxes.back().text;
        // The width is stored with six decimals: 1.5 becomes "1.500000".
        EXPECT_EQ(GetProcessEntryParam(Working(), "BGSUB@", 0), Orlo::NumberText::Fixed(value, 6));
        Edit(page, row, QString::fromLatin1(typed));
        EXPECT_TRUE(host_.boxes.empty()) << host_.boxes.back().text;
        EXPECT_EQ(Cell(page, row).toDouble(), value) << Cell(page, row).toStdString();
        const std::string set = GetProcessEntryParam(Working(), "SECCGN", -1);
        EXPECT_EQ(set.find(','), std::string::npos) << set;
        // The set holds its parameters with an equals sign before each value, so a typed 1.5 must
        // be found as "=1.5".
        EXPECT_NE(set.find("=" + Cell(page, row).toStdString()), std::string::npos) << set;
    }
}

TEST_F(SetupProcessingTest, NoneRemovesTheLevelAndParameterRowsAndTheGainBox) {
    host_.params.processing.processEntry = "AGC@@@";
    auto& page = Open();
    const int g = page.GainRow();
    EXPECT_GT(page.Grid()->rowCount(), g + 2);
    EXPECT_EQ(Heading(page, g + 1).toStdString(), "Level");
    Edit(page, g, QStringLiteral("None"));
    EXPECT_EQ(Working().processEntry, "None");
    // With "None" the gain type is the last row: rows 0 to g make g + 1 rows.
    EXPECT_EQ(page.Grid()->rowCount(), g + 1);
    // The gain box takes its state from a redraw, so one is forced before it is checked.
    page.Graph()->DrawGraph(true);
    EXPECT_FALSE(page.Graph()->GainBox()->isEnabled());
    EXPECT_FALSE(page.Graph()->GainBox()->isChecked());
}

TEST_F(SetupProcessingTest, EditingAParameterOfALevelSelectsUserAndKeepsTheOthers) {
    UseSec2(1);
    auto& page = Open();
    const int g = page.GainRow();
    const std::string level = GetProcessEntryParam(Working(), "SECCGN", -1);
    ASSERT_FALSE(level.empty());
    const int first = g + 2;
    // The same value to 6 decimals keeps the level.
    Edit(page, first, Cell(page, first));
    EXPECT_EQ(GetProcessEntryMode("SECCGN", Working()), 1);
    // Adding 1 is far beyond the six decimals within which a value counts as unchanged, so this
    // edit must leave the level.
    const double changed = Cell(page, first).toDouble() + 1;
    Edit(page, first, QString::number(changed));
    EXPECT_EQ(GetProcessEntryMode("SECCGN", Working()), 0);
    EXPECT_EQ(Cell(page, g + 1).toStdString(), "User");
    const std::string user = GetProcessEntryParam(Working(), "SECCGN", -1);
    // Every other parameter of the level is kept in the "User" set.
    for (int row = first + 1; row < page.Grid()->rowCount(); ++row) {
        // The set is one string, so each remaining cell is looked up by its text anywhere in it.
        SCOPED_TRACE(row);
        EXPECT_NE(user.find(Cell(page, row).toStdString()), std::string::npos) << user;
    }
    EXPECT_NEAR(Cell(page, first).toDouble(), changed, 1e-9);
}

TEST_F(SetupProcessingTest, AParameterOutsideItsDeclaredRangeIsClampedWithAMessage) {
    UseSec2(0);
    auto& page = Open();
    const int row = page.GainRow() + 2;
    Edit(page, row, QStringLiteral("99999999"));
    ASSERT_EQ(host_.boxes.size(), 1U);
    EXPECT_EQ(host_.boxes[0].text.rfind("Valid range=", 0), 0U) << host_.boxes[0].text;
    // The cell must show the limit that replaced the typed number, since leaving 99999999 there
    // would make the grid disagree with the message.
    EXPECT_LT(Cell(page, row).toDouble(), 99999999.0);
}

TEST_F(SetupProcessingTest, RecommendedGivesAutoSec2WithTheParametersOfADirectComputation) {
    // Dewow and gain both start switched off, so the values checked below can come from nothing
    // but the button.
    host_.params.processing.dewow = 0;
    host_.params.processing.processEntry = "None";
    auto& page = Open();
    page.RecommendedButton()->click();
    EXPECT_EQ(Working().processEntry, "SECCGN");
    EXPECT_EQ(Working().dewow, 1);
    EXPECT_EQ(GetProcessEntryMode("SECCGN", Working()), GetGainParamCount("SECCGN", Working()) + 1);
    EXPECT_EQ(Cell(page, page.GainRow() + 1).toStdString(), "Auto");
    // Here dewow is applied by the processing and is not recorded in the header, so the direct
    // computation has to include it ahead of the gain.
    EXPECT_EQ(GetProcessEntryParam(Working(), "SECCGN", -1), DirectSec2(host_.line, true));
    // The click changes dewow, gain type and level, yet the costly computation may run just once.
    EXPECT_EQ(page.AutoSec2Runs(), 1);
}

TEST_F(SetupProcessingTest, HintsFollowTheRowsAndTheTipsBox) {
    host_.params.processing.processEntry = "CONST@";
    auto& page = Open();
    const int g = page.GainRow();
    // GetHint() takes the column first and the row second, the reverse of the grid's item(row,
    // column).
    EXPECT_EQ(page.GetHint(0, g + 1).toStdString(), "Select a level number.");
    EXPECT_NE(page.GetHint(0, g + 2).indexOf(QStringLiteral("Range=")), -1);
    EXPECT_TRUE(page.GetHint(1, 0).isEmpty());
    page.TipsBox()->click();
    EXPECT_TRUE(dialog_->Working().settings.disableTips);
    EXPECT_TRUE(page.GetHint(0, g + 1).isEmpty());
}

// --- the graph ---------------------------------------------------------------------------------------

TEST_F(SetupProcessingTest, ANewCursorTraceRedrawsAndTheSameOneDoesNot) {
    auto& page = Open();
    CSetupProcessingGraph& graph = *page.Graph();
    // The first call puts the cursor on a known trace. The counters are read after it, so the work
    // of opening the page is not counted.
    dialog_->SetTraceIdx(5, 10);
    const int draws = graph.Draws();
    const int read = graph.TracesRead();
    dialog_->SetTraceIdx(5, 10);
    EXPECT_EQ(graph.Draws(), draws);
    dialog_->SetTraceIdx(6, 10);
    EXPECT_EQ(graph.Draws(), draws + 1);
    // One more trace read, not the line.
    EXPECT_EQ(graph.TracesRead(), read + 1);
    // The read-out counts traces from 1, so index 6 is shown as 7.
    EXPECT_NE(graph.ReadOut()->text().indexOf(QStringLiteral("Trace=7:")), -1)
        << graph.ReadOut()->text().toStdString();
}

TEST_F(SetupProcessingTest, WithOnlyGainCheckedTheBoxEditsTheGainScale) {
    host_.params.processing.processEntry = "CONST@";
    SetGainEntryMode(host_.params.processing, 0);
    std::string set = GetProcessEntryParam(host_.params.processing, "CONST@", -1);
    ASSERT_FALSE(set.empty());
    auto& page = Open();
    CSetupProcessingGraph& graph = *page.Graph();
    // Each click flips a box: the two sample curves go off and the gain goes on. The scale box
    // then stands for the gain scale.
    graph.OriginalBox()->click();
    graph.CurrentBox()->click();
    graph.GainBox()->click();
    ASSERT_TRUE(graph.GainBox()->isChecked());
    EXPECT_EQ(graph.ScaleBox()->text().toInt(), graph.GainScale());
    graph.ScaleBox()->setText(QStringLiteral("40000"));
    // 40000 is above the upper limit, so the scale becomes 32767 and the box is rewritten to
    // match.
    EXPECT_EQ(graph.GainScale(), 32767);
    EXPECT_EQ(graph.ScaleBox()->text().toStdString(), "32767");
    graph.ScaleBox()->setText(QStringLiteral("250"));
    EXPECT_EQ(graph.GainScale(), 250);
    // The gain axis stays once shown; the amplitude axis goes with the two sample curves.
    EXPECT_FALSE(graph.GainZero()->isHidden());
    EXPECT_TRUE(graph.AmplitudeMinus()->isHidden());
    graph.GainBox()->click();
    EXPECT_FALSE(graph.GainZero()->isHidden());
    graph.OriginalBox()->click();
    EXPECT_FALSE(graph.AmplitudeMinus()->isHidden());
    // Returns to gain alone, so that clearing the box below acts on the gain scale again.
    graph.OriginalBox()->click();
    graph.GainBox()->click();
    ASSERT_TRUE(graph.GainBox()->isChecked());
    // An emptied box keeps the last scale.
    graph.ScaleBox()->clear();
    EXPECT_EQ(graph.GainScale(), 250);
    // grab() paints the plot at once, so the read-out can be checked without waiting for a paint
    // event.
    graph.Plot()->grab();
    EXPECT_NE(graph.ReadOut()->text().indexOf(QStringLiteral("Gain function:")), -1)
        << graph.ReadOut()->text().toStdString();
}

TEST_F(SetupProcessingTest, AConstantGainOfAHundredDrawsAFlatCurve) {
    host_.params.processing.processEntry = "CONST@";
    // Mode 0 selects the "User" set, which is where a gain of one's own choosing belongs.
    SetGainEntryMode(host_.params.processing, 0);
    std::string set = GetProcessEntryParam(host_.params.processing, "CONST@", -1);
    ASSERT_FALSE(set.empty());
    const size_t equals = set.find('=');
    // Keeps everything up to and including the first equals sign and replaces the rest: "name=5"
    // would become "name=100". This relies on the set holding a single parameter.
    set = set.substr(0, equals + 1) + "100";
    SetSelectedEntryParam(set, "CONST@", host_.params.processing);
    auto& page = Open();
    CSetupProcessingGraph& graph = *page.Graph();
    graph.OriginalBox()->click();
    graph.CurrentBox()->click();
    graph.GainBox()->click();
    graph.Plot()->grab();
    // Equal minimum and maximum prove the curve is flat, and a value of 100.000 proves the gain is
    // shown as it was entered.
    EXPECT_EQ(graph.ReadOut()->text().toStdString(), "Gain function: Min=100.000, Max=100.000");
}

TEST_F(SetupProcessingTest, ATraceIndexAtTheCountAndAZeroVisibleRangeStayInsideTheData) {
    struct SCase {
        const char* name;
        double trace;
        int top;
        int bottom;
    };
    // Valid indexes are 0 to 39, so 40 is the first one past the end. The last case has a valid
    // trace but equal top and bottom, which leaves the plot a sample range of height zero.
    const SCase cases[] = {
        {"at the count", 40, 0, 127}, {"past the count", 41, 0, 127}, {"zero range", 3, 9, 9}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The range is set before Open(), which builds a fresh dialog for each case, so nothing
        // carries over from the previous page.
        host_.visible = {c.top, c.bottom};
        auto& page = Open();
        host_.processing.GetDisplayData(host_.params, true);
        dialog_->SetTraceIdx(c.trace, 9);
        // Painting is part of the test: the drawing code must cope with the index and the range,
        // not just store them.
        page.Graph()->Plot()->grab();
        EXPECT_GE(page.Graph()->Trace(), 0);
        EXPECT_LT(page.Graph()->Trace(), 40);
    }
}

}  // namespace
}  // namespace Trevan
