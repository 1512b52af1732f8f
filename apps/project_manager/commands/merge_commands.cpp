#include "apps/project_manager/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/vadro_project_doc.h"

namespace Orlo::ProjectManager {

bool CMergeCommands::OnCommand(int id) {
    if (id != kMergeLines) return false;
    if (Open()) doc_.OnMergeLines();
    return true;
}

bool CMergeCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (id != kMergeLines) return false;
    state.enabled = Open() && !doc_.Selection({}).Empty();
    return true;
}

bool CMergeCommands::Runs(int id) {
    return id == kMergeLines;
}

}  // namespace Orlo::ProjectManager
