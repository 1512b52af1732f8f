// Images of the active view: saved as an image file, put on the clipboard, or attached to the project.
//
// The name typed for an attachment becomes a plain file name in a private temporary folder of its own, so
// nothing the user types can lead the image, or its removal afterwards, anywhere else.

#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <optional>
#include <string>

#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "utils/files/orlo_file.h"

namespace Orlo::ProjectManager {

namespace fs = std::filesystem;

bool CViewImageCommands::Runs(int id) {
    return id == kExportView || id == kCopyView || id == kSaveView;
}

bool CViewImageCommands::OnCommand(int id) {
    switch (id) {
        case kExportView:
            if (Open()) OnExportView();
            return true;
        case kCopyView:
            if (Open()) OnCopyView();
            return true;
        case kSaveView:
            if (Open()) OnSaveViewToProject();
            return true;
        default:
            return false;
    }
}

bool CViewImageCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (!Runs(id)) return false;
    state.enabled = Open() && doc_.ActiveChildShown();
    return true;
}

void CViewImageCommands::OnExportView() {
    const std::optional<QString> name = windows_.viewImages->ActiveViewName();
    if (!name) return;
    const fs::path file = windows_.viewImages->AskImageFile(*name + QStringLiteral(".jpg"));
    if (file.empty()) return;
    windows_.viewImages->SaveViewImage(file);
}

void CViewImageCommands::OnCopyView() {
    windows_.viewImages->SaveViewImage({});
}

void CViewImageCommands::OnSaveViewToProject() {
    const std::optional<QString> proposed = windows_.viewImages->ActiveViewName();
    if (!proposed) return;
    const QString answer = windows_.viewImages->AskAttachmentName(*proposed);
    if (answer.isEmpty()) return;
    // The typed text names one file: separators and the like become "_", a bare "." or ".." a plain name.
    std::string name = answer.toStdString();
    if (!cfile::SanitizeName(name, false) || name.empty()) name = "View";
    const QTemporaryDir temporary;
    if (!temporary.isValid()) return;
    const fs::path image = fs::path(temporary.path().toStdString()) / (name + ".png");
    if (!windows_.viewImages->SaveViewImage(image)) return;

    // The temporary folder goes with its image however the attaching ends.
    const std::optional<fs::path> attached = doc_.AttachViewImage(image);
    if (!attached) return;
    if (attached->filename() != image.filename())
        Tell(
            "File name has been changed to \"" + attached->stem().string() + "\" because of naming conflict.",
            Ui::EBoxIcon::kWarning, "Warning");
    windows_.attach->ShowAttachments();
}

}  // namespace Orlo::ProjectManager
