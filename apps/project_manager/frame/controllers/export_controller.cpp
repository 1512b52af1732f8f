// The dialogs and pickers of the line, slice, CAD (DXF) and KMZ exports.

#include <QFileInfo>
#include <QObject>
#include <QString>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/dialogs/kmz_style_dlg.h"
#include "apps/project_manager/dialogs/reports/dxf_report_dlg.h"
#include "apps/project_manager/dialogs/slice_dlg.h"
#include "apps/project_manager/frame/controllers/controllers.h"
#include "apps/project_manager/frame/main_frame.h"
#include "dialogs/dialogs/folder_dialog.h"
#include "dialogs/dialogs/save_file_dialog.h"
#include "dialogs/modal_run.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

// Holds nothing but the application reference and looks up the main frame and the folders at each
// call, so it can be made before the main window exists.
class CExportController final : public IExportController {
public:
    explicit CExportController(CVADRO_ProjectApp& app) : app_(app) {}

    // Returns nullopt when no folder is picked. That path leaves before Remember, so a cancelled
    // picker does not touch the remembered folder.
    std::optional<std::string> ChooseExportFolder() override {
        std::string folder;
        // A named string, because the picker takes a plain character pointer that has to stay
        // valid throughout the call.
        const std::string start = app_.Services().dialogFolders.StartFolder().toStdString();
        if (!CFolderDialog::GetFolder(QStringLiteral("Select folder to export to"), folder, 0, start.c_str(),
                                      app_.MainFrame(), &app_.Services().pickerFolders))
            return std::nullopt;
        app_.Services().dialogFolders.Remember(QString::fromStdString(folder));
        return folder;
    }

    // The dialog is given the caller's own slicer by reference, so the choices are not part of the
    // result; true only says that it was closed with OK.
    bool AskSliceOptions(Slicer& slicer, Enum<UNIT_TYPE> units) override {
        CSliceDlg dialog(slicer, units, app_.MainFrame());
        return RunModal(dialog) == kDialogOk;
    }

    std::optional<int> AskDxfCoordinates(int system) override {
        return CDXFReportDlg::Ask(system, app_.MainFrame());
    }

    // An empty path stands for a cancelled picker here, whereas ChooseKmzFile returns nullopt, so
    // callers must test for emptiness.
    fs::path ChooseDxfFile(const std::string& proposed) override {
        const QString chosen =
            AskSaveFileName(app_.MainFrame(), QString(), app_.Services().dialogFolders.StartFolder(),
                            QStringLiteral("DXF (*.dxf)"), QStringLiteral("dxf"),
                            QString::fromStdString(proposed), QStringLiteral("Save As"));
        app_.Services().dialogFolders.Remember(chosen);
        return chosen.isEmpty() ? fs::path() : fs::path(chosen.toStdString());
    }

    // The dialog's result is dropped, so the caller cannot tell OK from Cancel and goes on the
    // same way after either.
    void AskKmzStyle(std::shared_ptr<Project> project) override {
        CKmzStyleDlg style(std::move(project));
        RunModal(style);
    }

    std::optional<fs::path> ChooseKmzFile(const std::string& fileName) override {
        CDialogFolders& folders = app_.Services().dialogFolders;
        // The proposed name is first placed in the start folder, and the folder handed to the
        // picker is then cut from that full path: /data/out/site.kmz gives /data/out as the folder
        // and the whole path as the preselected file.
        const QString selected = folders.InStartFolder(QString::fromStdString(fileName));
        const QString title = QObject::tr("Google Earth (KMZ)");
        const QString path = AskSaveFileName(app_.MainFrame(), title, QFileInfo(selected).absolutePath(),
                                             QStringLiteral("Google Earth (*.kmz)"), QStringLiteral("kmz"),
                                             selected, title, EReplaceRefused::kAskAgain);
        // Leaving before Remember keeps an empty path out of the remembered folders.
        if (path.isEmpty()) return std::nullopt;
        folders.Remember(path);
        return fs::path(path.toStdString());
    }

private:
    CVADRO_ProjectApp& app_;
};

}  // namespace

std::unique_ptr<IExportController> MakeExportController(CVADRO_ProjectApp& app) {
    return std::make_unique<CExportController>(app);
}

}  // namespace Orlo::ProjectManager
