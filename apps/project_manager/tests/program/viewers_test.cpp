// Starting the line and slice viewers (a stand-in viewer records the arguments it got), their enable
// rules, and the line and 3D preview windows the application opens, re-targets and closes.

#include <gtest/gtest.h>

#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMdiArea>
#include <QToolBar>
#include <algorithm>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/items/doc_viewers.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/panes/view_tree.h"
#include "apps/project_manager/tests/project_frame.h"
#include "apps/project_manager/views/map/map_frame.h"
#include "apps/project_manager/views/previews/preview_frames.h"
#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/grid_file.h"
#include "testing/test_paths.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::WriteFileBytes;
using Testing::ModalScript;
using Testing::Press;

/// A line whose name would split into three options if it ever went through one command line.
constexpr const char* kAwkwardLine = "a \"b\" -line=c";

Args Joined(Args head, const Args& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

/// The fixture project with one more line in "set1", named kAwkwardLine (a copy of "line 1").
void AddAwkwardLine(Orlo::Testing::FixtureProject& fixture) {
    const fs::path folder = fixture.WorkFolder() / "set1";
    const std::string stem = kAwkwardLine;
    for (const char* extension : {".HD", ".DT1"})
        fs::copy_file(folder / (std::string("line 1") + extension), folder / (stem + extension));
    std::list<fs::path> files;
    {
        change_directory here(folder);
        DB::CFile::GetLikeFiles(stem + ".HD", files);
    }
    const DB::CDBCollection set(fixture.Db(), fixture.lineSetId);
    const ICollection& importer = set;
    ASSERT_GT(importer.AddLine(stem + ".HD", stem, files, nullptr, nullptr, nullptr, nullptr, true, false,
                               Enum<UNIT_TYPE>(UNIT_TYPE::NONE)),
              0);
}

/// The fixture's grid file written as the slice viewer's preparation expects it: its lines in a lineset
/// and named as the grid's line records.
void MakeGridPreparable(Orlo::Testing::FixtureProject& fixture) {
    using Fixture = Orlo::Testing::FixtureProject;
    Orlo::Testing::GridFileOptions options;
    options.lines = Fixture::kGridLines;
    options.traces = static_cast<int>(Fixture::kGridTraces);
    options.samples = static_cast<int>(Fixture::kSamples);
    options.lineSpacing = Fixture::kGridSpacing;
    options.lineLength = (options.traces - 1) * Fixture::kStep;
    options.alongY = false;
    options.lineSets = {"Grid1"};
    Orlo::Testing::WriteSyntheticGrid(fixture.WorkFolder() / "Grid1" / "Grid1.jql", options);
    for (size_t i = 0; i < fixture.gridLines.size(); ++i) {
        DB::CDBGprLine line(fixture.Db(), fixture.gridLines[i]);
        line.Name(fs::path("Line" + std::to_string(i + 1)));
        line.Write();
    }
}

/// The program on the fixture project, its viewers replaced by scripts that start the stand-in viewer,
/// which records its arguments and ends at once.
class ViewersTest : public UiTesting::ProjectFrameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenFrame([](Orlo::Testing::FixtureProject& fixture) {
            AddAwkwardLine(fixture);
            MakeGridPreparable(fixture);
        }));
        work_ = project().WorkDir();
        programs_ = frame_->home / "programs";
        record_ = frame_->home / "argv.jsonl";
        fs::create_directories(programs_);
        app().AppDir(programs_.string());
    }

    CVADRO_ProjectDoc& doc() { return *frame_->document; }
    Project& project() { return doc().ProjectPtr(); }
    CVADRO_ProjectApp& app() { return *frame_->app; }

    /// The program `name` in the program folder: the stand-in viewer, recording before its arguments.
    void InstallViewer(const std::string& name) {
        const fs::path script = programs_ / name;
        WriteFileBytes(script, "#!/bin/sh\nexec '" +
                                   (Orlo::Testing::ProgramDir() / "orlo_fake_viewer").string() + "' '" +
                                   record_.string() + "' exit \"$@\"\n");
        fs::permissions(script, fs::perms::owner_all);
    }
    /// The arguments of every viewer started, in order (without the stand-in's own three).
    Args Recorded(size_t index) const {
        if (!fs::exists(record_)) return {};
        const QList<QByteArray> lines = QByteArray::fromStdString(ReadFileBytes(record_)).split('\n');
        if (static_cast<qsizetype>(index) >= lines.size()) return {};
        Args argv;
        for (const QJsonValue& a : QJsonDocument::fromJson(lines[static_cast<qsizetype>(index)]).array())
            argv.push_back(a.toString().toStdString());
        return argv.size() > 3 ? Args(argv.begin() + 3, argv.end()) : Args{};
    }
    size_t RecordedCount() const {
        if (!fs::exists(record_)) return 0;
        const std::string text = ReadFileBytes(record_);
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    /// Runs the command when its enable rule allows it.
    bool Run(int id) {
        app().Commands().UpdateAll();
        return app().Commands().State(id).enabled && app().Commands().Execute(id);
    }
    bool Enabled(int id) {
        app().Commands().UpdateAll();
        return app().Commands().State(id).enabled;
    }
    int AwkwardLineId() {
        const auto set = project().Collection(frame_->lineSet);
        const auto line = set ? set->Line(std::string(kAwkwardLine)) : nullptr;
        return line ? line->Id() : 0;
    }
    CProjectTreeView& explorer() {
        return *frame_->DockedPane<CProjectTreeView>(CMainFrame::kProjectExplorer);
    }

    fs::path work_;
    fs::path programs_;
    fs::path record_;
};

// In a feet project every viewer gets "-units=ft" first, then the project and the work folder; the line
// viewer then gets the current line's header, or the tree's checked lines one option per item (the
// awkward name stays one item); the slice viewer gets the grid file's full path last. Each run waits for
// the viewer, which has written its record by the time the command returns, and the window is back.
TEST_F(ViewersTest, EveryArgumentArrivesAsOneItem) {
    InstallViewer("VQ_Trevan");
    InstallViewer("VQ_Kordel");
    doc().SetDisplayUnits(UNIT_TYPE::FOOT);
    doc().SetModifiedFlag(false);
    const Args common = {"-units=ft", "-project=" + project().ProjectPath().string(),
                         "-workdir=" + work_.string()};
    const int awkward = AwkwardLineId();
    ASSERT_NE(awkward, 0);

    ModalScript script;
    doc().SelectItem(awkward, true);
    ASSERT_TRUE(Run(kOpenTrevan));
    ASSERT_EQ(RecordedCount(), 1u);
    EXPECT_EQ(Recorded(0), Joined(common, {"set1/a \"b\" -line=c.HD"}));
    EXPECT_TRUE(app().MainFrame()->isVisible());
    EXPECT_TRUE(doc().IsModified());

    // Checked in the tree, with another item current.
    CProjectTreeModel& tree = *explorer().Model();
    const QModelIndex item = explorer().ItemIndex(awkward);
    ASSERT_TRUE(item.isValid());
    tree.SetChecked(item, true);
    explorer().UpdateParentChecks();
    doc().SelectItem(-frame_->grid, true);
    ASSERT_TRUE(Run(kTrevan));
    const Args lines = CViewerCommands(doc()).LineArguments(false, false, true, false);
    EXPECT_EQ(Recorded(1), Joined(common, lines));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "-line=a \"b\" -line=c"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "-lf=a \"b\" -line=c.HD"), 1);
    tree.SetChecked(item, false);
    explorer().UpdateParentChecks();

    ASSERT_TRUE(Run(kKordel));
    EXPECT_EQ(Recorded(2), Joined(common, {(work_ / "Grid1" / "Grid1.jql").string()}));
    EXPECT_TRUE(app().MainFrame()->isVisible());
    EXPECT_EQ(RecordedCount(), 3u);
    EXPECT_TRUE(script.asked.empty());
}

// A viewer that is not in the program folder (none is installed here): a message naming it, the window back,
// the project not marked changed.
TEST_F(ViewersTest, AMissingViewerGivesAMessageAndTheWindowComesBack) {
    doc().SetModifiedFlag(false);
    doc().SelectItem(frame_->setLines.at(1), true);
    ModalScript script({Press(QMessageBox::Ok)});
    EXPECT_FALSE(CViewerCommands(doc()).LaunchViewer(doc().Viewers().TrevanArguments(true), "VQ_Trevan"));
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_NE(script.asked.front().find((programs_ / "VQ_Trevan").string()), std::string::npos);
    EXPECT_TRUE(app().MainFrame()->isVisible());
    EXPECT_FALSE(doc().IsModified());
}

// Folders in the project's database that climb out of the work folder are never handed to a viewer:
// the grid is not prepared (message 126) and the line is refused with a message; nothing starts.
TEST_F(ViewersTest, PathsLeavingTheWorkFolderStartNothing) {
    InstallViewer("VQ_Trevan");
    InstallViewer("VQ_Kordel");
    // The map reads what it draws of the lines once, while their folders are still sound (a line whose
    // header cannot be read at all stops the map's drawing, which is not what is tested here).
    doc().UpdateAllViews(kHintRedraw);
    DB::CInterpDatabase& db = *project().DB();
    for (const int collection : {frame_->lineSet, frame_->grid})
        db.Exec(
            "UPDATE file SET pathname = '../x' WHERE file_id = (SELECT file_id FROM collection WHERE "
            "collection_id = " +
            std::to_string(collection) + ");");
    project().FlushCollectionCache();

    doc().SelectItem(-frame_->grid, true);
    {
        ModalScript script({Press(QMessageBox::Ok)});
        ASSERT_TRUE(Run(kKordel));
        ASSERT_EQ(script.asked.size(), 1u);
        // The box says what stood in the way.
        EXPECT_EQ(script.asked.front(),
                  "Unable to view grid with Kordel.\nA problem occurred preparing grid data.\nThe grid file "
                  "../x/x.jql does not lie in the project's folder.");
    }
    EXPECT_THROW(doc().Viewers().KordelArguments(), CError);

    doc().SelectItem(frame_->setLines.at(1), true);
    {
        ModalScript script({Press(QMessageBox::Ok)});
        ASSERT_TRUE(Run(kOpenTrevan));
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_NE(script.asked.front().find("work folder"), std::string::npos);
    }
    EXPECT_EQ(RecordedCount(), 0u);
}

// The line viewer's commands need a line (current, or checked for the Tools command), the slice
// viewer's a grid with no line current.
TEST_F(ViewersTest, EnableRulesFollowTheSelection) {
    const struct {
        int item;
        bool checkLine;
        bool trevan, openTrevan, kordel;
    } cases[] = {
        {0, false, false, false, false},
        {0, true, true, false, false},
        {-frame_->lineSet, false, false, false, false},
        {frame_->setLines.at(0), false, true, true, false},
        {frame_->gridLines.at(0), false, true, true, false},
        {-frame_->grid, false, false, false, true},
        {-frame_->grid, true, true, false, true},
    };
    CProjectTreeModel& tree = *explorer().Model();
    const QModelIndex line = explorer().ItemIndex(frame_->setLines.at(2));
    ASSERT_TRUE(line.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + (c.checkLine ? " checked" : ""));
        tree.SetChecked(line, c.checkLine);
        explorer().UpdateParentChecks();
        doc().SelectItem(c.item, true);
        EXPECT_EQ(Enabled(kTrevan), c.trevan);
        EXPECT_EQ(Enabled(kOpenTrevan), c.openTrevan);
        EXPECT_EQ(Enabled(kKordel), c.kordel);
    }
}

/// Stand-ins for the preview windows: they note what they were asked.
class FakeLinePreview : public QMdiSubWindow, public ILinePreviewFrame {
public:
    void SetLine(std::shared_ptr<DB::CDBGprLine> line) override {
        shown = std::move(line);
        ++loads;
    }
    fs::path LineLocation() const override { return shown ? shown->GprFileLocation() : fs::path(); }
    void UpdateTitle() override { ++titles; }
    QMdiSubWindow* SubWindow() override { return this; }
    std::shared_ptr<DB::CDBGprLine> shown;
    int loads = 0, titles = 0;
};

using UiTesting::FakeSlicePreview;

/// The program with the stand-in preview windows registered (they are made on demand).
class PreviewsTest : public ViewersTest {
protected:
    void SetUp() override {
        ViewersTest::SetUp();
        app().Services().linePreview = [this](CVADRO_ProjectDoc&) {
            ++linesMade_;
            return new FakeLinePreview;
        };
        app().Services().slicePreview = [](CVADRO_ProjectDoc&) { return new FakeSlicePreview; };
    }
    FakeLinePreview* linePreview() { return dynamic_cast<FakeLinePreview*>(app().linePreviewFrame.data()); }
    FakeSlicePreview* slicePreview() { return dynamic_cast<FakeSlicePreview*>(app().previewFrame3D.data()); }
    QMdiArea& area() { return *app().MainFrame()->MdiArea(); }

    int linesMade_ = 0;
};

// With no line current the preview opens on the first line of the first collection, which becomes the
// current item of the tree too; another line re-targets the one frame; a line with the same header file
// only brings it to the top.
TEST_F(PreviewsTest, TheLinePreviewOpensOnceAndFollowsTheLine) {
    doc().SelectItem(0, true);
    ASSERT_EQ(doc().CurrentLine(), nullptr);
    ASSERT_TRUE(Run(kOpenLinePreview));
    FakeLinePreview* preview = linePreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(doc().CurrentLine(), nullptr);
    EXPECT_EQ(doc().CurrentCollection()->Id(), frame_->lineSet);
    EXPECT_EQ(preview->shown, doc().CurrentLine());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(CProjectTreeModel::ItemData(explorer().Tree()->currentIndex()), doc().CurrentLine()->Id());
    EXPECT_TRUE(explorer().Tree()->currentIndex().data(Qt::FontRole).value<QFont>().bold());

    const auto set = project().Collection(frame_->lineSet);
    const auto other = set->Line(frame_->setLines.at(2));
    EXPECT_EQ(app().ShowLinePreview(&doc(), other), nullptr);
    EXPECT_EQ(preview->shown, other);
    EXPECT_EQ(preview->titles, 1);

    // The same header through another record of the line.
    area().setActiveSubWindow(app().MainFrame()->MapFrame());
    const auto again = std::make_shared<DB::CDBGprLine>(*other);
    EXPECT_EQ(app().ShowLinePreview(&doc(), again), nullptr);
    EXPECT_EQ(preview->loads, 2);
    EXPECT_EQ(preview->titles, 1);
    EXPECT_EQ(area().activeSubWindow(), preview);
    EXPECT_EQ(linesMade_, 1);

    EXPECT_FALSE(explorer().SelectItemByData(123456));
}

// The 3D preview is made for the first grid and re-targeted only when asked to or for another grid; a
// line shown without a document is marked there; the slice viewer's return shows its slider.
TEST_F(PreviewsTest, TheSlicePreviewFollowsTheGrid) {
    const auto grid = project().Collection(frame_->grid);
    ASSERT_NE(app().ShowSlicePreview(&doc(), false, grid), nullptr);
    FakeSlicePreview* preview = slicePreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GridName(), grid->Name());
    EXPECT_EQ(app().ShowSlicePreview(&doc(), false, grid), nullptr);
    EXPECT_EQ(preview->loads, 1);
    EXPECT_EQ(app().ShowSlicePreview(&doc(), true, grid), nullptr);
    EXPECT_EQ(preview->loads, 2);
    EXPECT_EQ(preview->titles, 1);
    EXPECT_EQ(slicePreview(), preview);

    EXPECT_EQ(app().ShowLinePreview(nullptr, grid->Line(frame_->gridLines.at(1))), nullptr);
    EXPECT_EQ(preview->selected, frame_->gridLines.at(1));

    InstallViewer("VQ_Kordel");
    doc().SelectItem(-frame_->grid, true);
    ASSERT_TRUE(Run(kKordel));
    EXPECT_EQ(preview->sliders, 1);
    EXPECT_TRUE(app().MainFrame()->MapFrame()->SliceToolBar()->isVisibleTo(app().MainFrame()->MapFrame()));

    app().CloseSlicePreview();
    EXPECT_EQ(app().previewFrame3D, nullptr);
}

// Closing asks string 118 only when the closing frame is the project's last one; Cancel keeps the map
// and the project. A project without lines closes its line preview.
TEST_F(PreviewsTest, ClosingTheLastFrameAsksAndAProjectWithoutLinesHasNoPreview) {
    ASSERT_TRUE(Run(kOpenLinePreview));
    ASSERT_NE(linePreview(), nullptr);
    {
        ModalScript script;
        EXPECT_TRUE(app().ConfirmCloseProject());
        EXPECT_TRUE(script.asked.empty());
    }
    app().CloseLinePreview();
    EXPECT_EQ(app().linePreviewFrame, nullptr);
    CChildFrame* map = app().MainFrame()->MapFrame();
    ASSERT_NE(map, nullptr);
    {
        ModalScript script({Press(QMessageBox::Cancel)});
        map->close();
        QApplication::processEvents();
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_EQ(script.asked.front(),
                  "Closing the window will close the current project. \nAre you sure you want to close "
                  "fixture.qrb?");
    }
    EXPECT_EQ(app().MainFrame()->MapFrame(), map);
    EXPECT_EQ(app().ActiveDocument(), &doc());

    ASSERT_TRUE(Run(kOpenLinePreview));
    ASSERT_NE(linePreview(), nullptr);
    project().DeleteCollection("set1");
    project().DeleteCollection("Grid1");
    ASSERT_EQ(project().LineCount(), 0u);
    ASSERT_TRUE(Run(kOpenLinePreview));
    EXPECT_EQ(app().linePreviewFrame, nullptr);
    EXPECT_EQ(linesMade_, 2);
}

}  // namespace
}  // namespace Orlo::ProjectManager
