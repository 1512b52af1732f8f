#include <memory>

#include "apps/project_manager/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "database/records/collection.h"
#include "database/records/gpr_line.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"

namespace Orlo::ProjectManager {

bool CImportCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    if (!Open()) return true;
    switch (id) {
        case kImportQrb:
            doc_.OnImportProject();
            break;
        case kRemoveObservations:
            doc_.OnRemoveObservations();
            break;
        case kSwapXYLines:
            doc_.OnSwapGridLines();
            break;
        case kEditDrillSize:
            doc_.OnEditDrillSize();
            break;
        case kZoomTo:
            doc_.OnZoomTo();
            break;
        case kPreview3D:
            doc_.OnPreview3D();
            break;
        default:
            break;
    }
    return true;
}

bool CImportCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (!Runs(id)) return false;
    const std::shared_ptr<Project> project = doc_.GetProject();
    if (!project) {
        state.enabled = false;
        return true;
    }
    const std::shared_ptr<DB::CDBCollection> collection = doc_.CurrentCollection();
    const std::shared_ptr<DB::CDBGprLine> line = doc_.CurrentLine();
    const bool grid = doc_.CurrentIsGrid();
    switch (id) {
        case kSwapXYLines:
            state.enabled = collection && !line && grid;
            break;
        case kZoomTo:
            // With nothing selected the state stays as it came.
            if (line)
                state.enabled = grid || line->HasGps();
            else if (collection)
                state.enabled = grid;
            break;
        case kPreview3D:
            try {
                state.enabled = collection && project->GetGridState(collection) == Project::GRID_HAS_SLICES;
            } catch (const CError&) {
                state.enabled = false;  // a slice record that cannot be read: nothing to show
            }
            break;
        default:
            state.enabled = true;
            break;
    }
    return true;
}

bool CImportCommands::Runs(int id) {
    switch (id) {
        case kImportQrb:
        case kRemoveObservations:
        case kSwapXYLines:
        case kEditDrillSize:
        case kZoomTo:
        case kPreview3D:
            return true;
        default:
            return false;
    }
}

}  // namespace Orlo::ProjectManager
