// The picker of "Attach File(s)" and the attachments pane.

#include <QDockWidget>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/frame/controllers/controllers.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/attachment_wnd.h"
#include "dialogs/win_messenger.h"

namespace Orlo::ProjectManager {

namespace {

// Asks for one file to attach and repopulates the attachments pane, while the attaching itself is
// left to the caller. An empty path means that the picker gave no file.
class CAttachController final : public IAttachController {
public:
    explicit CAttachController(CVADRO_ProjectApp& app) : app_(app) {}

    std::string ChooseAttachment() override {
        std::string path;
        if (!GetFile(path, "File (*.*)|*.*||", 6, "Attach File(s)")) return {};
        return path;
    }

    void ShowAttachments() override {
        if (CMainFrame* frame = app_.MainFrame()) {
            QDockWidget* dock = frame->Pane(CMainFrame::kAttachments);
            // Nothing is repopulated when the pane has no dock or the dock's widget is not a
            // CAttachmentWnd. The dock is tested first because dock->widget() would otherwise go
            // through a null pointer.
            if (auto* pane = dock ? qobject_cast<CAttachmentWnd*>(dock->widget()) : nullptr)
                pane->Populate(0);
        }
    }

private:
    CVADRO_ProjectApp& app_;
};

}  // namespace

std::unique_ptr<IAttachController> MakeAttachController(CVADRO_ProjectApp& app) {
    return std::make_unique<CAttachController>(app);
}

}  // namespace Orlo::ProjectManager
