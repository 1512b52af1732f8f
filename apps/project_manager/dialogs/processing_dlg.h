#pragma once
// The processing dialog: the recipe editor through which the checked or selected lines are processed.

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;

/// The dialog the document's "Process..." commands open (its factory, CVADRO_ProjectDoc's
/// SetProcessingDialogFactory, is given this at start-up).
std::unique_ptr<QDialog> MakeProcessingDialog(CVADRO_ProjectDoc& document, bool feet,
                                              const std::string& workFolder,
                                              const std::vector<std::string>& lineArguments);

}  // namespace Orlo::ProjectManager
