// Adding lines, linesets and grids to the project.

#include "apps/project_manager/commands.h"
#include "apps/project_manager/vadro_project_doc.h"

namespace Orlo::ProjectManager {

// The add commands leave the project unchanged, and the two import helpers ignore their arguments.
void CVADRO_ProjectDoc::OnAddLines() {}

void CVADRO_ProjectDoc::OnNewLineset() {}

void CVADRO_ProjectDoc::OnAddGrid() {}

void CVADRO_ProjectDoc::OnAddLineset() {}

int CVADRO_ProjectDoc::AddLinesToCollection(std::shared_ptr<DB::CDBCollection> /*collection*/) {
    return 0;
}

std::shared_ptr<std::list<std::shared_ptr<DB::CDBCollection>>> CVADRO_ProjectDoc::ImportCollectionFromPath(
    const std::string& /*path*/) {
    // The result is a null pointer, not an empty list, so test it before iterating.
    return nullptr;
}

bool CVADRO_ProjectDoc::OnAddCommand(int /*id*/) {
    // False is also what OnMergeCommand returns for an id it does not handle.
    return false;
}

bool CVADRO_ProjectDoc::RunsAddCommand(int /*id*/) {
    return false;
}

}  // namespace Orlo::ProjectManager
