#include "apps/slice_viewer/document/drn_doc.h"

#include <filesystem>

namespace Orlo::Kordel {

bool CDRNDoc::OnOpenDocument(const std::string& path) {
    path_ = path;
    title_ = std::filesystem::path(path).filename().string();
    return true;
}

}  // namespace Orlo::Kordel
