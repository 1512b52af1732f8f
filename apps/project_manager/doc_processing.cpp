// Processing lines by recipe, and undoing it.

#include <QDialog>

#include "apps/project_manager/commands.h"
#include "apps/project_manager/vadro_project_doc.h"

namespace Orlo::ProjectManager {

namespace {

// The one factory slot, shared by every document. As a function-local static it is created on the
// first call, so code that installs a factory during start-up does not depend on the order in
// which other globals are built. It is returned by reference because SetProcessingDialogFactory
// changes it in place.
CVADRO_ProjectDoc::ProcessingDialogFactory& DialogFactory() {
    static CVADRO_ProjectDoc::ProcessingDialogFactory factory;
    return factory;
}

}  // namespace

// Installs a dialog factory and hands back the one it replaces. A caller that wants its factory
// only for a while keeps the result and passes it in again to restore the earlier one.
CVADRO_ProjectDoc::ProcessingDialogFactory CVADRO_ProjectDoc::SetProcessingDialogFactory(
    ProcessingDialogFactory factory) {
    // After the swap the parameter holds the previous factory, which the return passes on.
    std::swap(DialogFactory(), factory);
    return factory;
}

std::vector<std::string> CVADRO_ProjectDoc::CurrentLineArguments() const {
    return {};
}

void CVADRO_ProjectDoc::OnProcess() {}

void CVADRO_ProjectDoc::OnTreeProcess() {}

void CVADRO_ProjectDoc::OnUndoProcess() {}

void CVADRO_ProjectDoc::OnTreeUndoProcess() {}

bool CVADRO_ProjectDoc::FindCorruptedLines(std::string& text,
                                           const std::vector<std::string>& /*lineArguments*/) {
    text.clear();
    return true;
}

bool CVADRO_ProjectDoc::ForEachLine(const std::vector<std::string>& /*lineArguments*/,
                                    const std::string& /*title*/, const LineCallback& /*callback*/,
                                    std::shared_ptr<void> /*extra*/) {
    return false;
}

bool CVADRO_ProjectDoc::RunProcessing(const std::vector<std::string>& /*lineArguments*/,
                                      std::shared_ptr<Processing::IRecipe> /*recipe*/) {
    return false;
}

void CVADRO_ProjectDoc::UndoProcessing(std::vector<std::string> /*lineArguments*/) {}

bool CVADRO_ProjectDoc::OnProcessingCommand(int /*id*/) {
    return false;
}

bool CVADRO_ProjectDoc::UpdateProcessingCommand(int /*id*/, Ui::SCommandState& /*state*/) const {
    return false;
}

bool CVADRO_ProjectDoc::RunsProcessingCommand(int /*id*/) {
    return false;
}

}  // namespace Orlo::ProjectManager
