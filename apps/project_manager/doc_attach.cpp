// Attaching files to the project, a collection or a line.

#include "apps/project_manager/commands.h"
#include "apps/project_manager/vadro_project_doc.h"

namespace Orlo::ProjectManager {

void CVADRO_ProjectDoc::OnAttachFile() {}

bool CVADRO_ProjectDoc::AttachFiles(const std::string& /*path*/) {
    return false;
}

bool CVADRO_ProjectDoc::OnAttachCommand(int /*id*/) {
    return false;
}

bool CVADRO_ProjectDoc::RunsAttachCommand(int /*id*/) {
    return false;
}

}  // namespace Orlo::ProjectManager
