// The pickers of "Add Line(s)", "Add Grid" and "Add Lineset".

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/dialogs/lineset_dialog.h"
#include "apps/project_manager/frame/controllers/controllers.h"
#include "apps/project_manager/frame/main_frame.h"
#include "dialogs/modal_run.h"
#include "dialogs/win_messenger.h"

namespace Orlo::ProjectManager {

namespace {

// Runs the modal pickers that supply paths for adding lines, a grid or a lineset, and imports
// nothing itself. The line and lineset pickers share one remembered folder: both start in it and
// update it only after a confirmed choice, so cancelling leaves it as it was. The grid picker goes
// through GetFile and is not handed that folder here. A cancelled picker answers with an empty
// list, an empty string or no value, according to its return type.
class CAddController final : public IAddController {
public:
    explicit CAddController(CVADRO_ProjectApp& app) : app_(app) {}

    QStringList ChooseLineHeaders() override {
        CDialogFolders& folders = app_.Services().dialogFolders;
        QFileDialog dialog(app_.MainFrame(), QString(), folders.StartFolder());
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        // Field data come as ".HD": both spellings are offered.
        dialog.setNameFilter(QStringLiteral("GPR Lines (*.hd *.HD)"));
        if (RunModal(dialog) != kDialogOk) return {};
        // Remember gets a file path here but a folder in ChooseLinesetFolder, so it has to accept
        // both. With several files chosen the first one counts, and value(0) gives an empty string
        // instead of asserting on an empty list.
        folders.Remember(dialog.selectedFiles().value(0));
        return dialog.selectedFiles();
    }

    std::string ChooseGridFile() override {
        std::string path;
        // Grid files of the field keep upper-case names as often as not.
        if (!GetFile(path, "Grid (*.jql)|*.jql;*.JQL||", 6, std::string())) return {};
        return path;
    }

    std::optional<std::string> ChooseLinesetFolder() override {
        QString folder;
        CDialogFolders& folders = app_.Services().dialogFolders;
        if (!BrowseForLinesetFolder(folders.StartFolder(),
                                    QStringLiteral("Select folder to import Lines from"), folder,
                                    app_.MainFrame(), &app_.Services().pickerFolders))
            return std::nullopt;
        folders.Remember(folder);
        return folder.toStdString();
    }

private:
    CVADRO_ProjectApp& app_;
};

}  // namespace

std::unique_ptr<IAddController> MakeAddController(CVADRO_ProjectApp& app) {
    return std::make_unique<CAddController>(app);
}

}  // namespace Orlo::ProjectManager
