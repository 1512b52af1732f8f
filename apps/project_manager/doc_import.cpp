// Importing other projects, removing observations, and the commands of a grid item: swapping its X and
// Y lines, the drill marker's size, zooming the map to the selection and the 3D preview.

#include <QFileDialog>
#include <QMdiSubWindow>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/project_manager/commands.h"
#include "apps/project_manager/core/container_envelope.h"
#include "apps/project_manager/dialog_folders.h"
#include "apps/project_manager/doc_progress_p.h"
#include "apps/project_manager/main_frame.h"
#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "database/records/collection.h"
#include "database/records/gpr_line.h"
#include "dialogs/input_dlg.h"
#include "dialogs/modal_run.h"
#include "platform/ui/wait_cursor.h"
#include "project/project.h"
#include "utils/core/measure.h"
#include "utils/core/number_text.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"

namespace Orlo::ProjectManager {

namespace {

namespace fs = std::filesystem;

constexpr int kSwapQuestion = 103;
constexpr double kInchesPerMetre = 39.3701;
constexpr double kMillimetresPerMetre = 1000.0;

/// The project containers the user picks; none when cancelled.
std::vector<fs::path> ChooseContainers(QWidget* parent) {
    QFileDialog dialog(parent, QObject::tr("Import QRB"), DialogStartFolder(),
                       QStringLiteral("Project files (*.qrb)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    std::vector<fs::path> chosen;
    if (RunModal(dialog) != kDialogOk) return chosen;
    RememberDialogFolder(dialog.selectedFiles().value(0));
    for (const QString& file : dialog.selectedFiles()) chosen.emplace_back(file.toStdString());
    return chosen;
}

}  // namespace

// ------------------------------------------------------------------------------------ importing projects

void CVADRO_ProjectDoc::OnImportProject() {
    const std::vector<fs::path> containers = ChooseContainers(app_.MainFrame());
    if (containers.empty()) return;
    if (ImportProjects(containers) == 0)
        app_.AppMessageBox(QStringLiteral("No file is selected"), QMessageBox::Ok);
}

int CVADRO_ProjectDoc::ImportProjects(const std::vector<fs::path>& containers) {
    Project& project = ProjectPtr();
    int handled = 0;
    int imported = 0;
    // A container that cannot be read, unwrapped or unpacked (a damaged file, a wrong pass phrase, an
    // entry that would land outside the folder it is unpacked into) stops only its own import.
    std::vector<std::string> failures;
    {
        const Ui::CWaitCursor wait;
        CProgress progress(app_.Messenger(), "Importing projects.");
        const std::string passPhrase = app_.ContainerPassPhrase();
        for (const fs::path& container : containers) {
            if (progress.Cancelled()) break;
            progress.SetLine(1, container.filename().string());
            progress.SetProgress(static_cast<std::uint64_t>(handled), containers.size());
            ++handled;
            const SContainerUnwrapResult unwrapped = UnwrapProjectContainer(container, passPhrase);
            if (unwrapped.Failed()) {
                failures.push_back(container.string() + ": " + ContainerUnwrapText(unwrapped.outcome));
                continue;
            }
            try {
                if (project.ImportCollection(container, CB_RENAME_NEW, true))
                    ++imported;
                else
                    failures.push_back(container.string() + ": not a project file");
            } catch (const CError& error) {
                failures.push_back(container.string() + ": " + error.what());
            }
        }
        RefreshTree(0);
        RefreshPanes(false);
        UpdateAllViews(kHintContents);
    }
    // The imported collections live in the work folder only until the project is saved.
    if (imported != 0) SetModifiedFlag(true);
    if (!failures.empty()) {
        QString text = QStringLiteral("These projects were not imported:");
        for (const std::string& failure : failures) text += '\n' + QString::fromStdString(failure);
        app_.AppMessageBox(text, QMessageBox::Ok, QMessageBox::Warning);
    }
    return handled;
}

// ------------------------------------------------------------------------------------ the item commands

void CVADRO_ProjectDoc::OnRemoveObservations() {
    ProcessCheckedItems(ItemOperation::RemoveObservations);
}

void CVADRO_ProjectDoc::OnSwapGridLines() {
    const std::shared_ptr<DB::CDBCollection> grid = currentCollection_;
    if (!grid || currentLine_ || !currentIsGrid_) return;
    if (app_.AppMessageBoxRes(kSwapQuestion, QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning) !=
        QMessageBox::Yes)
        return;
    ProjectPtr().DeleteSlices(grid);
    grid->SwapXY();
    if (app_.previewFrame3D) app_.ShowSlicePreview(this, true, grid);
    // The lines' positions changed in the project's database, which is saved with the project.
    SetModifiedFlag(true);
    UpdateAllViews(kHintGeometry);
}

void CVADRO_ProjectDoc::OnEditDrillSize() {
    Project& project = ProjectPtr();
    const bool feet = project.DisplayUnits().Value() == UNIT_TYPE::FOOT;
    const double factor = feet ? kInchesPerMetre : kMillimetresPerMetre;
    const QString prompt =
        QStringLiteral("Please input the new diameter %1").arg(feet ? QStringLiteral("(inch):") : "(mm):");
    // The stored size is a radius in metres; the user is shown the diameter.
    const QString initial = QString::number(project.GetDrillSize() * 2 * factor, 'f', 1);
    const QString answer = ShowInputDlg(initial, QStringLiteral("Edit Drill Size"), prompt, app_.MainFrame());
    if (answer.isEmpty()) return;
    project.SetDrillSize(NumberText::ToDouble(answer.toStdString()) / factor * 0.5);
    UpdateAllViews(kHintDrill);
}

void CVADRO_ProjectDoc::OnZoomTo() {
    UpdateAllViews(kHintZoomTo);
}

void CVADRO_ProjectDoc::OnPreview3D() {
    if (currentCollection_) app_.ShowSlicePreview(this, false, currentCollection_);
}

}  // namespace Orlo::ProjectManager
