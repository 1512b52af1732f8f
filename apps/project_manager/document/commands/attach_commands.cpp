// Attaching files: the file picker, the questions and messages of the attach, and the attachments pane
// shown again. The attach itself is the document's (doc_attach.cpp).

#include <QString>
#include <string>

#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/vadro_project_doc.h"

namespace Orlo::ProjectManager {

void CAttachCommands::OnAttachFile() {
    const std::string path = windows_.attach->ChooseAttachment();
    if (!path.empty()) AttachFiles(path);
}

bool CAttachCommands::AttachFiles(const std::string& path) {
    const auto ask = [this](const QString& question) {
        return AskYesNo(question.toStdString(), Ui::EBoxIcon::kQuestion);
    };
    const CVADRO_ProjectDoc::SAttachResult result = doc_.AttachFiles(path, ask, doc_.Host().Messenger());
    if (!result.attached) return false;
    windows_.attach->ShowAttachments();
    return true;
}

}  // namespace Orlo::ProjectManager
