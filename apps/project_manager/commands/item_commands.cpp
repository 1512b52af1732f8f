// The selection's item commands: adding to the project, delete, rename, the clipboard and attachments.
// Their enable rules are the selection's (CVADRO_ProjectDoc::UpdateItemCommand).

#include "apps/project_manager/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/message_hub.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/vadro_project_doc.h"

namespace Orlo::ProjectManager {

// True means the id belongs to this class, not that something was added. With no document open the
// id is still taken and nothing runs.
bool CAddCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    if (!Open()) return true;
    switch (id) {
        case kAddLines:
            OnAddLines();
            break;
        case kNewLineset:
            doc_.OnNewLineset();
            break;
        case kAddGrid:
            OnAddGrid();
            break;
        // Runs() lets four ids through and three have their own case, so this is kAddLineset. An
        // id added to Runs() without a case would add a lineset too.
        default:
            OnAddLineset();
            break;
    }
    return true;
}

bool CAddCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    return Runs(id) && doc_.UpdateItemCommand(id, state);
}

bool CAddCommands::Runs(int id) {
    return id == kAddLines || id == kNewLineset || id == kAddGrid || id == kAddLineset;
}

bool CItemCommands::OnCommand(int id) {
    // Runs() decides which ids are taken, before the switch is reached, so an id needs an entry in
    // both places to do its work.
    if (!Runs(id)) return false;
    if (!Open()) return true;
    switch (id) {
        case kEditCut:
            doc_.ProcessCheckedItems(CVADRO_ProjectDoc::ItemOperation::Cut);
            break;
        case kEditCopy:
            doc_.ProcessCheckedItems(CVADRO_ProjectDoc::ItemOperation::Copy);
            break;
        case kDelete:
            // The Delete key belongs to the label editor while a name is typed.
            if (doc_.LabelEditActive()) break;
            // The delete comes first, so that the parents' checks are worked out from the items
            // that are left.
            doc_.ProcessCheckedItems(CVADRO_ProjectDoc::ItemOperation::Delete);
            if (CProjectTreeView* explorer = Explorer()) explorer->UpdateParentChecks();
            break;
        case kTreeCut:
        case kTreeCopy:
            // One call serves both tree ids: the comparison passes true for kTreeCut and false for
            // kTreeCopy.
            doc_.CopySelectionToClipboard(id == kTreeCut);
            break;
        case kTreeDelete:
            doc_.DeleteSelection();
            break;
        case kEditPaste:
            doc_.PasteItems(nullptr);
            break;
        case kRename: {
            // The flag is up before the signal goes out, so the connected slots already see it.
            // The test after the emit counts on the edit having begun by the time the emit
            // returns.
            doc_.LabelEditActive(true);
            emit doc_.App().Hub().editLabel();
            // No edit began (no explorer, no current item): nothing will end it.
            const CProjectTreeView* explorer = Explorer();
            if (!explorer || !explorer->LabelEditing()) doc_.LabelEditActive(false);
            break;
        }
        default:
            break;
    }
    return true;
}

bool CItemCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    return Runs(id) && doc_.UpdateItemCommand(id, state);
}

// Both OnCommand and OnUpdateCommand ask this list first. An id left out of it is neither run nor
// given an enable state here.
bool CItemCommands::Runs(int id) {
    switch (id) {
        case kEditCut:
        case kEditCopy:
        case kDelete:
        case kTreeCut:
        case kTreeCopy:
        case kTreeDelete:
        case kEditPaste:
        case kRename:
            return true;
        default:
            return false;
    }
}

bool CAttachCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    // As with the other item commands, the id counts as handled even when no document is open.
    if (Open()) OnAttachFile();
    return true;
}

bool CAttachCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    return Runs(id) && doc_.UpdateItemCommand(id, state);
}

bool CAttachCommands::Runs(int id) {
    return id == kAttachFile;
}

}  // namespace Orlo::ProjectManager
