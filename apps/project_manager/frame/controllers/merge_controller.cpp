// The merge dialog of "Merge Lines", over the lines to merge.

#include <QMessageBox>
#include <QStringList>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/merge_dlg.h"
#include "apps/project_manager/document/items/line_merger.h"
#include "apps/project_manager/frame/controllers/controllers.h"
#include "apps/project_manager/frame/main_frame.h"
#include "dialogs/modal_run.h"

namespace Orlo::ProjectManager {

namespace {

/// The merge dialog's view of the lines to merge.
class CMergeList : public IMergeLines {
public:
    // Both references are borrowed: the merger and the application must outlive this adapter,
    // which lives only as long as one run of the dialog.
    CMergeList(CLineMerger& merger, CVADRO_ProjectApp& app) : merger_(merger), app_(app) {}
    void SelectedLineNames(QStringList& names) const override { merger_.LineNames(names); }
    void SwapEntries(int a, int b) override { merger_.Swap(a, b); }
    void MergeLines(const QString& name) override {
        // Merge reports failure through its text: an empty string means that the lines were
        // merged, and anything else is the reason shown to the user. The dialog itself gets no
        // result from this call.
        const QString refusal = merger_.Merge(name);
        if (!refusal.isEmpty()) AppMessageBox(app_, refusal, QMessageBox::Ok, QMessageBox::Warning);
    }

private:
    CLineMerger& merger_;
    CVADRO_ProjectApp& app_;
};

// Joins the command's merger to the dialog through CMergeList, so the dialog depends on the
// IMergeLines interface only.
class CMergeController final : public IMergeController {
public:
    explicit CMergeController(CVADRO_ProjectApp& app) : app_(app) {}

    void MergeLines(CLineMerger& merger) override {
        // Declared before the dialog, which works through it, so that it is destroyed after the
        // dialog.
        CMergeList list(merger, app_);
        CMergeDlg dialog(list, app_.MainFrame());
        RunModal(dialog);
    }

private:
    CVADRO_ProjectApp& app_;
};

}  // namespace

std::unique_ptr<IMergeController> MakeMergeController(CVADRO_ProjectApp& app) {
    return std::make_unique<CMergeController>(app);
}

}  // namespace Orlo::ProjectManager
