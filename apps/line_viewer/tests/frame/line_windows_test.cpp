// The line windows in the main window as a user meets them: edits that a closed window leaves to the
// project, placements kept between runs, the Window menu and its keys, the commands that rest while
// the settings dialog is open, and every command of the menus and toolbars within reach.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/line_viewer/app/app_commands.h"
#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/core/prj_list.h"
#include "apps/line_viewer/dialogs/edit_interp.h"
#include "apps/line_viewer/frame/frame_menus.h"
#include "apps/line_viewer/frame/main_frame.h"
#include "apps/line_viewer/interp/interp_commands.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/tests/lineset_project.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/line_viewer/views/view_window.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "platform/ipc/message_channel.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/ui/modal_script.h"
#include "testing/ui/toolbar_pictures.h"
#include "utils/files/orlo_file.h"

namespace Trevan {
namespace {

namespace fs = std::filesystem;
using Orlo::Ipc::ChannelMessage;
using Orlo::Testing::ModalScript;
using Orlo::Testing::Press;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::WriteFileBytes;

/// The observations of the interpretation `name` in a database file, read by a connection of its own.
int ObservationRows(const fs::path& file, const std::string& name) {
    Orlo::DB::CDatabase db(file, Orlo::DB::DB_OPEN_READONLY);
    auto stmt = db.Prepare(
        "SELECT COUNT(*) AS n FROM observation o JOIN interpretation i ON o.interpretation_id = "
        "i.interpretation_id WHERE i.name = ?1;");
    db.Bind(stmt, 1, name);
    db.Step(stmt);
    int32_t n = -1;
    db.GetColumn(stmt, &n, "n");
    stmt.reset();
    db.Close();
    return n;
}

class LineWindows : public Orlo::Testing::ApplicationTest {
protected:
    fs::path Project(const std::vector<std::string>& lines, const std::string& folder = "linesets/set1") {
        return Testing::WriteLinesetProject(home_.path(), lines, folder);
    }
    QStringList Options(const fs::path& work, const std::vector<std::string>& lines,
                        const std::string& folder = "linesets/set1") const {
        return Testing::LinesetArguments(home_.path(), work, lines, folder);
    }
    static bool Enabled(CMainFrame& frame, int id) { return frame.Commands().State(id).enabled; }
    /// The active line's view, laid out.
    static CGprTrevan& ActiveView(CMainFrame& frame) {
        CGprTrevan* view = frame.ActiveLineView();
        EXPECT_NE(view, nullptr);
        // The first paint asks for the picture, the second shows it with the interpretations over it.
        view->viewport()->grab();
        QCoreApplication::sendPostedEvents();
        view->viewport()->grab();
        return *view;
    }
    /// Makes an interpretation of `kind` through the active line's selector; it becomes the one edited.
    static void NewInterpretation(CMainFrame& frame, const char* name, const char* kind) {
        Orlo::CScopedModalAnswer answer{[name, kind](QDialog& dialog) {
            auto* edit = dynamic_cast<CEditInterp*>(&dialog);
            ASSERT_NE(edit, nullptr);
            edit->NameEdit()->setText(name);
            edit->ToolCombo()->setCurrentIndex(edit->ToolCombo()->findText(kind, Qt::MatchContains));
            dialog.accept();
        }};
        // Picked from the main window's selector as a user picks it: the row becomes the current one.
        QComboBox& selector = *frame.Combo(kIdComboInterpretation);
        selector.setCurrentIndex(1);
        emit selector.activated(1);
    }
    /// A left click of the mouse on the view at `x`, `y` hundredths of its data area.
    static void Click(CGprTrevan& view, int x, int y) {
        const QRect area = view.ImageRect();
        const QPoint at = area.topLeft() + QPoint(area.width() * x / 100, area.height() * y / 100);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), view.viewport()->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &move);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    /// Sends one request on the frame's channel and waits for its answer.
    static ChannelMessage Ask(const CMainFrame& frame, const char* request) {
        auto connection = Orlo::Ipc::CChannelConnection::Connect(frame.ChannelPath());
        EXPECT_NE(connection, nullptr);
        if (!connection) return {};
        std::optional<ChannelMessage> answer;
        connection->OnMessage([&](const ChannelMessage& m) { answer = m; });
        EXPECT_TRUE(connection->Send({request, 4242, 0, 0, {}}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 20000));
        return answer.value_or(ChannelMessage{});
    }

    Orlo::Testing::PrivateHome home_;
};

TEST_F(LineWindows, AnEditLeftByAClosedWindowIsWrittenBeforeTheSaveRequestIsAnsweredDone) {
    // A project of the current layout: the database the viewer makes finds the lines' files.
    const fs::path work = Project({"A", "B"}, Testing::kCurrentLayout);
    for (const bool writeFails : {false, true}) {
        SCOPED_TRACE(writeFails ? "the write fails" : "the write succeeds");
        fs::remove(work / "interp.sdb");
        ModalScript script({Press(QMessageBox::Ok)});
        CVadro_ViewApp app;
        CMainFrame frame(app, "trevan_under_test");
        frame.show();
        ASSERT_TRUE(app.InitInstance(Options(work, {"A", "B"}, Testing::kCurrentLayout)));
        ASSERT_EQ(frame.ChildFrames().size(), 2u);
        NewInterpretation(frame, "fresh", "Point");
        // Saved as it stands: the project has nothing pending.
        ASSERT_TRUE(frame.Commands().Execute(kIdApplyProjectChanges));
        ASSERT_FALSE(app.ProjectList().modified);

        // Two points placed with the mouse, and the line's window closed.
        CGprTrevan& view = ActiveView(frame);
        ASSERT_EQ(view.ViewMode(), VIEW_MODE_INTERPRETATION);
        Click(view, 30, 40);
        Click(view, 60, 50);
        ASSERT_TRUE(view.HasUnsavedChanges());
        frame.MdiArea()->activeSubWindow()->close();
        QCoreApplication::processEvents();
        ASSERT_EQ(frame.ChildFrames().size(), 1u);
        EXPECT_TRUE(app.ProjectList().modified) << "the closed window leaves its edits to the project";
        EXPECT_EQ(ObservationRows(work / "interp.sdb", "fresh"), 0);

        if (writeFails) {
            // The settings table goes behind the program's back: its write fails.
            Orlo::DB::CDatabase other(work / "interp.sdb", Orlo::DB::DB_OPEN_READ);
            other.Exec("DROP TABLE settings;");
            other.Close();
        }
        const ChannelMessage answer = Ask(frame, Orlo::Ipc::kParentSaving);
        EXPECT_EQ(answer.msg, Orlo::Ipc::kSaveResponse);
        EXPECT_EQ(answer.lparam, writeFails ? 0 : 1);
        if (!writeFails) {
            EXPECT_EQ(ObservationRows(work / "interp.sdb", "fresh"), 2);
        }
        EXPECT_EQ(script.asked.size(), writeFails ? 1u : 0u);
    }
}

// Window > New opens a second window on the active line: its own zoom and scroll over the same document,
// so a point placed in one and a gain step made in one show in the other; a window closed alone leaves
// the line open, and closing the line closes every window on it.
TEST_F(LineWindows, WindowNewShowsTheSameLineInASecondWindowThatClosesWithTheLine) {
    const fs::path work = Project({"A"}, Testing::kCurrentLayout);
    ModalScript script;
    CVadro_ViewApp app;
    CMainFrame frame(app, "trevan_under_test");
    frame.show();
    ASSERT_TRUE(app.InitInstance(Options(work, {"A"}, Testing::kCurrentLayout)));
    NewInterpretation(frame, "fresh", "Point");
    CGprTrevan& first = ActiveView(frame);
    frame.Commands().UpdateAll();
    ASSERT_TRUE(Enabled(frame, kIdWindowNew));
    ASSERT_TRUE(frame.Commands().Execute(kIdWindowNew));
    ASSERT_EQ(frame.ChildFrames().size(), 2u);
    CGprTrevan& second = ActiveView(frame);
    ASSERT_NE(&second, &first);
    EXPECT_EQ(&second.Document(), &first.Document());
    EXPECT_EQ(app.GetAllDocuments().size(), 1u);

    const auto shown = [](CGprTrevan& view) {
        view.viewport()->grab();
        QCoreApplication::sendPostedEvents();
        return view.viewport()->grab().toImage();
    };

    // A point placed in the first window is drawn in the second.
    const QImage beforePoint = shown(second);
    frame.MdiArea()->setActiveSubWindow(frame.ChildFrames().front());
    ASSERT_EQ(first.ViewMode(), VIEW_MODE_INTERPRETATION);
    Click(first, 30, 40);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.HasUnsavedChanges());
    const QImage withPoint = shown(second);
    EXPECT_NE(withPoint, beforePoint);

    // Each window zooms and scrolls by itself.
    second.OnCommand(ID_ZOOM_IN);
    EXPECT_NE(second.GetViewWindow().position.x, first.GetViewWindow().position.x);
    EXPECT_NE(shown(second), withPoint);

    // A gain step made in one window renders the other anew with it, and its picture is composed again.
    const int renders = second.RenderCount();
    const int composes = second.ComposeCount();
    const int sensitivity = first.Settings().settings.sensitivity;
    first.Commands().Gain().StepSensitivity(sensitivity < 50, true, false);
    EXPECT_NE(second.Settings().settings.sensitivity, sensitivity);
    EXPECT_GT(second.RenderCount(), renders);
    shown(second);
    EXPECT_EQ(second.ComposeCount(), composes + 1);

    // One window closed alone leaves the line in the other; Window > New again, then the line closes.
    frame.ChildFrames().back()->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(frame.ChildFrames().size(), 1u);
    EXPECT_EQ(app.GetAllDocuments().size(), 1u);
    frame.MdiArea()->setActiveSubWindow(frame.ChildFrames().front());
    ASSERT_TRUE(frame.Commands().Execute(kIdWindowNew));
    ASSERT_EQ(frame.ChildFrames().size(), 2u);
    ASSERT_TRUE(frame.Commands().Execute(kIdWindowCloseCurrent));
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.ChildFrames().empty());
    EXPECT_TRUE(app.GetAllDocuments().empty());
}

// The project manager packs the database as soon as every viewer has answered its save request "done":
// the answer waits for a write even when no window is marked and the changed flag is clear, for a change
// that only the database's own caches hold.
TEST_F(LineWindows, TheSaveRequestWritesWhatOnlyTheDatabaseHoldsBeforeAnsweringDone) {
    const fs::path work = Project({"A"}, Testing::kCurrentLayout);
    ModalScript script;
    CVadro_ViewApp app;
    CMainFrame frame(app, "trevan_under_test");
    frame.show();
    ASSERT_TRUE(app.InitInstance(Options(work, {"A"}, Testing::kCurrentLayout)));
    NewInterpretation(frame, "fresh", "Point");
    ASSERT_TRUE(frame.Commands().Execute(kIdApplyProjectChanges));
    CGprTrevan& view = ActiveView(frame);
    Click(view, 30, 40);
    Click(view, 60, 50);
    ASSERT_EQ(ObservationRows(work / "interp.sdb", "fresh"), 0);
    // Every mark cleared as a save clears them, the points left in the database's caches alone.
    view.OnUpdate(nullptr, HINT_MARK_SAVED, nullptr);
    app.ProjectList().modified = false;
    app.GetInterpDatabase()->CleanAll();
    ASSERT_FALSE(view.HasUnsavedChanges());

    const ChannelMessage answer = Ask(frame, Orlo::Ipc::kParentSaving);
    EXPECT_EQ(answer.msg, Orlo::Ipc::kSaveResponse);
    EXPECT_EQ(answer.lparam, 1);
    EXPECT_EQ(ObservationRows(work / "interp.sdb", "fresh"), 2);
    EXPECT_TRUE(script.asked.empty());
}

TEST_F(LineWindows, TheMainAndTheLineWindowComeBackWhereTheyWereAndOntoAScreen) {
    const fs::path work = Project({"A"});
    const QRect mainPlace(60, 50, 700, 500);
    const QRect linePlace(30, 20, 320, 240);
    {
        ModalScript script;
        CVadro_ViewApp app;
        CMainFrame frame(app);
        frame.show();
        ASSERT_TRUE(app.InitInstance(Options(work, {"A"})));
        frame.RestorePlacement();
        frame.setGeometry(mainPlace);
        ASSERT_EQ(frame.ChildFrames().size(), 1u);
        frame.ChildFrames()[0]->setGeometry(linePlace);
        frame.close();
        ASSERT_FALSE(frame.isVisible());
    }
    const auto restart = [&](QRect& main, QRect& line, QRect& area) {
        ModalScript script;
        CVadro_ViewApp app;
        CMainFrame frame(app);
        // As the program starts: a first size, the lines, then the place of the last run.
        frame.resize(mainPlace.size());
        frame.show();
        ASSERT_TRUE(app.InitInstance(Options(work, {"A"})));
        frame.RestorePlacement();
        ASSERT_EQ(frame.ChildFrames().size(), 1u);
        main = frame.geometry();
        line = frame.ChildFrames()[0]->geometry();
        area = frame.MdiArea()->viewport()->rect();
        frame.close();
    };
    QRect main;
    QRect line;
    QRect area;
    restart(main, line, area);
    EXPECT_EQ(main, mainPlace);
    EXPECT_EQ(line, linePlace);

    // Places far off every screen and off the area come back onto them.
    Orlo::INIAccess ini;
    ini.Initialize((home_ / "config" / "Halvex" / "VQ_Trevan.ini").string(), false);
    ini.WriteIni("General", "Window Position", "-9000,-9000,-8300,-8500,0,1");
    ini.Initialize((work / "linesets" / "set1" / "A.ini").string(), false);
    ini.WriteIni("General", "Window Position", "5000,4000,5320,4240,0,1");
    restart(main, line, area);
    bool onScreen = false;
    for (const QScreen* screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().contains(main.topLeft());
    EXPECT_TRUE(onScreen) << main.x() << "," << main.y();
    EXPECT_EQ(main.size(),
              QSize(700, 500).boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size()));
    EXPECT_TRUE(area.contains(line)) << line.x() << "," << line.y();
}

TEST_F(LineWindows, TheWindowMenuListsTheLinesAndTheKeysAndTilingGoBetweenThem) {
    const fs::path work = Project({"A", "B", "C"});
    ModalScript script;
    CVadro_ViewApp app;
    CMainFrame frame(app);
    frame.resize(900, 700);
    frame.show();
    ASSERT_TRUE(app.InitInstance(Options(work, {"A", "B", "C"})));
    ASSERT_EQ(frame.ChildFrames().size(), 3u);
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    // The menu ends with one item per line, the active one checked; choosing one brings it forward.
    QMenu* windows = nullptr;
    for (QMenu* menu : frame.Menus(true))
        if (menu->title() == "&Window") windows = menu;
    ASSERT_NE(windows, nullptr);
    emit windows->aboutToShow();
    std::vector<std::string> listed;
    QAction* second = nullptr;
    for (QAction* action : windows->actions())
        if (action->isCheckable()) {
            listed.push_back(action->text().toStdString() + (action->isChecked() ? " [x]" : ""));
            if (listed.size() == 2) second = action;
        }
    const CChildFrame* active = qobject_cast<CChildFrame*>(frame.MdiArea()->activeSubWindow());
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(listed.size(), 3u);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const CChildFrame* child = frame.ChildFrames()[i];
        const std::string caption = child->Document()->GetCaption();
        EXPECT_EQ(listed[i], "&" + std::to_string(i + 1) + " " + caption + (child == active ? " [x]" : ""));
    }
    ASSERT_NE(second, nullptr);
    // Chosen as a user does, in the open menu: the keys (F8 among them) then go to that line's view,
    // without a click into it first.
    frame.ChildFrames()[0]->widget()->setFocus();
    windows->popup(frame.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows));
    // Opening the menu listed the lines again.
    second = nullptr;
    int items = 0;
    for (QAction* action : windows->actions())
        if (action->isCheckable() && ++items == 2) second = action;
    ASSERT_NE(second, nullptr);
    windows->setActiveAction(second);
    QTest::keyClick(windows, Qt::Key_Return);
    EXPECT_EQ(frame.MdiArea()->activeSubWindow(), frame.ChildFrames()[1]);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), frame.ActiveLineView());

    // Ctrl+Tab goes to the next line window, Ctrl+Shift+Tab back.
    QWidget* focus = frame.ActiveLineView();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
    const QMdiSubWindow* next = frame.MdiArea()->activeSubWindow();
    EXPECT_NE(next, frame.ChildFrames()[1]);
    QTest::keyClick(frame.ActiveLineView(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(frame.MdiArea()->activeSubWindow(), frame.ChildFrames()[1]);

    // Side by side, each as tall as the area; one above the other, each as wide.
    const QRect area = frame.MdiArea()->viewport()->rect();
    ASSERT_TRUE(frame.Commands().Execute(kIdWindowTileVert));
    for (const CChildFrame* child : frame.ChildFrames()) {
        EXPECT_EQ(child->height(), area.height());
        EXPECT_LE(child->width(), area.width() / 3 + 1);
    }
    ASSERT_TRUE(frame.Commands().Execute(kIdWindowTileHorz));
    for (const CChildFrame* child : frame.ChildFrames()) {
        EXPECT_EQ(child->width(), area.width());
        EXPECT_LE(child->height(), area.height() / 3 + 1);
    }
    // Minimised windows line up along the bottom.
    for (CChildFrame* child : frame.ChildFrames()) child->showMinimized();
    ASSERT_TRUE(frame.Commands().Execute(kIdWindowArrange));
    for (const CChildFrame* child : frame.ChildFrames())
        EXPECT_EQ(child->geometry().bottom(), area.bottom()) << child->Document()->GetCaption();
    EXPECT_TRUE(script.asked.empty());
}

TEST_F(LineWindows, WhileTheSettingsDialogIsOpenTheStepsFontAndUnitsRestAndComeBackWhenItCloses) {
    const fs::path work = Project({"A"});
    ModalScript script;
    CVadro_ViewApp app;
    CMainFrame frame(app);
    frame.show();
    ASSERT_TRUE(app.InitInstance(Options(work, {"A"})));
    CGprTrevan& view = ActiveView(frame);
    NewInterpretation(frame, "fresh", "Polyline");
    view.Settings().settings.sensitivity = 50;
    view.Settings().settings.contrast = 50;
    frame.Commands().UpdateAll();
    const std::vector<int> resting = {32792, 32793, 32794, 32795, 32813, 1029, 1030, 32784};
    for (const int id : resting) EXPECT_TRUE(Enabled(frame, id)) << id;
    ASSERT_TRUE(Enabled(frame, 33102));
    ASSERT_TRUE(frame.Combo(kIdComboGain)->isEnabled());

    // "Gain/Filter Settings..." and "Color Palette Settings..." open the dialog on their pages.
    ASSERT_TRUE(frame.Commands().Execute(32984));
    ASSERT_NE(view.Setup().Dialog(), nullptr);
    EXPECT_EQ(view.Setup().Dialog()->CurrentTab(), CEditSetup::kTabProcessing);
    ASSERT_TRUE(frame.Commands().Execute(33106));
    EXPECT_EQ(view.Setup().Dialog()->CurrentTab(), CEditSetup::kTabPalette);
    for (const int id : resting) EXPECT_FALSE(Enabled(frame, id)) << id;
    EXPECT_FALSE(Enabled(frame, 33102));
    EXPECT_FALSE(frame.Combo(kIdComboGain)->isEnabled());
    // A key changes nothing behind the dialog.
    frame.activateWindow();
    QTest::keyClick(&view, Qt::Key_BracketRight);
    EXPECT_EQ(view.Settings().settings.sensitivity, 50);

    // Cancel: everything is back at once, without a click on the view.
    view.Setup().Dialog()->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.Setup().Dialog() == nullptr; }));
    for (const int id : resting) EXPECT_TRUE(frame.Commands().Find(id)->isEnabled()) << id;
    EXPECT_TRUE(frame.Commands().Find(33102)->isEnabled());
    EXPECT_TRUE(frame.Combo(kIdComboGain)->isEnabled());
}

// Every button of the four toolbars shows a picture: the icon theme's where it has the command's, else
// one of the suite's drawn ones; none is a bare text or a letter tile, and each keeps its tip.
TEST_F(LineWindows, EveryToolbarButtonHasTheThemesPictureOrADrawnOne) {
    CVadro_ViewApp app;
    CMainFrame frame(app);
    frame.show();
    EXPECT_GT(Orlo::Testing::CheckToolbarPictures(frame.findChildren<QToolBar*>()), 35);
}

// "[" lowers the line's sensitivity and "]" raises it, "." lowers the contrast and "/" raises it, as in
// the slice viewer, from the main window's keys; the View menu names those keys beside the commands.
TEST_F(LineWindows, TheBracketsStepTheSensitivityAndThePointAndSlashTheContrast) {
    const fs::path work = Project({"A"});
    ModalScript script;
    CVadro_ViewApp app;
    CMainFrame frame(app);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    ASSERT_TRUE(app.InitInstance(Options(work, {"A"})));
    CGprTrevan& view = ActiveView(frame);
    view.Settings().settings.sensitivity = 50;
    view.Settings().settings.contrast = 50;
    frame.Commands().UpdateAll();
    struct Case {
        Qt::Key key;
        int sensitivity;
        int contrast;
    };
    for (const Case& c :
         {Case{Qt::Key_BracketLeft, 45, 50}, Case{Qt::Key_BracketRight, 50, 50},
          Case{Qt::Key_BracketRight, 55, 50}, Case{Qt::Key_Period, 55, 45}, Case{Qt::Key_Slash, 55, 50}}) {
        SCOPED_TRACE(c.key);
        QTest::keyClick(frame.MdiArea(), c.key);
        EXPECT_EQ(view.Settings().settings.sensitivity, c.sensitivity);
        EXPECT_EQ(view.Settings().settings.contrast, c.contrast);
    }
    std::map<int, std::string> texts;
    const auto collect = [&texts](const QMenu& menu, auto& self) -> void {
        for (const QAction* action : menu.actions()) {
            if (action->menu()) self(*action->menu(), self);
            if (!action->isSeparator() && action->data().isValid())
                texts[action->data().toInt()] = action->text().toStdString();
        }
    };
    for (const QMenu* menu : frame.Menus(true)) collect(*menu, collect);
    EXPECT_EQ(texts[32792], "Sensitivity D&ecrease\t[ [ ]");
    EXPECT_EQ(texts[32793], "Sensitivity I&ncrease\t [ ] ]");
    EXPECT_EQ(texts[32794], "Contrast &Decrease\t[.]");
    EXPECT_EQ(texts[32795], "Contrast &Increase\t[/]");
}

/// Commands no reachable state enables: the README lists them as left out on purpose.
// None today: every command has a state it is enabled in.
const std::set<int> kLeftOut = {};

TEST_F(LineWindows, EveryCommandOfTheMenusAndToolbarsIsEnabledInSomeStateOrLeftOutOnPurpose) {
    std::set<int> ids;
    const auto collect = [&ids](const std::vector<SMenuItem>& items, auto& self) -> void {
        for (const SMenuItem& item : items) {
            if (item.id != 0) ids.insert(item.id);
            self(item.items, self);
        }
    };
    collect(NoLineMenus(), collect);
    collect(LineMenus(), collect);
    for (const int bar : {128, 201, 215, 256})
        for (const int id : ToolbarButtons(bar))
            if (id != 0) ids.insert(id);

    const fs::path work = Project({"A", "B"}, Testing::kCurrentLayout);
    // A line with fiducials: their show commands.
    Orlo::Testing::SyntheticLineOptions options;
    options.traces = 12;
    options.samples = 16;
    options.fiducials = {{3, "F1"}};
    Orlo::Testing::WriteSyntheticLine(work / Testing::kCurrentLayout / "A", options);
    ModalScript script({Press(QMessageBox::Ok)});
    std::set<int> enabled;
    CVadro_ViewApp app;
    CMainFrame frame(app);
    frame.show();
    const auto look = [&] {
        frame.Commands().UpdateAll();
        for (const int id : ids) {
            if (frame.Commands().State(id).enabled) enabled.insert(id);
            // The toolbar's lists stand where their commands' buttons were.
            for (const int combo : {kIdComboGain, kIdComboInterpretation, kIdComboProjectLine})
                if (CToolbarComboBox* list = frame.Combo(combo); list && list->isEnabled()) {
                    if (combo == kIdComboGain) enabled.insert(32850);
                    if (combo == kIdComboInterpretation) enabled.insert(32979);
                    if (combo == kIdComboProjectLine) enabled.insert(33016);
                }
        }
    };
    look();  // no project
    ASSERT_TRUE(app.InitInstance(Options(work, {"A"}, Testing::kCurrentLayout)));
    look();  // a line open
    CGprTrevan& view = ActiveView(frame);
    view.OnCommand(ID_ZOOM_IN);
    look();  // zoomed
    // Gain levels with room below and above; colours mid-way; grids and fiducials on.
    for (const int level : {1, 2}) {
        view.Commands().Gain().SetGainLevel(level);
        look();
    }
    SViewParamSettings& settings = view.Settings().settings;
    settings.sensitivity = 50;
    settings.contrast = 50;
    std::fill(settings.enableGrid.begin(), settings.enableGrid.end(), true);
    settings.showFiducials = true;
    look();
    // A polyline of two strokes: the observation, join and insert commands.
    NewInterpretation(frame, "lines", "Polyline");
    Click(view, 20, 30);
    Click(view, 40, 30);
    ASSERT_NE(view.InterpLink(), nullptr);
    view.InterpLink()->Commands()->OnCommand(ID_INTERP_NEW_LINE);
    Click(view, 60, 60);
    Click(view, 80, 60);
    look();
    // A point interpretation: smart points.
    NewInterpretation(frame, "points", "Point");
    look();
    frame.Commands().Execute(kIdCloseAllLines);
    look();  // the project open, no line
    std::vector<int> never;
    for (const int id : ids)
        if (!enabled.count(id) && !kLeftOut.count(id)) never.push_back(id);
    EXPECT_EQ(never, std::vector<int>{});
    // What is left out stays out.
    for (const int id : kLeftOut) EXPECT_FALSE(enabled.count(id)) << id;
}

}  // namespace
}  // namespace Trevan
