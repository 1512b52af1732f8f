// The preview windows as a surveyor moves between projects and items: a project that closes takes its
// windows with it before its database goes, the line preview follows the line chosen and the processing
// of its line, the 3D preview follows a grid chosen, and an item the project cannot find brings up the
// map.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/tests/project_frame.h"
#include "apps/project_manager/views/map/map_frame.h"
#include "apps/project_manager/views/previews/kordel_frame.h"
#include "apps/project_manager/views/previews/trevan.h"
#include "apps/project_manager/views/previews/trevan_frame.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/synthetic/grid_file.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/ui/modal_script.h"
#include "utils/files/stored_path.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Testing::ModalScript;
using Testing::OpenFiles;

/// A small synthetic line `stem` with its two files; the header's path.
fs::path WriteLine(const fs::path& stem) {
    Orlo::Testing::SyntheticLineOptions options;
    options.traces = 20;
    options.samples = 64;
    return Orlo::Testing::WriteSyntheticLine(stem, options).hd;
}

/// The program on the fixture project with its own preview windows.
class PreviewsFollowTest : public UiTesting::ProjectFrameTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenFrame()); }

    CVADRO_ProjectApp& app() { return *frame_->app; }
    CVADRO_ProjectDoc& doc() { return *app().ActiveDocument(); }
    QMdiArea& area() { return *app().MainFrame()->MdiArea(); }
    CTrevanFrame* linePreview() { return dynamic_cast<CTrevanFrame*>(app().linePreviewFrame.data()); }
    CKordelFrame* slicePreview() { return dynamic_cast<CKordelFrame*>(app().previewFrame3D.data()); }
    bool Run(int id) {
        app().Commands().UpdateAll();
        return app().Commands().State(id).enabled && app().Commands().Execute(id);
    }
    /// The open project's document becomes the one the fixture closes at the end.
    void Opened() { frame_->document = app().ActiveDocument(); }
    /// Leaves the open project with nothing to save, so that closing it asks nothing.
    void Unmodified() {
        if (app().ActiveDocument()) doc().SetModifiedFlag(false);
    }

    /// What the windows of the main window's area show of any project but the open one: each such
    /// window's name and the line files it shows; empty when none does.
    std::string StaleWindows() {
        const CVADRO_ProjectDoc* open = app().ActiveDocument();
        const fs::path work = open && open->GetProject() ? open->GetProject()->WorkDir() : fs::path();
        std::string stale;
        for (QMdiSubWindow* window : area().subWindowList()) {
            const CVADRO_ProjectDoc* shown = nullptr;
            if (auto* map = dynamic_cast<CChildFrame*>(window))
                shown = &map->GetDocument();
            else if (auto* line = dynamic_cast<CTrevanFrame*>(window))
                shown = &line->GetDocument();
            else if (auto* slices = dynamic_cast<CKordelFrame*>(window))
                shown = &slices->GetDocument();
            if (shown != open) stale += window->objectName().toStdString() + " of another document; ";
            for (const CTrevan* view : window->findChildren<CTrevan*>())
                if (!view->LinePath().empty() && (work.empty() || !IsInsideFolder(work, view->LinePath())))
                    stale += view->LinePath().string() + "; ";
        }
        return stale;
    }
    /// The line files the line preview shows; empty without one.
    fs::path PreviewedLine() {
        CTrevanFrame* preview = linePreview();
        return preview && preview->View() ? preview->View()->LinePath() : fs::path();
    }
};

// Project A with its map, line preview and 3D preview; then B opened, a new project (given lines), and A
// again: each project closing takes its previews with it before its database closes, and each project
// opening shows its own first line.
TEST_F(PreviewsFollowTest, AnotherProjectClosesTheWindowsOfTheOneBefore) {
    const fs::path a = frame_->home / "fixture.qrb";
    const fs::path b = frame_->home / "other.qrb";
    Orlo::Testing::FixtureProjectOptions other;
    other.extraLines = 1;
    UiTesting::PackFixture(b, {}, other);
    fs::create_directories(frame_->home / "picked");
    const fs::path picked = WriteLine(frame_->home / "picked" / "FIELD1");

    doc().SelectItem(frame_->setLines.at(1), true);
    ASSERT_NE(app().ShowLinePreview(&doc(), doc().CurrentLine()), nullptr);
    ASSERT_NE(app().ShowSlicePreview(&doc(), false, doc().ProjectPtr().Collection(frame_->grid)), nullptr);
    ASSERT_NE(app().MainFrame()->MapFrame(), nullptr);
    ASSERT_NE(slicePreview(), nullptr);
    ASSERT_FALSE(PreviewedLine().empty());
    const fs::path workA = doc().ProjectPtr().WorkDir();

    Unmodified();
    ASSERT_NE(app().OpenDocumentFile(QString::fromStdString(b.string())), nullptr);
    Opened();
    const fs::path workB = doc().ProjectPtr().WorkDir();
    EXPECT_NE(workB, workA);
    EXPECT_EQ(StaleWindows(), "");
    EXPECT_EQ(slicePreview(), nullptr);
    ASSERT_NE(app().MainFrame()->MapFrame(), nullptr);
    EXPECT_EQ(&app().MainFrame()->MapFrame()->GetDocument(), &doc());
    EXPECT_TRUE(IsInsideFolder(workB, PreviewedLine())) << PreviewedLine();

    // A new project has no line to show: the line preview goes with B, and the first lines added open
    // it again on one of them.
    Unmodified();
    if (!app().DoNotShowGettingStarted()) app().OnUseGettingStarted();
    app().OnFileNew();
    Opened();
    ASSERT_NE(app().ActiveDocument(), nullptr);
    EXPECT_EQ(app().linePreviewFrame, nullptr);
    EXPECT_EQ(app().previewFrame3D, nullptr);
    EXPECT_EQ(StaleWindows(), "");
    {
        ModalScript script({OpenFiles({picked})});
        ASSERT_TRUE(Run(kAddLines));
        EXPECT_EQ(script.unexpected, 0);
    }
    const fs::path workNew = doc().ProjectPtr().WorkDir();
    EXPECT_TRUE(IsInsideFolder(workNew, PreviewedLine())) << PreviewedLine();
    EXPECT_EQ(PreviewedLine().filename(), "FIELD1.HD");
    EXPECT_EQ(StaleWindows(), "");

    Unmodified();
    ASSERT_NE(app().OpenDocumentFile(QString::fromStdString(a.string())), nullptr);
    Opened();
    EXPECT_EQ(StaleWindows(), "");
    EXPECT_TRUE(IsInsideFolder(doc().ProjectPtr().WorkDir(), PreviewedLine())) << PreviewedLine();
    QApplication::processEvents();
    EXPECT_EQ(StaleWindows(), "");

    // The program closing with the previews open lets them go with the project too.
    ASSERT_NE(app().ShowSlicePreview(&doc(), false, doc().ProjectPtr().Collection(frame_->grid)), nullptr);
    Unmodified();
    frame_->app.reset();
    frame_->document = nullptr;
}

// The line preview shows the line chosen in the tree, without coming to the top, and keeps it while a
// collection or the project is chosen.
TEST_F(PreviewsFollowTest, TheLinePreviewFollowsTheSelection) {
    const std::vector<int32_t>& lines = frame_->setLines;
    doc().SelectItem(lines.at(0), true);
    ASSERT_NE(app().ShowLinePreview(&doc(), doc().CurrentLine()), nullptr);
    CTrevanFrame* preview = linePreview();
    ASSERT_NE(preview, nullptr);
    CChildFrame* map = app().MainFrame()->MapFrame();
    ASSERT_NE(map, nullptr);
    area().setActiveSubWindow(map);

    const struct {
        const char* name;
        int item;
        int32_t shown;
        const char* title;
    } cases[] = {
        {"another line", lines.at(1), lines.at(1), "set1"},
        {"its lineset", -frame_->lineSet, lines.at(1), "set1"},
        {"the grid", -frame_->grid, lines.at(1), "set1"},
        {"a line of the grid", frame_->gridLines.at(0), frame_->gridLines.at(0), "Grid1"},
        {"the project", 0, frame_->gridLines.at(0), "Grid1"},
        {"the line before", lines.at(1), lines.at(1), "set1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc().SelectItem(c.item, true);
        ASSERT_NE(preview->Line(), nullptr);
        EXPECT_EQ(preview->Line()->Id(), c.shown);
        EXPECT_EQ(preview->windowTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(area().activeSubWindow(), map);
    }
}

// An open 3D preview follows a grid chosen in the tree, not a lineset nor a line; none opens for a grid
// chosen while it is closed. An item the project cannot find clears the selection and brings up the map
// view, made again when it had been closed.
TEST_F(PreviewsFollowTest, TheSlicePreviewFollowsAGridAndAnUnknownItemBringsUpTheMap) {
    Orlo::Testing::GridFileOptions options;
    options.lines = 2;
    options.traces = 20;
    options.samples = 64;
    const fs::path jql = frame_->home / "picked" / "site" / "site.jql";
    fs::create_directories(jql.parent_path());
    Orlo::Testing::WriteSyntheticGrid(jql, options);
    for (int l = 1; l <= options.lines; ++l)
        WriteLine(jql.parent_path() / Orlo::Testing::GridDataFileName(options, l, 1));
    const auto imported = doc().ImportCollectionFromPath(jql.string()).collections;
    ASSERT_TRUE(imported && imported->size() == 1u);
    const std::shared_ptr<DB::CDBCollection> site = imported->front();
    ASSERT_TRUE(site->IsGrid());

    doc().SelectItem(-site->Id(), true);
    EXPECT_EQ(app().previewFrame3D, nullptr);
    ASSERT_NE(app().ShowSlicePreview(&doc(), false, doc().ProjectPtr().Collection(frame_->grid)), nullptr);
    CKordelFrame* preview = slicePreview();
    ASSERT_NE(preview, nullptr);
    const struct {
        const char* name;
        int item;
        fs::path shown;
    } cases[] = {
        {"the other grid", -site->Id(), site->Name()},
        {"a lineset", -frame_->lineSet, site->Name()},
        {"a line of the first grid", frame_->gridLines.at(0), site->Name()},
        {"the first grid", -frame_->grid, "Grid1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc().SelectItem(c.item, true);
        EXPECT_EQ(slicePreview(), preview);
        EXPECT_EQ(preview->GridName(), c.shown);
    }

    // The map comes to the top, and is made again once closed.
    CChildFrame* map = app().MainFrame()->MapFrame();
    ASSERT_NE(map, nullptr);
    area().setActiveSubWindow(preview);
    doc().SelectItem(987654, true);
    EXPECT_EQ(doc().CurrentCollection(), nullptr);
    EXPECT_EQ(doc().CurrentLine(), nullptr);
    EXPECT_EQ(area().activeSubWindow(), map);
    delete map;
    ASSERT_EQ(app().MainFrame()->MapFrame(), nullptr);
    doc().SelectItem(-frame_->grid, true);
    EXPECT_EQ(app().MainFrame()->MapFrame(), nullptr) << "a grid found brings up no map";
    doc().SelectItem(987654, true);
    ASSERT_NE(app().MainFrame()->MapFrame(), nullptr);
    EXPECT_EQ(&app().MainFrame()->MapFrame()->GetDocument(), &doc());
    EXPECT_EQ(area().activeSubWindow(), app().MainFrame()->MapFrame());
    Unmodified();
}

}  // namespace
}  // namespace Orlo::ProjectManager
