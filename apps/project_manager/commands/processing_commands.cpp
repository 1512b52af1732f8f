/*
 * Passes the four processing commands on to the document and decides when each one is enabled. The
 * two tree commands depend on the current line alone, while the other two also accept a selection
 * of lines.
 */
#include <memory>

#include "apps/project_manager/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "database/records/gpr_line.h"

namespace Orlo::ProjectManager {

bool CProcessingCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    if (!Open()) return true;
    switch (id) {
        case kProcess:
            doc_.OnProcess();
            break;
        case kProcessTree:
            doc_.OnTreeProcess();
            break;
        case kUndoProcess:
            doc_.OnUndoProcess();
            break;
        // Only kUndoProcessTree can arrive here, because Runs() has already refused ids outside
        // the four.
        default:
            doc_.OnTreeUndoProcess();
            break;
    }
    return true;
}

bool CProcessingCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (!Runs(id)) return false;
    const std::shared_ptr<DB::CDBGprLine> currentLine = doc_.CurrentLine();
    const bool open = Open();
    // False when there is no current line, so the undo rules below need no null check of their
    // own.
    const bool processed = currentLine && currentLine->Processed();
    switch (id) {
        case kProcess:
            state.enabled = open && (currentLine || !doc_.Selection({}).Empty());
            break;
        case kProcessTree:
            state.enabled = open && currentLine;
            break;
        case kUndoProcess:
            // The selection is narrowed to processed lines, so checking only unprocessed lines
            // does not enable the undo.
            state.enabled = open && (processed || !doc_.Selection({.processedOnly = true}).Empty());
            break;
        default:
            state.enabled = open && processed;
            break;
    }
    return true;
}

bool CProcessingCommands::Runs(int id) {
    return id == kProcess || id == kProcessTree || id == kUndoProcess || id == kUndoProcessTree;
}

}  // namespace Orlo::ProjectManager
