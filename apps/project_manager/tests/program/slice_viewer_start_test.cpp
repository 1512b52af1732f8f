// The slice viewer started as the project manager starts it: by its own command, which brings the grid
// file up to date, builds the viewer's arguments and starts the viewer in the project's work folder, on
// the fixture project's grid and on a grid added with Add Grid (whose lines the import puts in folders of
// their own). The viewer is the real program, run unattended: it opens the grid, saves a picture of its
// window and closes, handing its slices over; the project manager then reads them and its slice preview
// shows them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/project_manager/commands/commands.h"
#include "apps/project_manager/document/items/doc_viewers.h"
#include "apps/project_manager/tests/project_frame.h"
#include "apps/project_manager/views/previews/kordel.h"
#include "apps/project_manager/views/previews/kordel_frame.h"
#include "database/records/collections/collection.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/fixture_project/fixture_slices.h"
#include "testing/fixture_project/survey_grid.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::WriteFileBytes;
using Testing::ModalScript;
using Testing::SaveTo;

class SliceViewerStartTest : public UiTesting::ProjectFrameTest {
protected:
    void SetUp() override {
        // The fixture's grid as the sample project holds it.
        Orlo::Testing::FixtureProjectOptions options;
        options.gridLineSet = true;
        ASSERT_NO_FATAL_FAILURE(OpenFrame({}, options));
        // The viewer's own files (its log) stay in the test's home.
        data_.emplace("XDG_DATA_HOME", frame_->home / "data");
        programs_ = frame_->home / "programs";
        fs::create_directories(programs_);
        app().AppDir(programs_.string());
        InstallViewer();
    }

    CVADRO_ProjectDoc& doc() { return *frame_->document; }
    Project& project() { return doc().ProjectPtr(); }
    CVADRO_ProjectApp& app() { return *frame_->app; }

    /// The program folder's "VQ_Kordel": the real viewer, in the folder and with the arguments it was
    /// given (noted first), told only to run unattended (its picture saved, its boxes dismissed and named
    /// on its standard error, then closed as the user closes it).
    void InstallViewer() {
        const fs::path script = programs_ / "VQ_Kordel";
        WriteFileBytes(script, "#!/bin/sh\npwd -P > '" + Note("cwd").string() +
                                   "'\nprintf '%s\\n' \"$@\" > '" + Note("args").string() + "'\nexec '" +
                                   (Orlo::Testing::ProgramDir() / "VQ_Kordel").string() +
                                   "' \"$@\" '--screenshot=" + Note("png").string() + "' 2> '" +
                                   Note("err").string() + "'\n");
        fs::permissions(script, fs::perms::owner_all);
    }
    fs::path Note(const std::string& what) const { return frame_->home / ("viewer." + what); }

    /// Starts the viewer on the grid by the project manager's command, and checks that it opened the
    /// grid as the project manager started it, and handed over slices that the slice preview shows.
    void ViewAndExpectSlices(const std::shared_ptr<DB::CDBCollection>& grid) {
        ASSERT_NE(grid, nullptr);
        for (const char* what : {"cwd", "args", "png", "err"}) fs::remove(Note(what));
        doc().SelectItem(-grid->Id(), true);
        {
            ModalScript script;
            ASSERT_TRUE(app().Commands().Execute(kKordel));
            EXPECT_TRUE(script.asked.empty()) << script.asked.front();
        }
        const std::string errors = fs::exists(Note("err")) ? ReadFileBytes(Note("err")) : "";
        ASSERT_TRUE(fs::exists(Note("png"))) << "the viewer opened no grid:\n" << errors;
        EXPECT_EQ(errors.find("dismissed"), std::string::npos) << "the viewer showed boxes:\n" << errors;
        EXPECT_EQ(ReadFileBytes(Note("cwd")), fs::canonical(project().WorkDir()).string() + "\n");
        std::string expected;
        for (const std::string& argument : doc().Viewers().KordelArguments()) expected += argument + "\n";
        EXPECT_EQ(ReadFileBytes(Note("args")), expected);

        // The slices the viewer handed over are the project's, and the slice preview shows them.
        Project::_SLICE_INFO info;
        fs::path image;
        ASSERT_TRUE(project().GetSliceInfo(grid, info, image, false));
        EXPECT_GT(info.count, 0);
        EXPECT_TRUE(fs::is_regular_file(image)) << image;
        // The preview shows the slices of grids recorded by a system that makes them.
        ASSERT_TRUE(Orlo::Testing::MakeGridSliceCapable(project(), grid->Name().string()));
        app().ShowSlicePreview(&doc(), true, grid);
        auto* preview = dynamic_cast<CKordelFrame*>(app().previewFrame3D.data());
        ASSERT_NE(preview, nullptr);
        QCoreApplication::processEvents();
        EXPECT_TRUE(preview->ShowsPanes()) << preview->MessageText().toStdString();
        ASSERT_NE(preview->SplitWindow()->PlanView(), nullptr);
        EXPECT_FALSE(preview->SplitWindow()->PlanView()->SliceImage().isNull());
    }

    fs::path programs_;
    std::optional<Orlo::Testing::ScopedEnv> data_;
};

TEST_F(SliceViewerStartTest, TheFixtureProjectsGridOpensAndItsSlicesReachThePreview) {
    ViewAndExpectSlices(project().Collection(frame_->grid));
}

// The survey's lines stand directly in its grid file, with no LineSet around them: the import gives the
// grid's own file the lineset the viewer reads, and the lines the folders of their own.
TEST_F(SliceViewerStartTest, AGridAddedWithAddGridOpensAndItsSlicesReachThePreview) {
    const fs::path jql = frame_->home / "picked" / "site" / "site.jql";
    Orlo::Testing::WriteSurveyGrid(jql);
    {
        ModalScript script({SaveTo(jql)});
        ASSERT_TRUE(app().Commands().Execute(kAddGrid));
        EXPECT_TRUE(script.Finished());
    }
    project().FillCollectionCache();
    const std::shared_ptr<DB::CDBCollection> grid = project().Collection("site");
    ASSERT_NE(grid, nullptr);
    const fs::path file = project().WorkDir() / grid->Filename();
    EXPECT_NE(ReadFileBytes(file).find("<LineSet name=\"site\">"), std::string::npos);
    for (const char* line : {"Line1", "Line2", "Line3"})
        EXPECT_TRUE(fs::is_regular_file(file.parent_path() / line / (std::string(line) + ".DT1"))) << line;
    ViewAndExpectSlices(grid);
}

}  // namespace
}  // namespace Orlo::ProjectManager
