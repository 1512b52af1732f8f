#pragma once
// Test helper of the pane tests: the program started as a surveyor starts it, on the fixture project
// (packed as a container after the test added what it needs), with its main frame and panes offscreen.

#include <QDockWidget>
#include <QMdiSubWindow>
#include <QModelIndex>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/project_tree_model.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/panes/view_tree.h"
#include "apps/project_manager/views/previews/preview_frames.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/position_set.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "transform/coordinate_relationship.h"

namespace Orlo::ProjectManager::UiTesting {

/// The ids of the fixture project's records that tests name.
struct SFixtureIds {
    int lineSet = 0, grid = 0;
    std::vector<int32_t> setLines, gridLines;
};

/// Builds the fixture, lets `prepare` add to it (its work folder is current then) and packs it as the
/// container `qrb`.
inline SFixtureIds PackFixture(const std::filesystem::path& qrb,
                               const std::function<void(Orlo::Testing::FixtureProject&)>& prepare = {},
                               const Orlo::Testing::FixtureProjectOptions& options = {}) {
    Orlo::Testing::FixtureProject fixture(options);
    SFixtureIds ids{fixture.lineSetId, fixture.gridId, fixture.setLines, fixture.gridLines};
    if (prepare) prepare(fixture);
    Orlo::Testing::PackFixtureProject(fixture, qrb);
    return ids;
}

/// Every file and folder below `root` with its bytes (folders with none), less those whose path starts
/// with one of `skip` (and what lies below them): what a test compares to see that nothing there changed.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root,
                                                   const std::vector<std::filesystem::path>& skip) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> found;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = it->path().string();
        if (std::any_of(skip.begin(), skip.end(),
                        [&path](const fs::path& s) { return path.starts_with(s.string()); })) {
            it.disable_recursion_pending();
            continue;
        }
        found[path] = it->is_regular_file() ? Orlo::Testing::ReadFileBytes(it->path()) : std::string("<dir>");
    }
    return found;
}

/// A stand-in for the 3D preview window: it notes what it was asked.
class FakeSlicePreview : public QMdiSubWindow, public ISlicePreviewFrame {
public:
    void SetCollection(std::shared_ptr<DB::CDBCollection> collection) override {
        grid = collection ? collection->Name() : std::filesystem::path();
        ++loads;
    }
    std::filesystem::path GridName() const override { return grid; }
    void SelectLine(std::shared_ptr<DB::CDBGprLine> line) override { selected = line ? line->Id() : 0; }
    void ShowSlider() override { ++sliders; }
    void UpdateTitle() override { ++titles; }
    QMdiSubWindow* SubWindow() override { return this; }
    std::filesystem::path grid;
    int loads = 0, titles = 0, sliders = 0, selected = 0;
};

/// Ties the project to the GPS system so that the first GPS fix of `line` lies at the project origin, the
/// axes along easting and northing, in UTM zone 17T: a map of the project then shows the track at a known
/// place. False when the line has no GPS.
inline bool TieProjectToFirstFix(Project& project, DB::CDBGprLine& line) {
    const auto set = line.PositionSetByType("GPS");
    if (!set) return false;
    const auto first = *set->utm_begin();
    const double x = first->X(UNIT_TYPE::METER), y = first->Y(UNIT_TYPE::METER);
    const std::pair<int, char> zone{17, 'T'};
    project.SetGlobalCoordinateSystem(
        Transform::SCoordinateRelationship(S2DPoint(x, y), S2DPoint(0, 0), S2DPoint(x + 10, y + 10),
                                           S2DPoint(10, 10), 0,
                                           ICoordinateRelationship::eSecondaryDestination),
        &zone);
    return true;
}

class ProjectFrame {
public:
    /// Builds the fixture, lets `prepare` add to it (its work folder is current then), packs it and
    /// starts the program on it. Check `document` before use.
    explicit ProjectFrame(const std::function<void(Orlo::Testing::FixtureProject&)>& prepare = {},
                          const Orlo::Testing::FixtureProjectOptions& options = {}) {
        const std::filesystem::path qrb = home / "fixture.qrb";
        SFixtureIds ids = PackFixture(qrb, prepare, options);
        lineSet = ids.lineSet;
        grid = ids.grid;
        setLines = std::move(ids.setLines);
        gridLines = std::move(ids.gridLines);
        app = std::make_unique<CVADRO_ProjectApp>(home / "settings.ini");
        // The project opens with its map window only; a test opens the line preview when it needs one.
        LinePreviewFactory& linePreview = app->Services().linePreview;
        const LinePreviewFactory kept = std::exchange(linePreview, {});
        if (app->InitInstance({QString::fromStdString(qrb.string())})) document = app->ActiveDocument();
        linePreview = kept;
    }
    ~ProjectFrame() {
        // What a test changed is not to be saved: closing asks nothing.
        if (document) document->SetModifiedFlag(false);
        if (app) app->CloseActiveDocument();
        app.reset();
    }
    ProjectFrame(const ProjectFrame&) = delete;
    ProjectFrame& operator=(const ProjectFrame&) = delete;

    /// The project explorer's row of a collection (its id negated) or a line (its collection's rows made
    /// first); the project's row for 0. Invalid when there is none.
    QModelIndex TreeItem(int data) const {
        auto* explorer = DockedPane<CProjectTreeView>(CMainFrame::kProjectExplorer);
        return explorer ? explorer->ItemIndex(data) : QModelIndex();
    }
    /// Sets an item's check box as the user's click does; false when there is no such item.
    bool CheckTreeItem(int data, bool checked) const {
        const QModelIndex item = TreeItem(data);
        if (!item.isValid()) return false;
        auto* explorer = DockedPane<CProjectTreeView>(CMainFrame::kProjectExplorer);
        return explorer->Model()->setData(item, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    /// Makes an item current as the user's click does; false when there is no such item.
    bool SelectTreeItem(int data) const {
        const QModelIndex item = TreeItem(data);
        if (!item.isValid()) return false;
        DockedPane<CProjectTreeView>(CMainFrame::kProjectExplorer)->Tree()->setCurrentIndex(item);
        return true;
    }

    /// The pane's contents as the main frame docked them.
    template <typename Pane>
    Pane* DockedPane(CMainFrame::EPane pane) const {
        CMainFrame* frame = app ? app->MainFrame() : nullptr;
        return frame && frame->Pane(pane) ? qobject_cast<Pane*>(frame->Pane(pane)->widget()) : nullptr;
    }

    Testing::PrivateHome home;
    int lineSet = 0, grid = 0;
    std::vector<int32_t> setLines, gridLines;
    std::unique_ptr<CVADRO_ProjectApp> app;
    CVADRO_ProjectDoc* document = nullptr;
};

/// The base of a suite run on the program: a test (or its SetUp) starts it on the fixture project with
/// `OpenFrame`, and it is closed after each test.
class ProjectFrameTest : public Testing::ApplicationTest {
protected:
    void TearDown() override { frame_.reset(); }

    /// Starts the program afresh as ProjectFrame does; a fatal failure when no document opened. The
    /// program started before, and the home it made current, go first.
    void OpenFrame(const std::function<void(Orlo::Testing::FixtureProject&)>& prepare = {},
                   const Orlo::Testing::FixtureProjectOptions& options = {}) {
        frame_.reset();
        frame_ = std::make_unique<ProjectFrame>(prepare, options);
        ASSERT_NE(frame_->document, nullptr);
    }

    std::unique_ptr<ProjectFrame> frame_;
};

}  // namespace Orlo::ProjectManager::UiTesting
