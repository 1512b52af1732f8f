// Starting the line and slice viewers, and the line preview of the current line.

#include "apps/project_manager/commands.h"
#include "apps/project_manager/vadro_project_doc.h"

namespace Orlo::ProjectManager {

std::vector<std::string> CVADRO_ProjectDoc::ViewerCommonArguments() const {
    return {};
}

std::vector<std::string> CVADRO_ProjectDoc::TrevanArguments(bool /*currentLine*/) const {
    return {};
}

std::vector<std::string> CVADRO_ProjectDoc::KordelArguments() const {
    return {};
}

std::vector<std::string> CVADRO_ProjectDoc::LineArguments(bool /*refusePartlyCheckedGrids*/,
                                                          bool /*skipCorruptedLines*/,
                                                          bool /*fallBackOnSelection*/,
                                                          bool /*processedOnly*/) const {
    return {};
}

bool CVADRO_ProjectDoc::LaunchViewer(const std::vector<std::string>& /*arguments*/,
                                     const std::string& /*program*/) {
    return false;
}

void CVADRO_ProjectDoc::OnTrevan() {}

void CVADRO_ProjectDoc::OnOpenTrevan() {}

void CVADRO_ProjectDoc::OnKordel() {}

void CVADRO_ProjectDoc::OpenLinePreview() {}

bool CVADRO_ProjectDoc::OnViewerCommand(int /*id*/) {
    return false;
}

bool CVADRO_ProjectDoc::UpdateViewerCommand(int /*id*/, Ui::SCommandState& /*state*/) const {
    return false;
}

bool CVADRO_ProjectDoc::RunsViewerCommand(int /*id*/) {
    return false;
}

}  // namespace Orlo::ProjectManager
