// The slice viewer started as the project manager starts it: by its own command, which brings the grid
// file up to date, builds the viewer's arguments and starts the viewer in the project's work folder, on
// the fixture project's grid and on a grid added with Add Grid (whose lines the import puts in folders of
// their own). The viewer is the real program, run unattended: it opens the grid, saves a picture of its
// window and closes, handing its slices over; the project manager then reads them and its slice preview
// shows them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QStringList>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/items/doc_viewers.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/tests/project_frame.h"
#include "apps/project_manager/views/map/map_frame.h"
#include "apps/project_manager/views/map/map_view.h"
#include "apps/project_manager/views/previews/kordel.h"
#include "apps/project_manager/views/previews/kordel_frame.h"
#include "apps/project_manager/views/slider_button.h"
#include "database/records/collections/collection.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/fixture_project/fixture_slices.h"
#include "testing/fixture_project/slice_images.h"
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

// The slices handed over come back with the project: saved, closed and opened again, the map's slider
// holds every slice, and the map shows the slice chosen on it.
TEST_F(SliceViewerStartTest, TheHandedOverSlicesAndTheirSliderComeBackWithTheProject) {
    const int gridId = frame_->grid;
    ASSERT_NO_FATAL_FAILURE(ViewAndExpectSlices(project().Collection(gridId)));
    Project::_SLICE_INFO info;
    fs::path image;
    ASSERT_TRUE(project().GetSliceInfo(project().Collection(gridId), info, image, false));
    ASSERT_GE(info.count, 2);
    // Each slice in colours of its own, so that the map's picture tells which it shows.
    ASSERT_TRUE(Orlo::Testing::WriteSliceImages(image.parent_path(), info.count, 64));
    const fs::path qrb = frame_->home / "saved.qrb";
    ASSERT_TRUE(doc().DoSave(QString::fromStdString(qrb.string())));
    doc().SetModifiedFlag(false);
    app().CloseActiveDocument();
    frame_->document = app().OpenDocumentFile(QString::fromStdString(qrb.string()));
    ASSERT_NE(frame_->document, nullptr);

    doc().SelectItem(-gridId, true);
    doc().UpdateAllViews(kHintZoomTo);
    CChildFrame* map = app().MainFrame()->MapFrame();
    ASSERT_NE(map, nullptr);
    app().MainFrame()->resize(1000, 800);
    app().MainFrame()->show();
    map->showMaximized();
    QCoreApplication::processEvents();
    CMapView& view = *map->MapView();
    ASSERT_FALSE(view.size().isEmpty());
    view.RenderPending();
    view.RenderPending();
    QCoreApplication::processEvents();
    ASSERT_FALSE(map->SliceToolBar()->isHidden()) << "the slider is gone";
    auto* slider = map->SliceToolBar()->findChild<CCustomSliderCtrl*>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->maximum(), info.count);
    // The user steps down to the second slice.
    QTest::keyClick(slider, Qt::Key_PageDown);
    int count = 0;
    EXPECT_EQ(project().GetSliceIdx(count), 1);
    view.RenderPending();
    view.RenderPending();
    const QImage picture = view.grab().toImage();
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <
               40;
    };
    const auto share = [&](int slice) {
        int hits = 0;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2) {
                const QColor pixel = picture.pixelColor(x, y);
                for (int cell = 0; cell < 4; ++cell)
                    if (near(pixel, Orlo::Testing::SliceCellColour(slice, cell % 2, cell / 2))) {
                        ++hits;
                        break;
                    }
            }
        return double(hits) / ((picture.width() / 2) * (picture.height() / 2));
    };
    EXPECT_GT(share(1), 0.05) << "the chosen slice is not on the map";
    EXPECT_LT(share(0), 0.01) << "the map still shows the first slice";
}

// A grid whose line files are all gone is not handed to the viewer, and the box says why.
TEST_F(SliceViewerStartTest, AGridWithoutItsLineFilesSaysWhyItCannotBeViewed) {
    const std::shared_ptr<DB::CDBCollection> grid = project().Collection(frame_->grid);
    ASSERT_NE(grid, nullptr);
    std::vector<fs::path> headers;
    for (const auto& entry : fs::recursive_directory_iterator(project().WorkDir() / grid->Folder()))
        if (entry.path().extension() == ".HD" || entry.path().extension() == ".hd")
            headers.push_back(entry.path());
    ASSERT_FALSE(headers.empty());
    for (const fs::path& header : headers) fs::remove(header);
    fs::remove(Note("args"));
    doc().SelectItem(-grid->Id(), true);
    ModalScript script({Testing::Press(QMessageBox::Ok)});
    ASSERT_TRUE(app().Commands().Execute(kKordel));
    EXPECT_TRUE(script.Finished());
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_EQ(script.asked[0],
              "Unable to view grid with Kordel.\nA problem occurred preparing grid data.\nNone of "
              "the grid's " +
                  std::to_string(frame_->gridLines.size()) +
                  " line(s) could be read; their files are missing or damaged.");
    EXPECT_FALSE(fs::exists(Note("args"))) << "the viewer was started";
}

}  // namespace
}  // namespace Orlo::ProjectManager
