// The merge dialog of "Merge Lines", over the document's lines to merge.

#include <QMessageBox>
#include <QStringList>
#include <cstddef>
#include <utility>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/merge_dlg.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/controllers/controllers.h"
#include "apps/project_manager/frame/main_frame.h"
#include "dialogs/modal_run.h"

namespace Orlo::ProjectManager {

namespace {

/// The merge dialog's view of the document.
class CMergeList : public IMergeLines {
public:
    CMergeList(CVADRO_ProjectDoc& document, CVADRO_ProjectApp& app) : document_(document), app_(app) {}
    void SelectedLineNames(QStringList& names) const override { document_.SelectedLineNames(names); }
    void SwapEntries(int a, int b) override {
        auto& lines = *document_.SelectedLines;
        if (a < 0 || b < 0 || std::size_t(a) >= lines.size() || std::size_t(b) >= lines.size()) return;
        std::swap(lines[std::size_t(a)], lines[std::size_t(b)]);
    }
    void MergeLines(const QString& name) override {
        const QString refusal = document_.MergeLines(name);
        if (!refusal.isEmpty()) AppMessageBox(app_, refusal, QMessageBox::Ok, QMessageBox::Warning);
    }

private:
    CVADRO_ProjectDoc& document_;
    CVADRO_ProjectApp& app_;
};

class CMergeController final : public IMergeController {
public:
    explicit CMergeController(CVADRO_ProjectApp& app) : app_(app) {}

    void MergeLines(CVADRO_ProjectDoc& document) override {
        CMergeList list(document, app_);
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
