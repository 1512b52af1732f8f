// The main window's toolbars: every button shows the icon theme's picture of its command or one of the
// suite's drawn pictures, never a bare text or a letter tile.

#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QString>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/frame/main_frame.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "testing/ui/toolbar_pictures.h"

namespace Orlo::ProjectManager {
namespace {

class ToolbarPicturesTest : public Testing::ApplicationTest {
protected:
    Testing::PrivateHome home_;
    std::filesystem::path settings_ = home_ / "settings.ini";
};

TEST_F(ToolbarPicturesTest, EveryToolbarButtonHasTheThemesPictureOrADrawnOne) {
    std::ofstream(settings_) << "[Settings]\ndo_not_show_gettingstarted_dlg=1\n";
    CVADRO_ProjectApp app(settings_);
    CMainFrame frame(app);
    ASSERT_TRUE(frame.LoadFrame());
    // The main window's own toolbars (the panes' bars show the explorer's item pictures).
    EXPECT_GT(Orlo::Testing::CheckToolbarPictures(
                  frame.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)),
              25);
}

}  // namespace
}  // namespace Orlo::ProjectManager
