// "Merge Lines": the checks of the lines to merge and the merge dialog; the document merges.

#include <QMessageBox>
#include <QStringList>
#include <cstddef>
#include <utility>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/commands/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/dialogs/merge_dlg.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "dialogs/modal_run.h"

namespace Orlo::ProjectManager {

namespace {

/// The merge dialog's view of the document.
class CMergeList : public IMergeLines {
public:
    CMergeList(CVADRO_ProjectDoc& document, CVADRO_ProjectApp& app) : document_(document), app_(app) {}
    void SelectedLineNames(QStringList& names) const override { document_.SelectedLineNames(names); }
    // Swaps the entries in the document's own list, not in a copy, so the order arranged in the
    // dialog is the one the document holds when MergeLines runs.
    void SwapEntries(int a, int b) override {
        auto& lines = *document_.SelectedLines;
        // An index outside the list leaves the order alone: with three lines, a swap of 1 and 3
        // does nothing, as the last index is 2.
        if (a < 0 || b < 0 || std::size_t(a) >= lines.size() || std::size_t(b) >= lines.size()) return;
        std::swap(lines[std::size_t(a)], lines[std::size_t(b)]);
    }
    void MergeLines(const QString& name) override {
        // The document answers with the reason it refused; an empty text means there is nothing to
        // report.
        const QString refusal = document_.MergeLines(name);
        if (!refusal.isEmpty()) AppMessageBox(app_, refusal, QMessageBox::Ok, QMessageBox::Warning);
    }

private:
    CVADRO_ProjectDoc& document_;
    CVADRO_ProjectApp& app_;
};

}  // namespace

void CMergeCommands::OnMergeLines() {
    // The lines are collected first, since the refusal check and the dialog's list both work on
    // what the document has collected.
    doc_.CollectSelectedLines(Selection({}));
    const QString refusal = doc_.MergeRefusal();
    if (!refusal.isEmpty()) {
        AppMessageBox(App(), refusal, QMessageBox::Ok);
        return;
    }
    // Declared before the dialog that refers to it, so it is destroyed after the dialog.
    CMergeList list(doc_, App());
    CMergeDlg dialog(list, App().MainFrame());
    RunModal(dialog);
}

bool CMergeCommands::OnCommand(int id) {
    if (id != kMergeLines) return false;
    if (Open()) OnMergeLines();
    return true;
}

bool CMergeCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (id != kMergeLines) return false;
    // Open() comes first, so the selection is not asked for without an open document.
    state.enabled = Open() && !Selection({}).Empty();
    return true;
}

bool CMergeCommands::Runs(int id) {
    return id == kMergeLines;
}

}  // namespace Orlo::ProjectManager
