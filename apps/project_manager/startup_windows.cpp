/*
 * The splash window paints its stored image at its own top-left corner. The getting-started dialog
 * records the do-not-show flag it was made with and the choice passed to Choose, where a later
 * call replaces the earlier one.
 */
#include "apps/project_manager/startup_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPainter>

#include "apps/project_manager/vadro_project_app.h"

namespace Orlo::ProjectManager {

void CSplashWnd::ShowSplashScreen() {}
void CSplashWnd::HideSplashScreen() {}
CSplashWnd* CSplashWnd::Current() {
    return nullptr;
}
CSplashWnd::CSplashWnd() = default;
void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter(this).drawPixmap(0, 0, image_);
}

CGettingStartedDlg::CGettingStartedDlg(CVADRO_ProjectApp& app, bool doNotShow, QWidget* parent)
    : QDialog(parent), app_(app), doNotShow_(doNotShow) {}
void CGettingStartedDlg::RunChoice() {}
void CGettingStartedDlg::Choose(EChoice choice) {
    choice_ = choice;
}

int DropKind(const QStringList&) {
    return 0;
}

}  // namespace Orlo::ProjectManager
