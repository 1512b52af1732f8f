// "Merge Lines": the checks of the lines to merge and the merge dialog; the document merges.

#include <QString>

#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/items/line_merger.h"
#include "apps/project_manager/document/vadro_project_doc.h"

namespace Orlo::ProjectManager {

// The merger judges the checked lines before any dialog opens. A refusal text ends the command
// with that message; an empty one lets the dialog work on the same merger, which lives only for
// this call.
void CMergeCommands::OnMergeLines() {
    CLineMerger merger(doc_, doc_.LinesOf(Selection({})));
    const QString refusal = merger.Refusal();
    if (!refusal.isEmpty()) {
        Tell(refusal.toStdString());
        return;
    }
    windows_.merge->MergeLines(merger);
}

bool CMergeCommands::OnCommand(int id) {
    if (id != kMergeLines) return false;
    if (Open()) OnMergeLines();
    return true;
}

bool CMergeCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (id != kMergeLines) return false;
    // This asks only for a selection, so an enabled command can still end in a refusal.
    state.enabled = Open() && !Selection({}).Empty();
    return true;
}

}  // namespace Orlo::ProjectManager
