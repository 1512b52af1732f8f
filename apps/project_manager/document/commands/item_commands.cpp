// The selection's item commands: adding to the project, delete, rename, the clipboard and attachments.
// Their enable rules are the selection's (CDocumentCommands::UpdateItemCommand).

#include <QMimeData>

#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/items/doc_clipboard.h"
#include "apps/project_manager/document/program_names.h"
#include "apps/project_manager/document/vadro_project_doc.h"

namespace Orlo::ProjectManager {

// One set of rules serves the add, item and attach handlers. An id without a rule returns false
// and leaves the state untouched.
bool CDocumentCommands::UpdateItemCommand(int id, Ui::SCommandState& state) const {
    // Without a project there is no item to act on (and nothing to add to).
    const unsigned mask = Open() ? doc_.AllowedItemOperations() : 0;
    const auto anyChecked = [this](bool wholeGridsOnly) {
        return doc_.Host().ExplorerHasChecks(wholeGridsOnly);
    };
    // The Edit menu's cut and delete act on the checked items when there are any: a grid checked with
    // only some of its lines is none of them, and blocks the selection too.
    const auto checkedOrSelection = [&](unsigned bit) {
        // A fully checked grid enables the command even when the selection does not allow it. With
        // nothing checked the selection's bit decides. With only some lines of a grid checked, the
        // first test fails and the second blocks, so the command is off.
        return anyChecked(true) || ((mask & bit) != 0 && !anyChecked(false));
    };
    switch (id) {
        case kAddLines:
        case kNewLineset:
        case kAddGrid:
        case kAddLineset:
            state.enabled = (mask & kOpAdd) != 0;
            return true;
        case kRename:
            state.enabled = (mask & kOpRename) != 0;
            return true;
        case kEditCopy:
            // Copy is looser than cut and delete: any check will do, even on part of a grid.
            state.enabled = (mask & kOpCopy) != 0 || anyChecked(false);
            return true;
        case kEditCut:
            state.enabled = checkedOrSelection(kOpCut);
            return true;
        case kDelete:
            state.enabled = checkedOrSelection(kOpDelete);
            return true;
        case kEditPaste: {
            const QMimeData* data = doc_.Host().Clipboard();
            // Paste needs a target that allows it and clipboard data in one of the program's own
            // two formats. The null test comes first because the host may have no data to give.
            state.enabled = (mask & kOpPaste) != 0 && data != nullptr &&
                            (data->hasFormat(QString::fromLatin1(kClipboardCopyFormat)) ||
                             data->hasFormat(QString::fromLatin1(kClipboardCutFormat)));
            return true;
        }
        case kTreeCut:
            // The tree's own commands look at the selection alone and ignore the checks, unlike
            // their Edit menu counterparts.
            state.enabled = (mask & kOpCut) != 0;
            return true;
        case kTreeCopy:
            state.enabled = (mask & kOpCopy) != 0;
            return true;
        case kTreeDelete:
            state.enabled = (mask & kOpDelete) != 0;
            return true;
        case kAttachFile:
            state.enabled = Open();
            return true;
        default:
            return false;
    }
}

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
        default:
            // Runs has let only four ids through, so the default can only be kAddLineset. A new id
            // in Runs needs its own case, or it would add a lineset.
            OnAddLineset();
            break;
    }
    return true;
}

bool CAddCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    return Runs(id) && UpdateItemCommand(id, state);
}

bool CAddCommands::Runs(int id) {
    return id == kAddLines || id == kNewLineset || id == kAddGrid || id == kAddLineset;
}

bool CItemCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    if (!Open()) return true;
    switch (id) {
        case kEditCut:
            // The Edit menu commands hand the checked items to the document, while the tree
            // commands further down work on the explorer's selection.
            doc_.ProcessCheckedItems(CVADRO_ProjectDoc::ItemOperation::Cut, Selection({}));
            break;
        case kEditCopy:
            doc_.ProcessCheckedItems(CVADRO_ProjectDoc::ItemOperation::Copy, Selection({}));
            break;
        case kDelete:
            // The Delete key belongs to the label editor while a name is typed.
            if (doc_.LabelEditActive()) break;
            doc_.ProcessCheckedItems(CVADRO_ProjectDoc::ItemOperation::Delete, Selection({}));
            // Deleting can remove checked items, so the explorer's checks are brought up to date
            // afterwards.
            doc_.Host().UpdateExplorerChecks();
            break;
        case kTreeCut:
        case kTreeCopy:
            // Both commands share one call; the flag is true for a cut and false for a copy.
            doc_.Clipboard().CopySelection(id == kTreeCut);
            break;
        case kTreeDelete:
            doc_.DeleteSelection();
            break;
        case kEditPaste:
            doc_.Clipboard().Paste(nullptr);
            break;
        case kRename: {
            // Set before the edit starts, so that kDelete is already held back while the user
            // types. The flag is read back from the explorer's state below, because left on
            // without an edit it would keep kDelete blocked.
            doc_.LabelEditActive(true);
            doc_.Host().EditLabel();
            // No edit began (no explorer, no current item): nothing will end it.
            if (!doc_.Host().ExplorerLabelEditing()) doc_.LabelEditActive(false);
            break;
        }
        default:
            break;
    }
    return true;
}

// The test of Runs keeps this handler from answering for ids that the shared rules know but
// another handler runs, such as kAddLines.
bool CItemCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    return Runs(id) && UpdateItemCommand(id, state);
}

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
    if (Open()) OnAttachFile();
    return true;
}

bool CAttachCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    return Runs(id) && UpdateItemCommand(id, state);
}

bool CAttachCommands::Runs(int id) {
    return id == kAttachFile;
}

}  // namespace Orlo::ProjectManager
