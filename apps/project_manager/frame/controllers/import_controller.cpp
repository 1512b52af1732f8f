// The picker of "Import QRB..." and the drill size's input box.

#include <QFileDialog>
#include <QObject>
#include <QString>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/frame/controllers/controllers.h"
#include "apps/project_manager/frame/main_frame.h"
#include "dialogs/dialogs/input_dlg.h"
#include "dialogs/modal_run.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

// Borrows the application for its start folder and main frame, and must not outlive it.
class CImportController final : public IImportController {
public:
    explicit CImportController(CVADRO_ProjectApp& app) : app_(app) {}

    // Returns the picked files in the order the dialog lists them; an empty vector means that the
    // picker was cancelled.
    std::vector<fs::path> ChooseContainers() override {
        CDialogFolders& folders = app_.Services().dialogFolders;
        QFileDialog dialog(app_.MainFrame(), QObject::tr("Import QRB"), folders.StartFolder(),
                           QStringLiteral("Project files (*.qrb)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Lets several files be picked at once, and only ones that exist, which is why the result
        // is a vector.
        dialog.setFileMode(QFileDialog::ExistingFiles);
        std::vector<fs::path> chosen;
        if (RunModal(dialog) != kDialogOk) return chosen;
        // One remembered path serves the whole pick, taken from the first file. value(0) yields an
        // empty string on an empty list, where indexing would be out of range.
        folders.Remember(dialog.selectedFiles().value(0));
        for (const QString& file : dialog.selectedFiles()) chosen.emplace_back(file.toStdString());
        return chosen;
    }

    // Hands back the text as the input box returns it. Nothing is parsed or range-checked here, so
    // turning it into a size is the caller's task.
    QString AskDrillSize(const QString& initial, const QString& prompt) override {
        return ShowInputDlg(initial, QStringLiteral("Edit Drill Size"), prompt, app_.MainFrame());
    }

private:
    CVADRO_ProjectApp& app_;
};

}  // namespace

std::unique_ptr<IImportController> MakeImportController(CVADRO_ProjectApp& app) {
    return std::make_unique<CImportController>(app);
}

}  // namespace Orlo::ProjectManager
