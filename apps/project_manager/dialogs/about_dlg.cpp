#include "apps/project_manager/dialogs/about_dlg.h"

#include "apps/project_manager/app/version_info_p.h"
#include "dialogs/dialogs/version_text.h"

namespace Orlo::ProjectManager {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About VADRO_Project"));
    const auto& block = kVersionBlock;
    const std::string name = block.productName;

    LayOutAboutBox(*this,
                   {name, VersionText(block.parts[0], block.parts[1], block.parts[2], block.parts[3], name),
                    block.legalCopyright, block.comments});
}

}  // namespace Orlo::ProjectManager
