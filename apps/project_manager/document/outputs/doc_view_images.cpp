// The document's side of the images of the active view: whether there is a view window to take, and the
// image attached to the project. The images themselves are taken by the view image commands.

#include <filesystem>
#include <memory>
#include <optional>

#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/core/file.h"
#include "project/project.h"

namespace Orlo::ProjectManager {

bool CVADRO_ProjectDoc::ActiveChildShown() const {
    return host_.ActiveChildShown();
}

std::optional<std::filesystem::path> CVADRO_ProjectDoc::AttachViewImage(const std::filesystem::path& image) {
    const std::shared_ptr<DB::CFile> record = ProjectPtr().AddItem(image.string());
    if (!record) return std::nullopt;
    SetModifiedFlag(true);
    return record->FileName();
}

}  // namespace Orlo::ProjectManager
