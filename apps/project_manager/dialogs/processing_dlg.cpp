/*
 * Supplies a factory that ignores its arguments and returns an empty pointer, so callers must test
 * the result before use.
 */
#include "apps/project_manager/dialogs/processing_dlg.h"

namespace Orlo::ProjectManager {

std::unique_ptr<QDialog> MakeProcessingDialog(CVADRO_ProjectDoc& /*document*/, bool /*feet*/,
                                              const std::string& /*workFolder*/,
                                              const std::vector<std::string>& /*lineArguments*/) {
    return nullptr;
}

}  // namespace Orlo::ProjectManager
