#include <memory>

#include "apps/project_manager/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "database/records/collection.h"
#include "database/records/coordinate_system.h"
#include "project/project.h"

namespace Orlo::ProjectManager {

bool CPositionCommands::Runs(int id) {
    switch (id) {
        case kProjectRelationshipWizard:
        case kProjectRelationshipAuto:
        case kProjectRelationshipUndefine:
        case kResetToNorth:
        case kGridRelationshipWizard:
        case kGridRelationshipAuto:
        case kItemRelationshipWizard:
        case kItemRelationshipAuto:
        case kGpsLatency:
        case kGpsOffset:
            return true;
        default:
            return false;
    }
}

bool CPositionCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    if (!Open()) return true;
    switch (id) {
        case kProjectRelationshipWizard:
            doc_.OnProjectPositionWizard();
            break;
        case kProjectRelationshipAuto:
            doc_.OnProjectPositionAuto();
            break;
        case kProjectRelationshipUndefine:
            doc_.OnUndefineProjectRelationship();
            break;
        case kResetToNorth:
            doc_.OnResetToNorth();
            break;
        case kGridRelationshipWizard:
        case kItemRelationshipWizard:
            doc_.OnItemPositionWizard();
            break;
        case kGridRelationshipAuto:
        case kItemRelationshipAuto:
            doc_.OnItemPositionAuto();
            break;
        case kGpsLatency:
            doc_.OnGpsLatency();
            break;
        default:
            doc_.OnGpsOffset();
            break;
    }
    return true;
}

bool CPositionCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (!Runs(id)) return false;
    const std::shared_ptr<Project> project = doc_.GetProject();
    if (!project) {
        state.enabled = false;
        return true;
    }
    // Walked rather than looked up: the enable rules run all the time, and a project without the
    // global system would log its absence at every turn.
    const auto globalDefined = [&project] {
        for (auto it = project->GCSBegin(), end = project->GCSEnd(); it != end; ++it)
            if (it->Id() == 1) return it->TransformDefined();
        return false;
    };
    const std::shared_ptr<DB::CDBCollection> collection = doc_.CurrentCollection();
    const bool grid = collection && doc_.CurrentIsGrid();
    const bool gridWithGps = grid && collection->HasGps() && globalDefined();
    switch (id) {
        case kProjectRelationshipWizard:
        case kResetToNorth:
            state.enabled = true;
            break;
        case kProjectRelationshipUndefine:
            state.enabled = globalDefined();
            break;
        case kGridRelationshipWizard:
            state.enabled = grid;
            break;
        case kGridRelationshipAuto:
            state.enabled = gridWithGps;
            break;
        case kItemRelationshipWizard:
        case kItemRelationshipAuto: {
            const bool forGrid = id == kItemRelationshipWizard ? grid : gridWithGps;
            if (collection)
                state.enabled = !doc_.CurrentLine() && forGrid;
            else
                state.enabled = !doc_.CurrentLine();
            break;
        }
        default:  // the automatic project fit and the GPS corrections
            state.enabled = !doc_.Selection({.fallBackOnSelection = true}).Empty() && project->HasGps();
            break;
    }
    return true;
}

}  // namespace Orlo::ProjectManager
