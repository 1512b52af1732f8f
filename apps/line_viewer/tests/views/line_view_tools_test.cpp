/*
 * Runs the view's commands end to end on synthetic lines: velocity calibration, time shift, gain,
 * background subtraction, the settings dialog and saving the picture. The tests send command
 * numbers and mouse events, answer dialogs through a script or callback installed before the
 * command, then compare the view's settings, its render count and the text in the line's .ini
 * file. The render count tells an overlay or an unchanged value from a change that has to rebuild
 * the image. A few tests without the window fixture check file naming, collection matching and
 * database rows directly.
 */
#include "apps/line_viewer/views/tools/calibration.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/line_viewer/app/app_commands.h"
#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/dialogs/time_shift_setting_dlg.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/setup/setup_processing_dlg.h"
#include "apps/line_viewer/setup/setup_processing_graph.h"
#include "apps/line_viewer/tests/line_window_fixture.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/line_viewer/views/output/save_view.h"
#include "database/core/interp_database.h"
#include "dialogs/modal_run.h"
#include "platform/ui/command_router.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/number_text.h"

namespace Trevan {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ModalScript;
using Orlo::Testing::Press;

constexpr int kCalibrate = 32825;

// Holds at most two lines at once, which is enough to see whether a change stays with one line or
// reaches the other.
class LineViewTools : public Orlo::Testing::ApplicationTest, public IChildFrameHost {
protected:
    void SetStatusText(const std::string& text) override { panes_[1] = text; }
    void SetStatusPaneText(int pane, const std::string& text) override {
        if (pane >= 0 && pane < 3) panes_[pane] = text;
    }
    void LineWindowClosed(CVadro_ViewDoc* /*document*/) override {}

    // LINE01 goes to document_ and any other name to other_, so a third name would reuse the
    // second document. The defaults give 100 samples over 100 ns, or 1 ns a sample.
    CGprTrevan& Open(const std::string& name = "LINE01", double frequency = 250, double window = 100) {
        CVadro_ViewDoc& document = name == "LINE01" ? document_ : other_;
        Orlo::Testing::SyntheticLineOptions options;
        options.traces = 101;
        options.samples = 100;
        options.stepSize = 0.1;
        options.frequency_MHz = frequency;
        options.timeWindow_ns = window;
        Orlo::Testing::WriteSyntheticLine(home_ / name, options);
        EXPECT_TRUE(document.OnOpenDocument((home_ / (name + ".HD")).string()));
        auto* view = &AddLineWindow(app_, *this, document, area_);
        Paint(*view);
        // Set after the paint, which loads the settings, so the tests start from 0.1 m/ns.
        view->Settings().settings.currentVelocity.Set(0.1, Orlo::UNIT_TYPE::METER);
        return *view;
    }
    /// The view as the screen shows it once what its paint asked to prepare was prepared.
    static QImage Paint(CGprTrevan& view) {
        view.viewport()->grab();
        QCoreApplication::sendPostedEvents();
        return view.viewport()->grab().toImage();
    }
    // Sends the event directly, with the held buttons given by the caller. As Qt has it, a move
    // names no button as its cause, a press counts its own button as held and a release no longer
    // does.
    static void Mouse(CGprTrevan& view, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    }
    // Returns the text after "key=" in the first line that starts with it, whatever section it is
    // in; "Time Shift=0" gives "0" for the key "Time Shift". A missing file or key gives an empty
    // string. The file is read anew at each call, so it shows what has really been written.
    std::string Saved(const char* key, const std::string& name = "LINE01") const {
        std::ifstream in(home_ / (name + ".ini"));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();  // the files end lines with CR LF
            if (line.rfind(std::string(key) + "=", 0) == 0) return line.substr(std::string(key).size() + 1);
        }
        return {};
    }
    /// Drags the right-hand handle of the curve to `to`.
    void DragHandle(CGprTrevan& view, QPoint to) {
        Paint(view);
        const QPoint handle = view.Calibration().tool.drawing.rcEndMark.center();
        Mouse(view, QEvent::MouseMove, handle, Qt::NoButton);
        ASSERT_EQ(view.ViewMode(), VIEW_MODE_HYPERBOLA_HANDLE);
        Mouse(view, QEvent::MouseButtonPress, handle, Qt::LeftButton);
        Mouse(view, QEvent::MouseMove, to, Qt::LeftButton);
        Paint(view);
        Mouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    Orlo::Testing::PrivateHome home_;
    CVadro_ViewApp app_;
    // Both documents are built from app_, so it has to be declared above them; area_ stands last
    // so that the windows go before the documents.
    CVadro_ViewDoc document_{app_};
    CVadro_ViewDoc other_{app_};
    std::string panes_[3];
    QMdiArea area_;
};

TEST_F(LineViewTools, TheCurveIsAnOverlayThatMovesAndFitsWithoutRendering) {
    CGprTrevan& view = Open();
    ASSERT_TRUE(view.OnCommand(kCalibrate));
    EXPECT_EQ(view.Calibration().mode, 1);
    EXPECT_DOUBLE_EQ(view.Calibration().hyperbola.dVelocity, 0.1);
    // Taken once the tool is on; the same number at the end proves that moving and fitting the
    // curve only redraw the overlay.
    const int renders = view.RenderCount();
    const QImage before = Paint(view);
    const int draws = view.Calibration().tool.DrawCount();
    EXPECT_GT(draws, 0);
    EXPECT_NE(panes_[1].find("Vel(m/ns):0.100"), std::string::npos) << panes_[1];
    EXPECT_EQ(panes_[0].rfind("Fit hyperbola to data.", 0), 0u);

    // A click moves the apex there.
    const QRect image = view.ImageRect();
    // A fifth of the picture up and left of the centre leaves room for the curve's right-hand
    // handle to be dragged down and outwards.
    const QPoint apex = image.center() - QPoint(image.width() / 5, image.height() / 5);
    Mouse(view, QEvent::MouseButtonPress, apex, Qt::LeftButton);
    Mouse(view, QEvent::MouseButtonRelease, apex, Qt::NoButton);
    const QImage moved = Paint(view);
    EXPECT_NE(moved, before);
    EXPECT_EQ(view.Calibration().tool.drawing.ptApex.x(), apex.x());

    // A narrow drag fits a slower velocity; a drag far out is kept at the view's maximum.
    DragHandle(view, QPoint(apex.x() + 8, image.bottom() - 2));
    const double slow = view.Calibration().hyperbola.dVelocity;
    EXPECT_LT(slow, 0.1);
    EXPECT_GE(slow, 0.001);
    // One pixel down over a long way sideways is almost flat and would ask for a huge velocity, so
    // the upper limit of 0.3 m/ns takes hold.
    DragHandle(view, QPoint(image.right() + 400, apex.y() + 1));
    EXPECT_GT(view.Calibration().hyperbola.dVelocity, slow);
    EXPECT_LE(view.Calibration().hyperbola.dVelocity, 0.3);
    EXPECT_EQ(view.Calibration().tool.dragState, CCrossSectionHyperbola::kIdle);
    EXPECT_GT(view.Calibration().tool.DrawCount(), draws + 2);
    EXPECT_EQ(view.RenderCount(), renders);

    // Ended (the fit not kept), the tool takes its hint and read-out from the status bar with it, also
    // with the pointer away from the curve's handle.
    Mouse(view, QEvent::MouseMove, image.center() + QPoint(image.width() / 3, image.height() / 3),
          Qt::NoButton);
    // Guards the checks below: the hint has to be there before the tool ends, or its absence
    // afterwards would prove nothing.
    ASSERT_EQ(panes_[0].rfind("Fit hyperbola to data.", 0), 0u);
    // Has to exist before the command, which does not return until its message box is answered.
    ModalScript script({Press(QMessageBox::No)});
    view.OnCommand(kCalibrate);
    EXPECT_EQ(view.Calibration().mode, 0);
    EXPECT_EQ(panes_[0].find("Fit hyperbola"), std::string::npos) << panes_[0];
    EXPECT_EQ(panes_[1].find("Vel("), std::string::npos) << panes_[1];
}

TEST_F(LineViewTools, EndingAsksOnlyWhenTheFitDiffersAtTheThirdDecimal) {
    CGprTrevan& view = Open();
    // Both velocities are compared as shown, with three decimals: 0.10049 reads 0.100, the same as
    // the current 0.1, and no question comes; 0.101 reads 0.101 and does ask.
    const struct {
        const char* name;
        double fitted;
        bool asks;
    } cases[] = {
        {"unmoved", 0.1, false},
        {"just under 0.1005", 0.10049, false},
        {"differs at the third decimal", 0.101, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.OnCommand(kCalibrate);
        // Writes the fitted value straight into the curve, which gives exact numbers that a mouse
        // drag on whole pixels could not.
        view.Calibration().hyperbola.dVelocity = c.fitted;
        ModalScript script({Press(QMessageBox::No)});
        view.OnCommand(kCalibrate);
        EXPECT_EQ(script.asked.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(view.Calibration().mode, 0);
        if (c.asks) {
            EXPECT_NE(script.asked.at(0).find("Current velocity:\t0.100 m/ns\nNew velocity:\t0.101 m/ns"),
                      std::string::npos);
            EXPECT_DOUBLE_EQ(view.Calibration().hyperbola.dVelocity, 0.1);  // No resets the curve
        }
        // The setting stays at 0.1 in the three cases, so each starts from the same velocity
        // although they share one view.
        EXPECT_DOUBLE_EQ(view.Settings().settings.currentVelocity.Meters(), 0.1);
    }
}

TEST_F(LineViewTools, CancelKeepsCalibratingAndYesWritesTheVelocityWithThreeDecimals) {
    CGprTrevan& view = Open();
    view.OnCommand(kCalibrate);
    view.Calibration().hyperbola.dVelocity = 0.08764;
    {
        ModalScript script({Press(QMessageBox::Cancel)});
        view.OnCommand(kCalibrate);
        EXPECT_EQ(script.asked.size(), 1u);
    }
    EXPECT_EQ(view.Calibration().mode, 1);
    // Cancel leaves the fit at full precision; rounding to three decimals happens only when it is
    // accepted, where 0.08764 becomes 0.088.
    EXPECT_DOUBLE_EQ(view.Calibration().hyperbola.dVelocity, 0.08764);
    {
        ModalScript script({Press(QMessageBox::Yes)});
        view.OnCommand(kCalibrate);
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_EQ(view.Calibration().mode, 0);
    EXPECT_DOUBLE_EQ(view.Settings().settings.currentVelocity.Meters(), 0.088);
    // Only the first five characters are compared, so whatever the file has after the number does
    // not matter here.
    EXPECT_EQ(Saved("Current_Velocity").substr(0, 5), "0.088");
}

TEST_F(LineViewTools, TheCommandIsDisabledWithTopography) {
    CGprTrevan& view = Open();
    Orlo::Ui::SCommandState state;
    ASSERT_TRUE(view.OnUpdateCommand(kCalibrate, state));
    EXPECT_TRUE(state.enabled);
    EXPECT_FALSE(state.checked);
    view.OnCommand(kCalibrate);
    view.OnUpdateCommand(kCalibrate, state);
    EXPECT_TRUE(state.checked);
    view.Settings().processing.applyTopo = true;
    // A fresh state, so that the result cannot be left over from the calls above, which had
    // enabled the command.
    Orlo::Ui::SCommandState topo;
    view.OnUpdateCommand(kCalibrate, topo);
    EXPECT_FALSE(topo.enabled);
}

TEST_F(LineViewTools, TimeZeroShiftsByTheResponsesOffsetForOneOrAllLines) {
    // 500 MHz sampled at 0.4 ns: the unit is 7.5 samples.
    CGprTrevan& view = Open("LINE01", 500, 40);
    CGprTrevan& other = Open("LINE02", 100, 100);
    // 40 ns over 100 samples is 0.4 ns a sample, and 7.5 of them last 3 ns, or one and a half
    // periods of 2 ns at 500 MHz.
    EXPECT_DOUBLE_EQ(view.Commands().TimeShift().TimeShiftUnit(), 7.5);
    const struct {
        const char* name;
        int response;
        bool all;
        // The shifts are fractions of the unit: 0.21 * 7.5 = 1.575 and 0.349 * 7.5 = 2.6175. With
        // "all lines" the other line gets the same number of samples, although its own frequency
        // and sampling differ. The first case leaves it at 0, and the last brings both back to 0.
        double samples, otherSamples;
    } cases[] = {
        {"top of the brightest band, this line", 1, false, 1.575, 0},
        {"middle of the brightest band, all lines", 2, true, 2.6175, 2.6175},
        {"first break, all lines", 0, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Orlo::CScopedModalAnswer answer([&](QDialog& dialog) {
            // The cast to a reference throws if another dialog opens, so the test cannot go on
            // with the wrong one.
            auto& shift = dynamic_cast<CTimeShiftSettingDlg&>(dialog);
            shift.ResponseButton(c.response)->click();
            shift.ApplyToAllBox()->setChecked(c.all);
            shift.accept();
        });
        ASSERT_TRUE(view.OnCommand(33136));
        EXPECT_NEAR(view.Settings().settings.timeShift, c.samples, 1e-9);
        EXPECT_NEAR(other.Settings().settings.timeShift, c.otherSamples, 1e-9);
        EXPECT_NEAR(Orlo::NumberText::ToDouble(Saved("Time Shift")), c.samples, 1e-6);
    }
    // The value in force again renders nothing.
    const int renders = view.RenderCount();
    // The last case left the shift at 0, so this is a difference of a ten-thousandth of a sample,
    // which still counts as no change.
    view.Commands().TimeShift().SetTimeShift(0.0001);
    EXPECT_EQ(view.RenderCount(), renders);
}

TEST_F(LineViewTools, TheTimeShiftIsDisabledWithoutAFrequency) {
    CGprTrevan& view = Open("LINE01", 0, 40);
    // Without a frequency there is no period to build the unit from; it is plain zero, and the
    // three commands are switched off by it.
    EXPECT_EQ(view.Commands().TimeShift().TimeShiftUnit(), 0);
    for (const int id : {33134, 33135, 33136}) {
        Orlo::Ui::SCommandState state;
        ASSERT_TRUE(view.OnUpdateCommand(id, state));
        EXPECT_FALSE(state.enabled) << id;
    }
    // An empty script expects no box. The command is sent although it is disabled, to show that it
    // stops by itself and does not rely on the menu.
    ModalScript none;
    view.OnCommand(33136);
    EXPECT_TRUE(none.asked.empty());
    EXPECT_EQ(none.unexpected, 0);
}

TEST_F(LineViewTools, GainStepsKeepWithinTheLevelsAndRowsBecomeLevels) {
    CGprTrevan& view = Open();
    SProcessingSection& p = view.Settings().processing;
    ASSERT_EQ(p.processEntry, "SECCGN");
    const int count = GetGainParamCount(nullptr, p);
    // The table below needs level 2 to have a neighbour on both sides; with three levels it would
    // be the last one and could not be increased.
    ASSERT_GT(count, 3);
    const struct {
        int level;
        bool decrease, increase;
    } cases[] = {{0, false, false}, {1, false, true}, {2, true, true}, {count - 1, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        SetGainEntryMode(p, c.level);
        Orlo::Ui::SCommandState down, up;
        ASSERT_TRUE(view.OnUpdateCommand(32851, down));
        ASSERT_TRUE(view.OnUpdateCommand(32831, up));
        EXPECT_EQ(down.enabled, c.decrease);
        EXPECT_EQ(up.enabled, c.increase);
    }
    // A step renders anew, writes the level and marks the list for refilling at the new row.
    SetGainEntryMode(p, 2);
    const int renders = view.RenderCount();
    view.OnCommand(32831);
    EXPECT_EQ(GetProcessEntryMode(nullptr, p), 3);
    EXPECT_EQ(view.RenderCount(), renders + 1);
    EXPECT_EQ(Saved("SECCGNLevel"), "3");
    // A negative state is the mark that the list has to be filled again.
    EXPECT_LT(view.Commands().Gain().GainListState(), 0);
    EXPECT_FALSE(view.Commands().Gain().GainRows().empty());
    // For SECCGN row 0 is the automatic level, past the stored ones.
    view.Commands().Gain().OnGainRow(0);
    EXPECT_EQ(GetProcessEntryMode(nullptr, p), count + 1);
    view.Commands().Gain().OnGainRow(2);
    EXPECT_EQ(GetProcessEntryMode(nullptr, p), 2);
}

TEST_F(LineViewTools, BackgroundSubtractionWithoutAWindowTakesTheWholeLine) {
    CGprTrevan& view = Open();  // 101 traces 0.1 m apart
    SProcessingSection& p = view.Settings().processing;
    // A width of "0" stands for no window, which makes the command work out one of its own.
    for (SProcessEntry& entry : p.entries)
        if (entry.code == "BGSUB@") entry.params = {"0"};
    p.backgroundSubtraction = false;
    const int renders = view.RenderCount();
    view.OnCommand(33129);
    EXPECT_TRUE(p.backgroundSubtraction);
    // 101 traces have 100 gaps of 0.1 m, so the line is 10 m long; the window is that length and a
    // millionth more.
    EXPECT_EQ(GetProcessEntryParam(p, "BGSUB@", 0), "10.000001");
    EXPECT_EQ(Saved("BGSUB@0"), "10.000001");
    EXPECT_EQ(view.RenderCount(), renders + 1);
    Orlo::Ui::SCommandState state;
    view.OnUpdateCommand(33129, state);
    EXPECT_TRUE(state.checked);
    // The same command switches it off again and puts the width in the file back to 0, so the
    // whole-line window does not stay behind as if it had been chosen.
    view.OnCommand(33129);
    EXPECT_FALSE(p.backgroundSubtraction);
    EXPECT_EQ(Saved("BGSUB@0"), "0");
}

TEST_F(LineViewTools, TheSettingsDialogIsHandedBackAndTakenAway) {
    CGprTrevan& view = Open();
    ASSERT_TRUE(view.OnCommand(32799));
    CEditSetup* dialog = view.Setup().Dialog();
    ASSERT_NE(dialog, nullptr);
    // While it is open the gain, the background switch and calibration wait for it.
    for (const int id : {32831, 32851, 33129, 32825, 33105}) {
        Orlo::Ui::SCommandState state;
        view.OnUpdateCommand(id, state);
        EXPECT_FALSE(state.enabled) << id;
    }
    // Cancel without a change: the dialog goes, nothing is rendered.
    int renders = view.RenderCount();
    dialog->OnBnClickedCancel();
    // Posted events are delivered before looking, so that work queued by the closing dialog is
    // done.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(view.Setup().Dialog(), nullptr);
    EXPECT_EQ(view.RenderCount(), renders);

    // OK: the settings are written to the line's file and the view renders anew.
    ASSERT_TRUE(view.OnCommand(33105));
    ASSERT_NE(view.Setup().Dialog(), nullptr);
    // The dialog edits a working copy; the view's own settings take the value over on OK, and the
    // one extra render below belongs to that.
    view.Setup().Dialog()->Working().settings.sensitivity = 42;
    renders = view.RenderCount();
    view.Setup().Dialog()->OnBnClickedOk();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(view.Setup().Dialog(), nullptr);
    EXPECT_EQ(view.Settings().settings.sensitivity, 42);
    EXPECT_EQ(Saved("Sensitivity").substr(0, 2), "42");
    EXPECT_EQ(view.RenderCount(), renders + 1);
    EXPECT_TRUE(view.Zoomed());
}

TEST(Lineset, TheOtherLinesOfTheSameCollectionAreTaken) {
    const fs::path root = "/p";
    // The collection is whatever stands before the last backslash, and it has to match as a whole:
    // "Site A\Coll" is not "Coll". The line itself is left out, and a label without a backslash
    // has no collection and so no companions.
    const std::vector<std::string> labels = {"Coll\\LINE01", "Coll\\LINE02", "Other\\LINE02", "LINE07",
                                             "Site A\\Coll\\LINE09"};
    EXPECT_EQ(LinesetSettingsFiles(root / "Coll" / "LINE01" / "LINE01.ini", labels),
              (std::vector<fs::path>{root / "Coll" / "LINE02" / "LINE02.ini"}));
    EXPECT_TRUE(LinesetSettingsFiles(root / "LINE07.ini", labels).empty());
}

TEST_F(LineViewTools, TheSettingsDialogGraphsTheTraceUnderTheMouse) {
    CGprTrevan& view = Open();
    // Opens the dialog straight on its processing page; the cast below fails the test if another
    // page comes up.
    view.Setup().Show(2, 0);
    ASSERT_NE(view.Setup().Dialog(), nullptr);
    auto* page = dynamic_cast<CSetupProcessing*>(view.Setup().Dialog()->Page());
    ASSERT_NE(page, nullptr);
    CSetupProcessingGraph* graph = page->Graph();
    Paint(view);
    const QRect r = view.ImageRect();
    // The left and right edges of a 101-trace line are its first and last traces.
    Mouse(view, QEvent::MouseMove, QPoint(r.right(), r.center().y()), Qt::NoButton);
    EXPECT_EQ(graph->Trace(), 100);
    Mouse(view, QEvent::MouseMove, QPoint(r.left(), r.center().y()), Qt::NoButton);
    EXPECT_EQ(graph->Trace(), 0);
    // Off the picture the graph keeps its trace.
    Mouse(view, QEvent::MouseMove, QPoint(r.right() + 5, r.center().y()), Qt::NoButton);
    EXPECT_EQ(graph->Trace(), 0);
}

TEST_F(LineViewTools, ApplyToTheLinesetWritesOnlyTheOtherLinesFile) {
    CGprTrevan& view = Open();
    for (const char* line : {"LINE01", "LINE02"}) {
        fs::create_directories(home_ / "Coll" / line);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the settings are saved over it.
        std::ofstream(home_ / "Coll" / line / (std::string(line) + ".ini"))
            << "[General]\r\nSensitivity=10\r\n";
    }
    const fs::path own = home_ / "Coll" / "LINE01" / "LINE01.ini";
    CViewParam params = view.Settings();
    params.settings.sensitivity = 42;
    SViewFileContext context;
    context.ini = &app_.Ini();
    context.programIni = app_.GetIniPath();
    context.dataFolder = Orlo::Testing::SourceDir() / "apps" / "project_manager" / "data";
    // The list of labels includes the line's own. Its file has to keep the old 10, because this
    // call serves the other lines; LINE01 is compared to prove that it was passed over.
    SaveViewSettingsForLines(own, params, {"Coll\\LINE01", "Coll\\LINE02"}, context);
    auto sensitivity = [](const fs::path& file) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("Sensitivity=", 0) == 0) return line.substr(12, 2);
        return std::string();
    };
    EXPECT_EQ(sensitivity(home_ / "Coll" / "LINE02" / "LINE02.ini"), "42");
    EXPECT_EQ(sensitivity(own), "10");
}

/// The rows of the project's file table, through a connection of their own (as another program sees them).
std::vector<std::string> FileRows(const fs::path& database) {
    Orlo::DB::CDatabase db(database, Orlo::DB::DB_OPEN_READONLY);
    std::vector<std::string> rows;
    Orlo::DB::StmtPtr stmt = db.Prepare("SELECT pathname, owner_type FROM file ORDER BY file_id");
    while (db.Step(stmt) == Orlo::DB::DB_ROW) {
        const char* name = nullptr;
        int32_t type = -1;
        db.GetColumn(stmt, &name, "pathname");
        db.GetColumn(stmt, &type, "owner_type");
        rows.push_back(std::string(name ? name : "") + "|" + std::to_string(type));
    }
    // The statement is released before its database is closed.
    stmt.reset();
    db.Close();
    return rows;
}

TEST(SaveView, TypedNamesKeepOnlyTheirLastPart) {
    // Both kinds of slash separate parts. A name with nothing usable left, such as "..", falls
    // back to "View", and ".png" is added rather than exchanged, so "shot.jpg" becomes
    // "shot.jpg.png".
    const struct {
        const char* typed;
        const char* file;
    } cases[] = {
        {"LINE01", "LINE01.png"}, {"../x", "x.png"},  {"a/b", "b.png"},
        {"a\\b", "b.png"},        {"..", "View.png"}, {"shot.jpg", "shot.jpg.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(SaveViewFileName(c.typed), c.file) << c.typed;
}

TEST(SaveView, TwiceUnderOneNameGivesARenamedSecondFileAndTwoRowsInTheOpenDatabase) {
    const Orlo::Testing::PrivateHome home;
    const fs::path root = home / "project";
    fs::create_directories(root / "sub");
    std::ostringstream log;
    Orlo::DB::CInterpDatabase db(root / "interp.sdb", home / "defaults.sqlite",
                                 Orlo::DB::DB_OPEN_READ | Orlo::DB::DB_OPEN_WRITE | Orlo::DB::DB_OPEN_CREATE,
                                 log);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // Only "View" is left of the typed path, so the file lands in sub; the last check on root
    // makes sure that ".." did not lead out of it.
    const SSaveViewResult first = SaveViewImage(picture, "../View", root / "sub", &db);
    ASSERT_EQ(first.status, SSaveViewResult::Saved) << first.message;
    EXPECT_EQ(first.stored, root / "sub" / "View.png");
    // A different path with the same last part, so it collides with the first file. It is stored
    // under another name instead of overwriting it, and the caller learns the new name from the
    // message.
    const SSaveViewResult second = SaveViewImage(picture, "a/View", root / "sub", &db);
    ASSERT_EQ(second.status, SSaveViewResult::Renamed) << second.message;
    EXPECT_NE(second.stored, first.stored);
    EXPECT_EQ(second.stored.parent_path(), root / "sub");
    EXPECT_EQ(second.message, "File name has been changed to \"" + second.stored.stem().string() +
                                  "\" because of naming conflict.");
    // Reading both back as PNG shows that the second save left the first file whole and that both
    // hold the full 40 by 30 picture.
    for (const fs::path& file : {first.stored, second.stored})
        EXPECT_EQ(QImage(QString::fromStdString(file.string()), "PNG").size(), picture.size());
    EXPECT_EQ(FileRows(root / "interp.sdb"),
              (std::vector<std::string>{"View.png|0", second.stored.filename().string() + "|0"}));
    EXPECT_FALSE(fs::exists(root / "View.png"));

    // Nothing to save into is told, and writes nothing.
    EXPECT_EQ(SaveViewImage(picture, "x", root / "missing", &db).status, SSaveViewResult::Failed);
    // Here the folder exists and only the database is missing; no picture may stay behind without
    // its row.
    EXPECT_EQ(SaveViewImage(picture, "x", root / "sub", nullptr).status, SSaveViewResult::Failed);
    EXPECT_FALSE(fs::exists(root / "sub" / "x.png"));
}

TEST_F(LineViewTools, SaveViewOffersTheLinesNameAndCancelWritesNothing) {
    CGprTrevan& view = Open();
    QString offered;
    {
        // Reads the suggested name, then rejects. The block ends this answer before the next one
        // is installed.
        Orlo::CScopedModalAnswer answer([&](QDialog& dialog) {
            if (auto* field = dialog.findChild<QLineEdit*>()) offered = field->text();
            dialog.reject();
        });
        ASSERT_TRUE(view.OnCommand(33141));
    }
    EXPECT_EQ(offered, "LINE01");
    // Without an open project the failure is told rather than passed over.
    int boxes = 0;
    // One callback serves both dialogs of the second run: it accepts the name dialog, and counts
    // the message box that reports the failure.
    Orlo::CScopedModalAnswer answer([&](QDialog& dialog) {
        if (qobject_cast<QMessageBox*>(&dialog))
            ++boxes;
        else
            dialog.accept();
    });
    view.OnCommand(33141);
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(fs::exists(home_ / "LINE01.png"));
}

}  // namespace
}  // namespace Trevan
