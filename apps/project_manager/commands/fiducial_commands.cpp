/*
 * Routes the single command kEditFlags to the document's OnEditFiducials and enables it only while
 * CurrentLineHasFiducials() holds; for other ids it returns false and leaves the state alone.
 */
#include "apps/project_manager/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/vadro_project_doc.h"

namespace Orlo::ProjectManager {

bool CFiducialCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    doc_.OnEditFiducials();
    return true;
}

bool CFiducialCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (!Runs(id)) return false;
    state.enabled = doc_.CurrentLineHasFiducials();
    return true;
}

bool CFiducialCommands::Runs(int id) {
    return id == kEditFlags;
}

}  // namespace Orlo::ProjectManager
