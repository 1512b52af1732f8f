#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"

namespace Orlo::ProjectManager {

bool CViewCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    // The zoom and tool commands act on whichever view is active; with none they do nothing.
    windows_.views->RunViewCommand(id);
    return true;
}

bool CViewCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    return windows_.views->UpdateViewCommand(id, state);
}

bool CViewCommands::Runs(int id) {
    switch (id) {
        case kZoomIn:
        case kZoomOut:
        case kZoomFit:
        case kZoomWindow:
        case kMeasure:
        case kPan:
        case kScaleLines:
            return true;
        default:
            return false;
    }
}

}  // namespace Orlo::ProjectManager
