// The main frame and the start-up windows, driven through their widgets and the command router offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/app_settings.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/app_strings.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/frame/startup_windows.h"
#include "apps/project_manager/panes/positioning_wnd.h"
#include "dialogs/modal_run.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

namespace Orlo::ProjectManager {
namespace {

/// Ends the application after the last test, while Qt's own globals still exist.
class ApplicationEnd : public ::testing::Environment {
public:
    void TearDown() override { Testing::StopApplication(); }
};
[[maybe_unused]] const auto* const kApplicationEnd =
    ::testing::AddGlobalTestEnvironment(std::make_unique<ApplicationEnd>().release());

/// Records the commands it is asked to run; it knows the ones it is given.
class RecordingTarget : public Ui::ICommandTarget {
public:
    explicit RecordingTarget(std::set<int> known) : known_(std::move(known)) {}
    bool OnCommand(int id) override {
        if (!known_.count(id)) return false;
        ran.push_back(id);
        return true;
    }
    bool OnUpdateCommand(int id, Ui::SCommandState&) override { return known_.count(id) > 0; }
    std::vector<int> ran;

private:
    std::set<int> known_;
};

// A frame of an application whose settings, home and work folders are a scratch folder's.
class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        Testing::StartApplication();  // ApplicationEnd ends it after the last test
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "TMPDIR"}) {
            const auto folder = scratch_ / name;
            std::filesystem::create_directories(folder);
            env_.emplace_back(name, folder);
        }
        app_ = std::make_unique<CVADRO_ProjectApp>(SettingsPath());
    }
    void TearDown() override {
        answer_.reset();
        frame_.reset();
        app_.reset();
        env_.clear();
    }

    std::filesystem::path SettingsPath() const { return scratch_ / "settings" / "VADRO_Project.ini"; }

    CMainFrame& MakeFrame() {
        frame_ = std::make_unique<CMainFrame>(*app_);
        EXPECT_TRUE(frame_->LoadFrame());
        frame_->resize(1000, 700);
        return *frame_;
    }

    QLabel* StatusPane(const char* name) const { return frame_->statusBar()->findChild<QLabel*>(name); }

    /// Answers the dialogs run from now until the test ends (or the next call) with `answer`.
    void AnswerDialogs(ModalAnswer answer) {
        answer_.reset();
        answer_.emplace(std::move(answer));
    }

    std::deque<Orlo::Testing::ScopedEnv> env_;
    // Below the program's homes: Qt keeps the home and configuration folders it first read for the
    // rest of the process and writes there after this test's folder has gone.
    Testing::ScratchDir scratch_{"frame-test", Testing::ProgramHomes()};
    std::unique_ptr<CVADRO_ProjectApp> app_;
    std::unique_ptr<CMainFrame> frame_;
    std::optional<CScopedModalAnswer> answer_;
};

// The two read-outs are as wide as their text in the frame's font, and an empty one takes no room; the
// message pane takes pane 0's text.
TEST_F(Frame, StatusPanesAreSizedToTheirText) {
    CMainFrame& frame = MakeFrame();
    frame.show();
    QLabel* position = StatusPane("generalStatusPane");
    QLabel* gps = StatusPane("gpsStatusPane");
    ASSERT_TRUE(position && gps);
    EXPECT_EQ(position->maximumWidth(), 0);
    EXPECT_FALSE(position->isVisible());

    const std::string text = "X: 125.40 m  Y: 17.25 m";
    frame.SetCursorPositionText(text);
    frame.SetCursorGpsText("Lat: 45.123456  Long: -75.654321");
    EXPECT_EQ(frame.CursorPositionText(), text);
    EXPECT_EQ(position->text().toStdString(), text);
    const int needed = position->fontMetrics().horizontalAdvance(QString::fromStdString(text));
    EXPECT_GE(position->width(), needed);
    EXPECT_LE(position->width(), needed + 8);
    EXPECT_TRUE(position->isVisible());
    EXPECT_GT(gps->width(), position->width());

    frame.SetCursorPositionText("");
    EXPECT_EQ(position->maximumWidth(), 0);
    EXPECT_FALSE(position->isVisible());
    EXPECT_TRUE(gps->isVisible());

    frame.SetStatusPaneText(0, "Ready");
    EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("Ready"));
}

// "Toolbar Text" switches the labels under the toolbar buttons off and on, its menu item shows the
// switch, and the frame keeps it in the setting "show_toolbar_text".
TEST_F(Frame, ToolbarTextSwitch) {
    CMainFrame& frame = MakeFrame();
    auto* standard = frame.findChild<QToolBar*>("standardToolBar");
    auto* view = frame.findChild<QToolBar*>("viewToolBar");
    ASSERT_TRUE(standard && view);
    EXPECT_TRUE(frame.ToolbarTextShown());  // the default
    EXPECT_EQ(standard->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

    auto& router = app_->Commands();
    ASSERT_TRUE(router.Execute(kToolbarText));
    EXPECT_FALSE(frame.ToolbarTextShown());
    for (const QToolBar* bar : {standard, view}) EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(frame.findChild<QToolButton*>("reportButton")->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_TRUE(router.Find(kToolbarText)->isEnabled());
    EXPECT_FALSE(router.Find(kToolbarText)->isChecked());

    // The next frame starts as this one ended.
    frame_.reset();
    EXPECT_EQ(app_->Settings().GetInt("show_toolbar_text", -1), 0);
    CMainFrame& next = MakeFrame();
    EXPECT_FALSE(next.ToolbarTextShown());
    EXPECT_EQ(next.findChild<QToolBar*>("standardToolBar")->toolButtonStyle(), Qt::ToolButtonIconOnly);
    ASSERT_TRUE(router.Execute(kToolbarText));
    EXPECT_EQ(next.findChild<QToolBar*>("viewToolBar")->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_TRUE(router.Find(kToolbarText)->isChecked());
}

// Tile Horizontally stacks the children one above another across the whole width; Tile Vertically sets
// them side by side over the whole height; the frame remembers the direction for the next tiling.
TEST_F(Frame, TilesInTheChosenDirection) {
    CMainFrame& frame = MakeFrame();
    frame.show();
    std::vector<QMdiSubWindow*> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(frame.MdiArea()->addSubWindow(new QLabel(QStringLiteral("child"))));
        children.back()->show();
    }
    QApplication::processEvents();
    const QRect area = frame.MdiArea()->viewport()->rect();
    auto& router = app_->Commands();
    router.UpdateAll();
    ASSERT_TRUE(router.Find(kTileHorizontally)->isEnabled());

    ASSERT_TRUE(router.Execute(kTileHorizontally));
    EXPECT_TRUE(frame.TileHorizontally());
    std::set<int> tops;
    for (const QMdiSubWindow* child : children) {
        EXPECT_EQ(child->x(), 0);
        EXPECT_EQ(child->width(), area.width());
        EXPECT_NEAR(child->height(), area.height() / 3, 1);
        tops.insert(child->y());
    }
    EXPECT_EQ(tops.size(), 3u);

    ASSERT_TRUE(router.Execute(kTileVertically));
    EXPECT_FALSE(frame.TileHorizontally());
    std::set<int> lefts;
    for (const QMdiSubWindow* child : children) {
        EXPECT_EQ(child->y(), 0);
        EXPECT_EQ(child->height(), area.height());
        lefts.insert(child->x());
    }
    EXPECT_EQ(lefts.size(), 3u);

    // A child opened later is tiled with the others in the stored direction.
    ASSERT_TRUE(router.Execute(kTileHorizontally));
    children.push_back(frame.MdiArea()->addSubWindow(new QLabel(QStringLiteral("preview"))));
    children.back()->show();
    frame.TileChildren();
    for (const QMdiSubWindow* child : children) EXPECT_EQ(child->width(), area.width());
}

// Tiled children follow the window as it grows (the map window is tiled before the main window has its
// size); once the user moved one, they stay where they are.
TEST_F(Frame, TiledChildrenFollowTheWindowUntilTheUserMovesOne) {
    CMainFrame& frame = MakeFrame();
    frame.resize(600, 400);
    frame.show();
    QMdiSubWindow* child = frame.MdiArea()->addSubWindow(new QLabel(QStringLiteral("map")));
    child->show();
    QApplication::processEvents();
    frame.TileChildren();
    const auto fills = [&frame, child] {
        return child->geometry() == QRect(QPoint(0, 0), frame.MdiArea()->viewport()->size());
    };
    ASSERT_TRUE(fills());

    frame.resize(1000, 700);
    QApplication::processEvents();
    EXPECT_TRUE(fills());

    child->move(20, 30);
    frame.resize(900, 650);
    QApplication::processEvents();
    EXPECT_EQ(child->pos(), QPoint(20, 30));
    EXPECT_FALSE(fills());
}

// Closing a pane asks message 116 first: No keeps it, Yes closes it.
TEST_F(Frame, ClosingAPaneAsksFirst) {
    CMainFrame& frame = MakeFrame();
    frame.show();
    QDockWidget* pane = frame.Pane(CMainFrame::kAcquisition);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->windowTitle(), QStringLiteral("Acquisition"));
    QString asked;
    QMessageBox::StandardButton answer = QMessageBox::No;
    AnswerDialogs([&](QDialog& dialog) {
        auto& box = dynamic_cast<QMessageBox&>(dialog);
        asked = box.text();
        box.button(answer)->click();
    });

    EXPECT_FALSE(pane->close());
    EXPECT_EQ(asked, QString::fromUtf8(AppString(116)));
    EXPECT_TRUE(pane->isVisible());

    answer = QMessageBox::Yes;
    EXPECT_TRUE(pane->close());
    EXPECT_FALSE(pane->isVisible());
}

// The five panes exist with their titles; the explorer shares the left side with the layer view, the
// acquisition pane the right with processing and attachments.
TEST_F(Frame, PanesAndTheirPlaces) {
    CMainFrame& frame = MakeFrame();
    const std::map<CMainFrame::EPane, std::pair<const char*, Qt::DockWidgetArea>> expected = {
        {CMainFrame::kProjectExplorer, {"Project Explorer", Qt::LeftDockWidgetArea}},
        {CMainFrame::kLayerView, {"Layer View", Qt::LeftDockWidgetArea}},
        {CMainFrame::kAcquisition, {"Acquisition", Qt::RightDockWidgetArea}},
        {CMainFrame::kProcessing, {"Processing", Qt::RightDockWidgetArea}},
        {CMainFrame::kAttachments, {"Attachments", Qt::RightDockWidgetArea}}};
    for (const auto& [pane, place] : expected) {
        ASSERT_TRUE(frame.Pane(pane)) << place.first;
        EXPECT_EQ(frame.Pane(pane)->windowTitle(), QString::fromLatin1(place.first));
        EXPECT_EQ(frame.dockWidgetArea(frame.Pane(pane)), place.second) << place.first;
    }
    EXPECT_EQ(frame.tabifiedDockWidgets(frame.Pane(CMainFrame::kProjectExplorer)).size(), 1);
    EXPECT_EQ(frame.tabifiedDockWidgets(frame.Pane(CMainFrame::kAcquisition)).size(), 2);
}

// Every command of the menus has its text, and no two commands answer the same key.
TEST_F(Frame, MenusNameEveryCommandOnce) {
    CMainFrame& frame = MakeFrame();
    auto& router = app_->Commands();
    std::map<QString, int> keys;
    for (const int id : router.Commands()) {
        const QAction* action = router.Find(id);
        // The recent-project slots stay hidden and unnamed until a project fills them.
        if (id >= kFileMru1 && id < kFileMru1 + 16 && !action->isVisible()) continue;
        EXPECT_FALSE(action->text().isEmpty()) << id;
        if (action->shortcut().isEmpty()) continue;
        const auto [known, added] = keys.emplace(action->shortcut().toString(), id);
        EXPECT_TRUE(added) << action->shortcut().toString().toStdString() << " on " << id << " and "
                           << known->second;
    }
    // A sample of the document's and the application's commands, each in the menu the user looks in.
    const std::map<int, QString> inMenu = {{kFileOpen, "&File"},         {kFileSaveAs, "&File"},
                                           {kEditPaste, "&Edit"},        {kAddGrid, "&Edit"},
                                           {kShowCompass, "&View"},      {kUnitsFeet, "&View"},
                                           {kKmzExport, "&Tools"},       {kGprSummaryReport, "&Tools"},
                                           {kTileVertically, "&Window"}, {kAppAbout, "&Help"}};
    for (const auto& [id, title] : inMenu) {
        bool found = false;
        for (QAction* top : frame.menuBar()->actions()) {
            if (top->text() != title) continue;
            std::vector<QMenu*> menus = {top->menu()};
            while (!menus.empty() && !found) {
                QMenu* menu = menus.back();
                menus.pop_back();
                for (QAction* item : menu->actions()) {
                    if (item == router.Find(id)) found = true;
                    if (item->menu()) menus.push_back(item->menu());
                }
            }
        }
        EXPECT_TRUE(found) << id << " in " << title.toStdString();
    }
    // A command nobody handles yet stays disabled.
    router.UpdateAll();
    EXPECT_FALSE(router.Find(kKordel)->isEnabled());
}

// The report button runs the report last chosen from the Report menu, and runs it again when pressed.
TEST_F(Frame, ReportButtonRunsTheLastReport) {
    CMainFrame& frame = MakeFrame();
    RecordingTarget reports({kGprSummaryReport, kKmzExport, kDxfExport});
    auto& router = app_->Commands();
    auto targets = router.Targets();
    targets.insert(targets.begin(), &reports);
    router.SetTargets(targets);
    EXPECT_EQ(frame.ReportButtonCommand(), kGprSummaryReport);

    ASSERT_TRUE(router.Execute(kDxfExport));
    EXPECT_EQ(frame.ReportButtonCommand(), kDxfExport);
    EXPECT_EQ(router.Find(kReportButton)->iconText(), router.Find(kDxfExport)->iconText());
    ASSERT_TRUE(router.Execute(kReportButton));
    EXPECT_EQ(reports.ran, (std::vector<int>{kDxfExport, kDxfExport}));

    // Showing the frame puts the stored report back on the button.
    frame.show();
    EXPECT_EQ(frame.ReportButtonCommand(), kDxfExport);
    router.SetTargets({&frame});
}

// KMZ chosen, then a project without GPS: the button's next update goes back to the GPR summary report.
TEST_F(Frame, ReportButtonLeavesKmzWithoutGps) {
    CMainFrame& frame = MakeFrame();
    CVADRO_ProjectDoc document(app_->DocumentHost(), app_->Services());  // holds no project, so no GPS
    frame.SetReportButton(kKmzExport, false);
    app_->Commands().UpdateAll();
    EXPECT_EQ(frame.ReportButtonCommand(), kKmzExport);  // no active document: nothing to judge

    frame.SetActiveProjectDoc(&document);
    EXPECT_EQ(frame.ActiveProjectDoc(), &document);
    app_->Commands().UpdateAll();
    EXPECT_EQ(frame.ReportButtonCommand(), kGprSummaryReport);
    frame.SetActiveProjectDoc(nullptr);
}

// What a drop would do, by the dropped files: the first file that qualifies decides.
TEST_F(Frame, DropKindTable) {
    const auto touch = [this](const std::string& name) {
        std::filesystem::create_directories((scratch_ / name).parent_path());
        std::ofstream(scratch_ / name) << "x";
        return QString::fromStdString((scratch_ / name).string());
    };
    const QString header = touch("lines/LINE01.HD");
    const QString traces = touch("lines/LINE01.dt1");
    const QString grid = touch("grid/area.JQL");
    const QString text = touch("notes.txt");
    const QString lineset = QString::fromStdString((scratch_ / "lines").string());
    std::filesystem::create_directories(scratch_ / "empty");
    const QString empty = QString::fromStdString((scratch_ / "empty").string());
    const struct {
        QStringList paths;
        int kind;
    } cases[] = {
        {{}, 0},
        {{text}, 0},
        {{header}, 1},
        {{traces}, 1},
        {{text, header}, 1},
        {{grid}, 2},
        {{lineset}, 2},
        {{empty, text}, 0},
        {{grid, header}, 2},
        {{header, grid}, 1},
        {{QString::fromStdString((scratch_ / "missing").string())}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(DropKind(c.paths), c.kind) << c.paths.join(' ').toStdString();
}

// The toolbar and pane layout and the window's placement outlive the frame: a pane floated or hidden and
// a toolbar moved come back so in the next frame; after the state is cleaned (a first start) the frame
// starts with its own layout.
TEST_F(Frame, ToolbarAndPaneLayoutIsKeptForTheNextFrame) {
    const auto layout = [](CMainFrame& frame) {
        auto* bar = frame.findChild<QToolBar*>("viewToolBar");
        return std::tuple(frame.Pane(CMainFrame::kAttachments)->isFloating(),
                          frame.Pane(CMainFrame::kLayerView)->isHidden(), frame.toolBarArea(bar));
    };
    {
        CMainFrame& frame = MakeFrame();
        frame.show();
        EXPECT_EQ(layout(frame), std::tuple(false, false, Qt::TopToolBarArea));
        frame.Pane(CMainFrame::kAttachments)->setFloating(true);
        frame.Pane(CMainFrame::kLayerView)->hide();
        frame.addToolBar(Qt::LeftToolBarArea, frame.findChild<QToolBar*>("viewToolBar"));
        frame_.reset();
    }
    EXPECT_EQ(layout(MakeFrame()), std::tuple(true, true, Qt::LeftToolBarArea));
    frame_.reset();
    CMainFrame::CleanState(app_->Settings());
    EXPECT_EQ(layout(MakeFrame()), std::tuple(false, false, Qt::TopToolBarArea));
}

// Command 32919 turns the positioning pane's "Apply Change" tool tip off and on; its menu item shows the
// switch, which lives in the setting "use_apply_change_tootip" (on when never set).
TEST_F(Frame, ApplyChangeTooltipSwitch) {
    CMainFrame& frame = MakeFrame();
    auto& router = app_->Commands();
    QAction* action = router.Find(kApplyChangeTooltip);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isCheckable());
    router.UpdateAll();
    EXPECT_TRUE(action->isChecked());
    for (const bool on : {false, true}) {
        ASSERT_TRUE(router.Execute(kApplyChangeTooltip));
        router.UpdateAll();
        EXPECT_EQ(action->isChecked(), on);
        EXPECT_EQ(frame.Positioning().ApplyChangeTooltip(), on);
        EXPECT_EQ(CAppSettings(SettingsPath()).GetInt("use_apply_change_tootip", -1), on ? 1 : 0);
    }
}

// Without a project there is no item to drop on: a drag of line files is refused like one of other
// files.
TEST_F(Frame, DropsWithoutAProjectAreRefused) {
    CMainFrame& frame = MakeFrame();
    std::filesystem::create_directories(scratch_ / "drop");
    std::ofstream(scratch_ / "drop" / "L1.hd") << "x";
    std::ofstream(scratch_ / "drop" / "notes.txt") << "x";
    for (const char* name : {"notes.txt", "L1.hd"}) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString((scratch_ / "drop" / name).string()))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&frame, &enter);
        EXPECT_FALSE(enter.isAccepted()) << name;
        QDropEvent event(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&frame, &event);
        EXPECT_FALSE(event.isAccepted()) << name;
    }
}

// Hiding the frame (while a viewer runs) hides its floating panes and toolbars too; showing it brings them
// back, but not a pane the user had closed.
TEST_F(Frame, FloatingPanesHideAndShowWithTheFrame) {
    CMainFrame& frame = MakeFrame();
    frame.show();
    QDockWidget* floating = frame.Pane(CMainFrame::kAttachments);
    floating->setFloating(true);
    floating->show();
    auto* toolbar = frame.findChild<QToolBar*>("viewToolBar");
    toolbar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);  // as a floated toolbar is
    toolbar->show();
    QDockWidget* closed = frame.Pane(CMainFrame::kLayerView);
    closed->setFloating(true);
    closed->hide();
    ASSERT_TRUE(floating->isWindow() && floating->isVisible() && toolbar->isVisible());

    frame.hide();
    EXPECT_FALSE(floating->isVisible());
    EXPECT_FALSE(toolbar->isVisible());
    frame.show();
    EXPECT_TRUE(floating->isVisible());
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_FALSE(closed->isVisible());
}

// Closing the main window with no open project closes it.
TEST_F(Frame, ClosesWithoutAProject) {
    CMainFrame& frame = MakeFrame();
    frame.show();
    EXPECT_TRUE(frame.close());
    EXPECT_FALSE(frame.isVisible());
}

// The splash is shown once, and closes by itself about a second after it was shown when the main
// frame is ready sooner, without blocking the caller.
TEST_F(Frame, SplashClosesAboutASecondAfterShowing) {
    CSplashWnd::ShowSplashScreen();
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_GT(splash->width(), 100);
    CSplashWnd::ShowSplashScreen();
    EXPECT_EQ(CSplashWnd::Current(), splash);

    QElapsedTimer waited;
    waited.start();
    CSplashWnd::HideSplashScreen();
    EXPECT_LT(waited.elapsed(), 200);
    EXPECT_TRUE(CSplashWnd::Current());  // still up: not yet a second
    EXPECT_TRUE(QTest::qWaitFor([] { return CSplashWnd::Current() == nullptr; }, 3000));
}

// Every button of Getting Started takes the check box and closes with Cancel; the choice then runs the
// matching command through the router.
TEST_F(Frame, GettingStartedButtonsRunTheirCommands) {
    RecordingTarget document({kAddGrid, kAddLineset, kAddLines});
    app_->Commands().SetTargets({&document});
    const struct {
        const char* button;
        CGettingStartedDlg::EChoice choice;
        int command;
    } cases[] = {{"choice1014", CGettingStartedDlg::kAddGrid, kAddGrid},
                 {"choice1015", CGettingStartedDlg::kAddLineset, kAddLineset},
                 {"choice1016", CGettingStartedDlg::kAddLines, kAddLines}};
    for (const auto& c : cases) {
        CGettingStartedDlg dialog(*app_, false);
        AnswerDialogs([&](QDialog& shown) {
            shown.findChild<QCheckBox*>("doNotShow")->setChecked(true);
            shown.findChild<QCommandLinkButton*>(c.button)->click();
        });
        EXPECT_EQ(Orlo::RunModal(dialog), kDialogCancel);
        EXPECT_TRUE(dialog.DoNotShow());
        EXPECT_EQ(dialog.Choice(), c.choice);
        document.ran.clear();
        dialog.RunChoice();
        EXPECT_EQ(document.ran, std::vector<int>{c.command});
    }
    // Close only takes the check box.
    CGettingStartedDlg dialog(*app_, true);
    AnswerDialogs([](QDialog& shown) {
        shown.findChild<QCheckBox*>("doNotShow")->setChecked(false);
        shown.reject();
    });
    EXPECT_EQ(Orlo::RunModal(dialog), kDialogCancel);
    EXPECT_FALSE(dialog.DoNotShow());
    EXPECT_EQ(dialog.Choice(), CGettingStartedDlg::kNone);
    app_->Commands().SetTargets({});
}

// Getting Started lists the first five recent projects that are not empty, newest first, under the
// "<Recent Projects>" prompt; choosing one closes the dialog with Cancel and names the project to open.
TEST_F(Frame, GettingStartedListsRecentProjects) {
    const struct {
        std::vector<std::string> entries;
        std::vector<std::string> listed;
    } cases[] = {
        {{"/p/a.qrb", "", "/p/b.qrb"}, {"/p/a.qrb", "/p/b.qrb"}},
        {{"/p/a.qrb", "", "/p/c.qrb", "/p/d.qrb", "/p/e.qrb", "/p/f.qrb", "/p/g.qrb"},
         {"/p/a.qrb", "/p/c.qrb", "/p/d.qrb", "/p/e.qrb", "/p/f.qrb"}},
    };
    for (const auto& c : cases) {
        app_.reset();
        std::filesystem::create_directories(SettingsPath().parent_path());
        std::ofstream file(SettingsPath());
        file << "[Recent File List]\n";
        for (size_t i = 0; i < c.entries.size(); ++i) file << "File" << i + 1 << "=" << c.entries[i] << "\n";
        file.close();
        app_ = std::make_unique<CVADRO_ProjectApp>(SettingsPath());

        CGettingStartedDlg dialog(*app_, false);
        auto* recent = dialog.findChild<QComboBox*>("recentProjects");
        ASSERT_TRUE(recent);
        std::vector<std::string> listed;
        for (int i = 0; i < recent->count(); ++i)
            listed.push_back(recent->itemData(i).toString().toStdString());
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(recent->currentIndex(), -1);
        EXPECT_EQ(recent->placeholderText(), QStringLiteral("<Recent Projects>"));

        AnswerDialogs([recent](QDialog&) { emit recent->activated(1); });
        EXPECT_EQ(Orlo::RunModal(dialog), kDialogCancel);
        EXPECT_EQ(dialog.Choice(), CGettingStartedDlg::kRecent);
        EXPECT_EQ(dialog.RecentPath().toStdString(), c.listed[1]);
    }
}

}  // namespace
}  // namespace Orlo::ProjectManager
