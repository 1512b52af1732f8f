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
#include "apps/viewer_common/paint/drawn_icon.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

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
    int buttons = 0;
    // The main window's own toolbars (the panes' bars show the explorer's item pictures).
    for (QToolBar* bar : frame.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        for (QAction* placed : bar->actions()) {
            // The buttons a toolbar shows; a list or a label in a command's place is no button.
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(placed));
            if (!button) continue;
            ++buttons;
            const QAction* action = button->defaultAction();
            const QIcon icon = button->icon();
            SCOPED_TRACE(action ? action->toolTip().toStdString() + " (" +
                                      action->data().toString().toStdString() + ")"
                                : button->objectName().toStdString());
            EXPECT_FALSE(action && action->toolTip().isEmpty()) << "the button keeps its tip";
            EXPECT_TRUE(Orlo::IsDrawnIcon(icon) ||
                        (!icon.name().isEmpty() && QIcon::hasThemeIcon(icon.name())))
                << "icon " << icon.name().toStdString();
        }
    EXPECT_GT(buttons, 25);
}

}  // namespace
}  // namespace Orlo::ProjectManager
