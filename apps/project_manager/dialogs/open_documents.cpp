/*
 * Returns the application's active document as a list, empty when there is none, so callers can
 * loop without a null test.
 */
#include "apps/project_manager/dialogs/open_documents.h"

#include "apps/project_manager/app/vadro_project_app.h"

namespace Orlo::ProjectManager {

std::vector<CVADRO_ProjectDoc*> OpenProjectDocuments(const CVADRO_ProjectApp& app) {
    std::vector<CVADRO_ProjectDoc*> documents;
    if (CVADRO_ProjectDoc* open = app.ActiveDocument()) documents.push_back(open);
    return documents;
}

}  // namespace Orlo::ProjectManager
