// Attaching files: the file dialog, the questions and messages of the attach, and the attachments pane
// shown again. The attach itself is the document's (doc_attach.cpp).

#include <QDockWidget>
#include <QMessageBox>
#include <string>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/attachment_wnd.h"
#include "dialogs/win_messenger.h"

namespace Orlo::ProjectManager {

void CAttachCommands::OnAttachFile() {
    std::string path;
    if (GetFile(path, "File (*.*)|*.*||", 6, "Attach File(s)")) AttachFiles(path);
}

bool CAttachCommands::AttachFiles(const std::string& path) {
    CVADRO_ProjectApp& app = App();
    const auto ask = [&app](const QString& question) {
        return AppMessageBox(app, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) ==
               QMessageBox::Yes;
    };
    const CVADRO_ProjectDoc::SAttachResult result = doc_.AttachFiles(path, ask, app.Messenger());
    if (!result.attached) return false;
    if (CMainFrame* frame = app.MainFrame()) {
        QDockWidget* dock = frame->Pane(CMainFrame::kAttachments);
        if (auto* pane = dock ? qobject_cast<CAttachmentWnd*>(dock->widget()) : nullptr) pane->Populate(0);
    }
    return true;
}

}  // namespace Orlo::ProjectManager
