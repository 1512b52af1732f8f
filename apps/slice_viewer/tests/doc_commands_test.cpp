// The document's commands as the main window runs them: enabled with a grid that has slices, and
// handed to the active grid's document.

#include "apps/slice_viewer/app/doc_commands.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel::Testing {
namespace {

namespace fs = std::filesystem;

class DocCommandsTest : public Orlo::Testing::ApplicationTest {
protected:
    Orlo::Testing::PrivateHome home_;
    Orlo::Testing::ScopedEnv data_{"XDG_DATA_HOME", home_ / "data"};
};

TEST_F(DocCommandsTest, ExportsRunOnTheActiveGridThroughTheFileDialog) {
    CDRNApp app;
    std::vector<std::string> proposals;
    std::string chosen;
    app.Services().saveFileName = [&](const std::string&, const std::string&, const std::string&,
                                      const std::string& proposed) {
        proposals.push_back(proposed);
        return chosen;
    };
    ASSERT_TRUE(app.InitInstance({}));
    Orlo::Ui::CCommandRouter& router = app.MainFrame()->Commands();
    router.UpdateAll();
    EXPECT_FALSE(router.State(kIdExportCurrentSlice).enabled);

    fs::create_directories(home_ / "grid");
    const std::string grid = WriteGrid(home_ / "grid", CrossedGrid()).string();
    CDRNDoc* document = app.OpenDocumentFile(grid);
    ASSERT_NE(document, nullptr);
    QCoreApplication::processEvents();
    for (const int id : {kIdExportVolume, kIdExportAllSlices, kIdExportCurrentSlice})
        EXPECT_TRUE(router.State(id).enabled) << id;

    document->SetCurrentSlice(2);
    chosen = (home_ / "grid" / "out.grd").string();
    ASSERT_TRUE(router.Execute(kIdExportCurrentSlice));
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals[0], "g");
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(home_ / "grid"))
        if (entry.path().extension() == ".grd") written.push_back(entry.path().filename());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].rfind("out_3[", 0), 0u) << written[0];
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
