/*
 * Runs the fiducial editor on the current line and enables its command only while that line has
 * fiducials.
 */
#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"

namespace Orlo::ProjectManager {

bool CFiducialCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    OnEditFiducials();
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

void CFiducialCommands::OnEditFiducials() {
    // The enable rule is tested again here, so a command that arrives without such a line opens no
    // dialog and redraws nothing.
    if (!doc_.CurrentLineHasFiducials()) return;
    windows_.fiducials->EditFiducials(doc_);
    // Whatever the dialog did, the views show the line's flags as they are now.
    doc_.UpdateAllViews(kHintRedraw);
}

}  // namespace Orlo::ProjectManager
