// The preview windows in the main window: the line preview and the 3D preview, one of each at most.

#include <QMdiSubWindow>

#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/vadro_project_doc.h"

namespace Orlo::ProjectManager {

QMdiSubWindow* CVADRO_ProjectApp::ShowLinePreview(CVADRO_ProjectDoc* /*document*/,
                                                  std::shared_ptr<DB::CDBGprLine> /*line*/) {
    return nullptr;
}

void CVADRO_ProjectApp::CloseLinePreview() {}

QMdiSubWindow* CVADRO_ProjectApp::ShowSlicePreview(CVADRO_ProjectDoc* /*document*/, bool /*replace*/,
                                                   std::shared_ptr<DB::CDBCollection> /*grid*/) {
    return nullptr;
}

void CVADRO_ProjectApp::CloseSlicePreview() {}

bool CVADRO_ProjectApp::ConfirmCloseProject() {
    return true;
}

}  // namespace Orlo::ProjectManager
