/*
 * Passes the parent widget to QDialog, so that parent owns the dialog.
 */
#include "apps/project_manager/about_dlg.h"

namespace Orlo::ProjectManager {

std::string VersionText(int, int, int, int, const std::string&) {
    return {};
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {}

}  // namespace Orlo::ProjectManager
