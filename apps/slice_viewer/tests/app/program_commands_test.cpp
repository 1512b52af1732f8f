// The program's commands as a user reaches them: every command of the menus, the toolbar and the keys is
// reachable and enabled in some state a user can bring about (or left out on purpose); a grid with PCD
// readings shows its PCD slice and hands it over; Help Topics opens the manual shipped beside the program;
// the grid's two windows open laid out; and the exports step the plan view and show the busy window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/slice_viewer/app/app_commands.h"
#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/document/commands/document_commands.h"
#include "apps/slice_viewer/frame/busy_indicator.h"
#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/frame/menus.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/slice_viewer/tests/scripted_host.h"
#include "apps/slice_viewer/tests/slice_program_fixture.h"
#include "apps/slice_viewer/views/drn_cross_section_view.h"
#include "apps/slice_viewer/views/drn_plan_view.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_gps.h"
#include "testing/test_paths.h"
#include "utils/core/units/number_text.h"

namespace Orlo::Kordel::Testing {
namespace {

namespace fs = std::filesystem;

/// Every action of a menu and of its submenus.
void MenuActions(const QMenu* menu, std::set<int>& ids) {
    for (QAction* action : menu->actions()) {
        if (action->menu()) MenuActions(action->menu(), ids);
        if (!action->isSeparator() && action->data().isValid()) ids.insert(action->data().toInt());
    }
}

/// The place a GPS receiver gives for a local place of the generated grid: the grid's origin at a site
/// north of Munich, x to the east and y to the north, in the flat approximation the synthetic tracks use.
constexpr double kSiteLatitude = 48.1173, kSiteLongitude = 11.5166, kMetresPerDegree = 111320.0;

std::pair<double, double> LatLong(double x, double y) {
    return {kSiteLatitude + y / kMetresPerDegree,
            kSiteLongitude + x / (kMetresPerDegree * std::cos(kSiteLatitude * M_PI / 180.0))};
}

/// The distance in metres between two places given as longitude and latitude.
double Apart(double longitudeA, double latitudeA, double longitudeB, double latitudeB) {
    const double east = (longitudeA - longitudeB) * kMetresPerDegree * std::cos(latitudeA * M_PI / 180.0);
    const double north = (latitudeA - latitudeB) * kMetresPerDegree;
    return std::hypot(east, north);
}

/// The GPS file of a line of `grid`: a fix every fifth trace along the line, from its first trace to its
/// last, where the site's receiver puts them.
std::string TrackAlong(const GridLine& l, const Grid& grid) {
    const double start = l.reversed ? grid.length : 0.0;
    const auto [latitude, longitude] = l.alongX ? LatLong(start, l.across) : LatLong(l.across, start);
    Orlo::Testing::SyntheticGpsOptions track;
    track.tracesPerFix = 5;
    track.fixes = uint32_t(l.traces - 1) / track.tracesPerFix + 1;
    track.traceStep_m = grid.length / (l.traces - 1);
    track.traceInterval_s = 0.1;
    track.speed_m_s = track.traceStep_m / track.traceInterval_s;
    track.lat0 = latitude;
    track.lon0 = longitude;
    track.heading_deg = l.alongX ? (l.reversed ? 270.0 : 90.0) : (l.reversed ? 180.0 : 0.0);
    return Orlo::Testing::SyntheticGpsV1Text(track);
}

class ProgramCommandsTest : public SliceProgramTest {
protected:
    /// The crossed grid with every kind of data a command may need: PCD readings, fiducials and GPS files.
    static Grid FullGrid() {
        Grid grid = DiffractorGrid();
        for (GridLine& l : grid.lines) {
            l.pcd = true;
            l.gpsText = TrackAlong(l, grid);
        }
        grid.lines[0].fiducials = {{1.0, "pipe"}, {3.0, "slab"}};
        return grid;
    }
};

TEST_F(ProgramCommandsTest, EveryCommandIsReachableAndEnabledInSomeState) {
    StartOn(FullGrid());
    ASSERT_FALSE(HasFatalFailure());
    Show(planFrame_);
    Orlo::Ui::CCommandRouter& router = frame_->Commands();

    std::set<int> reachable;
    for (QAction* action : frame_->menuBar()->actions())
        if (action->menu()) MenuActions(action->menu(), reachable);
    for (QAction* action : frame_->ToolBar()->actions())
        if (action->data().isValid()) reachable.insert(action->data().toInt());
    for (QAction* action : frame_->actions())
        if (!action->shortcuts().isEmpty()) reachable.insert(action->data().toInt());
    const std::vector<int>& leftOut = CommandsLeftOut();
    for (const int id : router.Commands()) {
        const bool out = std::find(leftOut.begin(), leftOut.end(), id) != leftOut.end();
        EXPECT_TRUE(reachable.count(id) || out) << id << " is neither reachable nor left out on purpose";
    }

    // Each reachable command is enabled in one of the states a user brings about.
    std::set<int> enabled;
    const auto note = [&] {
        QCoreApplication::processEvents();
        router.UpdateAll();
        for (const int id : reachable)
            if (router.State(id).enabled) enabled.insert(id);
    };
    CDRNDoc* doc = &planFrame_->Document();
    note();  // the plan, active
    router.Execute(kIdZoomIn);
    router.Execute(kIdSliceDown);
    note();
    frame_->SelectGain(5);
    // Off the ends of the contrast and sensitivity ranges the defaults start at.
    router.Execute(kIdContrastIncrease);
    router.Execute(kIdSensitivityDecrease);
    note();
    frame_->MdiArea()->setActiveSubWindow(lineFrame_);
    note();  // the cross-section, active
    router.Execute(kIdZoomIn);
    note();
    ASSERT_TRUE(CGpsCommands::CanTieToGps(*doc));
    {
        Orlo::Testing::ModalScript tiedNotice({Orlo::Testing::Press(QMessageBox::Ok)});
        router.Execute(kIdTieToGps);
    }
    // The box took the activation; closing it gives it back to the main window and its active grid window.
    frame_->activateWindow();
    ASSERT_EQ(doc->GpsSettings().localWorld.mode, 1);
    note();  // tied to the world
    for (CChildFrame* window : frame_->ChildFrames()) window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(frame_->ChildFrames().empty());
    note();  // no grid open
    for (const int id : reachable) EXPECT_TRUE(enabled.count(id)) << id << " is never enabled";
    // The keys the views' menus name.
    for (const auto& [id, key] : std::map<int, QKeySequence>{{kIdContrastDecrease, QKeySequence(".")},
                                                             {kIdContrastIncrease, QKeySequence("/")},
                                                             {kIdSensitivityDecrease, QKeySequence("[")},
                                                             {kIdSensitivityIncrease, QKeySequence("]")},
                                                             {kIdCopyImage, QKeySequence("Ctrl+C")},
                                                             {kIdPrintImage, QKeySequence("Ctrl+P")}})
        EXPECT_TRUE(router.Find(id)->shortcuts().contains(key)) << id;
    // A menu item's text is its label alone: the status-bar text goes to the status bar.
    for (const int id : reachable) {
        const QString text = router.Find(id)->text();
        EXPECT_FALSE(text.contains('\n')) << id << " " << text.toStdString();
    }
    EXPECT_EQ(router.Find(kIdRemoveProcessing)->text(), "Remove Kordel &Processing from JQL");
}

TEST_F(ProgramCommandsTest, AGridWithPcdReadingsShowsItsPcdSliceAndHandsItOver) {
    Grid grid = DiffractorGrid();
    for (GridLine& l : grid.lines) l.pcd = true;
    StartOn(grid);
    ASSERT_FALSE(HasFatalFailure());
    Show(planFrame_);
    CDRNPlanView* plan = planFrame_->PlanView();
    CDRNDoc& doc = planFrame_->Document();
    ASSERT_TRUE(doc.GetProcessedLineMng()->IsRangeAvailable());
    frame_->Commands().UpdateAll();
    ASSERT_TRUE(frame_->Commands().State(kIdTogglePcd).enabled);
    ASSERT_TRUE(frame_->Commands().Execute(kIdTogglePcd));
    QCoreApplication::processEvents();
    EXPECT_TRUE(plan->IsPCDMode());
    EXPECT_FALSE(plan->SliceImage().isNull());
    EXPECT_TRUE(plan->InfoText().contains("Slice: PCD")) << plan->InfoText().toStdString();
    EXPECT_TRUE(planFrame_->windowTitle().endsWith("[PCD]")) << planFrame_->windowTitle().toStdString();
    doc.WriteSliceHandOverFiles();
    EXPECT_TRUE(fs::exists(home_ / "grid" / "temp" / "slice_pcd.jpg"));
}

TEST_F(ProgramCommandsTest, HelpTopicsOpensTheManualShippedBesideTheProgram) {
    StartOn(DiffractorGrid());
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> opened;
    auto launcher = std::make_shared<CRecordingLauncher>();
    launcher->open = [&opened](const std::string& path) {
        opened.push_back(path);
        return true;
    };
    app_->Services().launcher = launcher;
    ASSERT_TRUE(frame_->Commands().Execute(kIdHelpFinder));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(fs::path(opened[0]), CAppCommands::ManualPath(app_->GetAppPath()));
    const std::string manual = Orlo::Testing::ReadFileBytes(opened[0]);
    for (const char* topic : {"Opening a grid", "Slicing", "Calibrating", "Exporting", "Handing over"})
        EXPECT_NE(manual.find(topic), std::string::npos) << topic;
}

TEST_F(ProgramCommandsTest, StartedAsTheProgramStartsBothGridWindowsAreTiledOverTheMainWindow) {
    // The program's start: the grid opened in the window start-up showed, then the window sized.
    StartOn(DiffractorGrid());
    ASSERT_FALSE(HasFatalFailure());
    app_->SizeMainWindow(QSize(1280, 800));
    const QRect area = frame_->MdiArea()->viewport()->rect();
    ASSERT_GT(area.width(), 1000);
    for (CChildFrame* window : {lineFrame_, planFrame_}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMinimized());
        EXPECT_FALSE(window->isMaximized());
        // Tiled one above the other, as Tile Horizontally does: each as wide as the area and about half
        // as high.
        EXPECT_GE(window->width(), area.width() * 9 / 10);
        EXPECT_GE(window->height(), area.height() * 4 / 10);
        EXPECT_TRUE(area.contains(window->geometry()))
            << window->geometry().x() << "," << window->geometry().y();
    }
    EXPECT_FALSE(lineFrame_->geometry().intersects(planFrame_->geometry()));
    EXPECT_LT(planFrame_->y(), lineFrame_->y()) << "the plan, the window worked in last, on top";
    const QSize plan = planFrame_->PlanView()->size();
    EXPECT_GE(plan.width(), 1000);
    EXPECT_GE(plan.height(), 250);
}

TEST_F(ProgramCommandsTest, TheGridsWindowsOpenLaidOutAndANewWindowIsNotTiny) {
    // Started as the project manager starts it: the window is shown after the grid opened.
    StartOn(DiffractorGrid());
    ASSERT_FALSE(HasFatalFailure());
    Show();
    QCoreApplication::processEvents();
    const QRect area = frame_->MdiArea()->viewport()->rect();
    for (CChildFrame* window : {lineFrame_, planFrame_}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMinimized());
        EXPECT_GT(window->widget()->height(), area.height() / 3);
        EXPECT_GT(window->widget()->width(), area.width() / 3);
    }
    EXPECT_FALSE(lineFrame_->geometry().intersects(planFrame_->geometry()));

    const std::string firstTitle = planFrame_->windowTitle().toStdString();
    ASSERT_TRUE(frame_->Commands().Execute(kIdNewSliceWindow));
    QCoreApplication::processEvents();
    const std::vector<CChildFrame*> windows = frame_->ChildFrames();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_GE(windows[2]->width(), area.width() / 3);
    EXPECT_GE(windows[2]->height(), area.height() / 3);
    // The first plan window keeps its title: the grid's name and the slice it shows.
    EXPECT_EQ(planFrame_->windowTitle().toStdString().rfind(planFrame_->Document().GetTitle(), 0), 0u)
        << firstTitle << " became " << planFrame_->windowTitle().toStdString();
    EXPECT_TRUE(planFrame_->windowTitle().endsWith("]")) << planFrame_->windowTitle().toStdString();
}

TEST_F(ProgramCommandsTest, ExportsStepThePlanViewTakeItsImageAndShowTheBusyWindow) {
    StartOn(DiffractorGrid());
    ASSERT_FALSE(HasFatalFailure());
    Show(planFrame_);
    CDRNPlanView* plan = planFrame_->PlanView();
    CDRNDoc& doc = planFrame_->Document();
    plan->SelectSlice(1, true);
    const int slices = int(doc.GetProcessedLineMng()->Slices().size());
    ASSERT_GT(slices, 2);
    doc.GpsSettings().localWorld.mode = 1;
    fs::create_directories(home_ / "out");
    app_->Services().saveFileName = [this](const Ui::SFileRequest&) {
        return (home_ / "out" / "map.kmz").string();
    };
    app_->Services().launcher = std::make_shared<CRecordingLauncher>();
    // The plan view steps through every slice and back, and draws each.
    std::vector<int> shown;
    QObject::connect(&doc, &CDRNDoc::updated, &doc, [&shown, plan](int hint, const QVariant&) {
        if (hint == kHintSliceSelected) shown.push_back(plan->GetCurrentSlice());
    });
    const int builds = plan->ImageBuilds();
    ASSERT_TRUE(frame_->Commands().Execute(kIdExportAllSlices));
    EXPECT_TRUE(fs::exists(home_ / "out" / "map.kmz"));
    EXPECT_GE(plan->ImageBuilds() - builds, slices);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 0);
    EXPECT_EQ(plan->GetCurrentSlice(), 1);
    EXPECT_EQ(doc.GetCurrentSlice(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(app_->Busy().Window(), nullptr) << "the busy window goes when the work is done";
}

TEST_F(ProgramCommandsTest, AnExportShowsTheBusyWindowWhoseCancelStopsIt) {
    StartOn(DiffractorGrid());
    ASSERT_FALSE(HasFatalFailure());
    Show(planFrame_);
    CDRNPlanView* plan = planFrame_->PlanView();
    CDRNDoc& doc = planFrame_->Document();
    plan->SelectSlice(1, true);
    const int slices = int(doc.GetProcessedLineMng()->Slices().size());
    ASSERT_GT(slices, 3);
    doc.GpsSettings().localWorld.mode = 1;
    fs::create_directories(home_ / "out");
    app_->Services().saveFileName = [this](const Ui::SFileRequest&) {
        return (home_ / "out" / "map.kmz").string();
    };
    std::vector<std::string> opened;
    auto launcher = std::make_shared<CRecordingLauncher>();
    launcher->open = [&opened](const std::string& path) {
        opened.push_back(path);
        return true;
    };
    app_->Services().launcher = launcher;
    // Each slice the export steps to: the busy window is up with its Cancel, and the grid's window keeps
    // the activation, so the commands keep their grid. At the second slice the user presses Cancel; the
    // press reaches the window only while the work asks it.
    int stepped = 0;
    bool shown = true, offered = true, keptActive = true;
    QObject::connect(&doc, &CDRNDoc::updated, &doc, [&, this](int hint, const QVariant&) {
        if (hint != kHintSliceSelected || app_->Busy().Count() == 0) return;
        ++stepped;
        CBusyDlg* window = app_->Busy().Window();
        shown = shown && window && window->isVisible();
        offered = offered && window && window->CancelButton()->isVisible();
        keptActive = keptActive && QApplication::activeWindow() == frame_;
        if (stepped == 2 && window)
            QMetaObject::invokeMethod(window->CancelButton(), &QPushButton::click, Qt::QueuedConnection);
    });
    ASSERT_TRUE(frame_->Commands().Execute(kIdExportAllSlices));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(offered);
    EXPECT_TRUE(keptActive);
    EXPECT_EQ(stepped, 2) << "the export stops at the slice after the cancel";
    EXPECT_FALSE(fs::exists(home_ / "out" / "map.kmz"));
    EXPECT_TRUE(fs::is_empty(home_ / "out"));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(app_->Busy().Window(), nullptr);
    EXPECT_EQ(plan->GetCurrentSlice(), 1);
    EXPECT_FALSE(plan->SliceImage().isNull()) << "the plan draws its slice again, uncancelled";
    QCoreApplication::processEvents();
    EXPECT_EQ(frame_->GetActiveDocument(), &doc);

    // Asked again, the export runs to its end.
    ASSERT_TRUE(frame_->Commands().Execute(kIdExportAllSlices));
    EXPECT_TRUE(fs::exists(home_ / "out" / "map.kmz"));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ProgramCommandsTest, AGridWithGpsIsTiedByTheUsersCommandAndItsKmzExports) {
    // Every line of the crossed grid with its GPS file.
    Grid grid = DiffractorGrid();
    for (GridLine& l : grid.lines) l.gpsText = TrackAlong(l, grid);
    // The grid opens without a word; tying it says that it is tied.
    Orlo::Testing::ModalScript script({Orlo::Testing::Press(QMessageBox::Ok)});
    StartOn(grid);
    ASSERT_FALSE(HasFatalFailure()) << (script.asked.empty() ? "" : script.asked.front());
    ASSERT_TRUE(script.asked.empty()) << script.asked.front();
    Show(planFrame_);
    CDRNDoc& doc = planFrame_->Document();
    Orlo::Ui::CCommandRouter& router = frame_->Commands();
    std::vector<std::string> filters;
    std::string chosen;
    app_->Services().saveFileName = [&](const Ui::SFileRequest& request) {
        filters.push_back(request.filter);
        return chosen;
    };
    std::vector<std::string> opened;
    auto launcher = std::make_shared<CRecordingLauncher>();
    launcher->open = [&opened](const std::string& path) {
        opened.push_back(path);
        return true;
    };
    app_->Services().launcher = launcher;

    // Untied, the export's file dialog offers no KMZ.
    ASSERT_EQ(doc.GpsSettings().localWorld.mode, 0);
    ASSERT_TRUE(router.Execute(kIdExportAllSlices));
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].find("kmz"), std::string::npos) << filters[0];

    // Tool > Tie Grid to GPS, as a user picks it.
    QAction* tie = nullptr;
    for (QAction* menu : frame_->menuBar()->actions())
        if (menu->menu() && menu->text().remove('&') == "Tool")
            for (QAction* item : menu->menu()->actions())
                if (item->data().toInt() == kIdTieToGps) tie = item;
    ASSERT_NE(tie, nullptr);
    router.UpdateAll();
    ASSERT_TRUE(tie->isEnabled());
    tie->trigger();
    EXPECT_EQ(doc.GpsSettings().localWorld.mode, 1);
    EXPECT_EQ(script.asked, std::vector<std::string>{CGpsCommands::kTiedToGpsText});

    // The KMZ is offered first and exports; each line's placemark runs between its first and last fixes.
    fs::create_directories(home_ / "out");
    chosen = (home_ / "out" / "site.kmz").string();
    ASSERT_TRUE(router.Execute(kIdExportAllSlices));
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[1].rfind("Google Earth (*.kmz)", 0), 0u) << filters[1];
    ASSERT_TRUE(fs::exists(chosen));
    EXPECT_EQ(opened, std::vector<std::string>{chosen});
    const std::string kml = Orlo::Testing::RunCommand("unzip -p '" + chosen + "' site.kml");
    int placed = 0;
    int xIndex = 0, yIndex = 0;
    for (const GridLine& l : grid.lines) {
        const std::string name = DataName(l, l.alongX ? xIndex++ : yIndex++, 0);
        SCOPED_TRACE(name);
        const size_t at = kml.find("<name>" + name + "</name>");
        ASSERT_NE(at, std::string::npos);
        const size_t from = kml.find("<coordinates>", at), to = kml.find("</coordinates>", at);
        ASSERT_LT(from, to);
        std::istringstream in(kml.substr(from + 13, to - from - 13));
        std::vector<std::pair<double, double>> ends;  // longitude, latitude
        for (std::string tuple; in >> tuple;)
            ends.emplace_back(Orlo::NumberText::ToDouble(tuple.substr(0, tuple.find(','))),
                              Orlo::NumberText::ToDouble(tuple.substr(tuple.find(',') + 1)));
        ASSERT_EQ(ends.size(), 2u);
        const double first = l.reversed ? grid.length : 0.0, last = grid.length - first;
        const auto a = l.alongX ? LatLong(first, l.across) : LatLong(l.across, first);
        const auto b = l.alongX ? LatLong(last, l.across) : LatLong(l.across, last);
        EXPECT_LT(Apart(ends[0].first, ends[0].second, a.second, a.first), 0.02);
        EXPECT_LT(Apart(ends[1].first, ends[1].second, b.second, b.first), 0.02);
        ++placed;
    }
    EXPECT_EQ(placed, 4);
    EXPECT_EQ(script.asked.size(), 1u) << script.asked.back();
}

// A grid whose GPS file holds a bad sentence shows its GPS notice when it opens; tying it to GPS reads
// the files again but does not show the same notice a second time, only that the tie is made.
TEST_F(ProgramCommandsTest, TyingToGpsShowsTheGpsNoticeOnlyOnce) {
    Grid grid = DiffractorGrid();
    for (GridLine& l : grid.lines) l.gpsText = TrackAlong(l, grid);
    std::string& text = grid.lines[0].gpsText;
    const size_t star = text.find('*', text.find('*') + 1);
    ASSERT_NE(star, std::string::npos);
    text[star + 1] = text[star + 1] == '0' ? '1' : '0';  // the second sentence's checksum fails
    Orlo::Testing::ModalScript script(
        {Orlo::Testing::Press(QMessageBox::Ok), Orlo::Testing::Press(QMessageBox::Ok)});
    StartOn(grid);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(script.asked.size(), 1u) << "the GPS notice at opening";
    Show(planFrame_);
    frame_->Commands().UpdateAll();
    ASSERT_TRUE(frame_->Commands().Execute(kIdTieToGps));
    EXPECT_EQ(planFrame_->Document().GpsSettings().localWorld.mode, 1);
    ASSERT_EQ(script.asked.size(), 2u) << "the same notice again, or no word of the tie";
    EXPECT_EQ(script.asked[1], CGpsCommands::kTiedToGpsText);
    EXPECT_EQ(script.unexpected, 0);
}

// Each export of the File menu through its own file dialog, a type chosen and a name typed without an
// extension: the chosen type is written, with its extension. The dialog is a save dialog that opens
// beside the project the viewer was started for (never in the grid's private work folder), then where
// the user saved last.
TEST_F(ProgramCommandsTest, AnExportWritesTheTypeChosenInItsDialog) {
    const fs::path project = home_ / "projects";
    fs::create_directories(project);
    options_ << QString::fromStdString("-project=" + (project / "site.qrb").string())
             << QString::fromStdString("-workdir=" + (home_ / "grid").string());
    StartOn(DiffractorGrid());
    ASSERT_FALSE(HasFatalFailure());
    Show(planFrame_);
    CDRNDoc& doc = planFrame_->Document();
    doc.GpsSettings().localWorld.mode = 1;  // tied, so that a KMZ is offered
    app_->Services().launcher = std::make_shared<CRecordingLauncher>();
    const size_t slices = doc.GetProcessedLineMng()->Slices().size();
    ASSERT_GT(slices, 1u);
    struct Case {
        int command;
        const char* filter;
        const char* name;
        const char* extension;
        size_t files;
    };
    const Case cases[] = {
        {kIdExportAllSlices, "Surfer ASCII grid (*.grd)", "grids", ".grd", slices},
        {kIdExportAllSlices, "Comma Separated Values (*.csv)", "points", ".csv", slices},
        {kIdExportAllSlices, "Google Earth (*.kmz)", "map", ".kmz", 1},
        {kIdExportCurrentSlice, "Surfer ASCII grid (*.grd)", "one", ".grd", 1},
        {kIdExportCurrentSlice, "Comma Separated Values (*.csv)", "one", ".csv", 1},
        {kIdExportVolume, "XYZ-Amplitude pairs (*.csv)", "volume", ".csv", 1},
        {kIdExportVolume, "Voxler HDF file (*.hdf)", "volume", ".hdf", 1},
    };
    fs::path last = project;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + c.name);
        const fs::path out = home_ / "out" / std::to_string(++n);
        fs::create_directories(out);
        Orlo::Testing::ModalScript script(
            {Orlo::Testing::SaveAs(out / c.name, QString::fromLatin1(c.filter))});
        ASSERT_TRUE(frame_->Commands().Execute(c.command));
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(script.unexpected, 0) << (script.asked.empty() ? "" : script.asked.back());
        EXPECT_EQ(script.folder.toStdString(), last.string());
        EXPECT_EQ(QString(script.acceptText).remove('&'), QStringLiteral("Save"));
        size_t written = 0;
        for (const auto& entry : fs::directory_iterator(out)) {
            const std::string file = entry.path().filename().string();
            EXPECT_EQ(entry.path().extension(), c.extension) << file;
            EXPECT_EQ(file.rfind(c.name, 0), 0u) << file;
            ++written;
        }
        EXPECT_EQ(written, c.files);
        last = out;
    }
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
