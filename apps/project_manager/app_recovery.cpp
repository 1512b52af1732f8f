/*
 * Both calls answer false at once; no folder is looked at, offered or opened.
 */
#include "apps/project_manager/vadro_project_app.h"

namespace Orlo::ProjectManager {

bool CVADRO_ProjectApp::RecoverWorkFolders() {
    return false;
}

bool CVADRO_ProjectApp::IsAbandonedWorkFolder(const std::filesystem::path&) {
    return false;
}

}  // namespace Orlo::ProjectManager
