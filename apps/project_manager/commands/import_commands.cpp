/*
 * Runs the project import, the grid line swap, the drill size, the zoom to an item, the 3D preview
 * and the removal of observations. The dialogs and questions are held here, while the changes are
 * made by the document. Runs() stands before both switches, so an id missing there reaches
 * neither. OnCommand also stops when no project is open, which lets the handlers use the project
 * without testing for it again.
 */
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <vector>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/commands/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "database/records/collection.h"
#include "database/records/gpr_line.h"
#include "dialogs/dialogs/input_dlg.h"
#include "dialogs/modal_run.h"
#include "platform/ui/wait_cursor.h"
#include "project/project.h"
#include "utils/core/number_text.h"
#include "utils/core/orlo_error.h"

namespace Orlo::ProjectManager {

namespace {

namespace fs = std::filesystem;

constexpr int kSwapQuestion = 103;

/// The project containers the user picks; none when cancelled.
std::vector<fs::path> ChooseContainers(QWidget* parent, CDialogFolders& folders) {
    QFileDialog dialog(parent, QObject::tr("Import QRB"), folders.StartFolder(),
                       QStringLiteral("Project files (*.qrb)"));
    // Set before the modes and before the dialog is shown, as Qt asks for this option.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    std::vector<fs::path> chosen;
    if (RunModal(dialog) != kDialogOk) return chosen;
    // The first file stands for the folder of them all; value(0) gives an empty string rather than
    // failing on an empty list.
    folders.Remember(dialog.selectedFiles().value(0));
    for (const QString& file : dialog.selectedFiles()) chosen.emplace_back(file.toStdString());
    return chosen;
}

}  // namespace

void CImportCommands::OnImportProject() {
    const std::vector<fs::path> containers =
        ChooseContainers(App().MainFrame(), App().Services().dialogFolders);
    if (containers.empty()) return;
    CVADRO_ProjectDoc::SImportProjectsResult result;
    {
        const Ui::CWaitCursor wait;
        result = doc_.ImportProjects(containers);
    }
    // A cancelled dialog has already returned without a word; this message is for chosen files of
    // which the import handled none.
    if (result.handled == 0) AppMessageBox(App(), QStringLiteral("No file is selected"), QMessageBox::Ok);
}

void CImportCommands::OnSwapGridLines() {
    // Tested before the question, so the user is not asked to confirm a swap that cannot be made.
    if (!doc_.CanSwapGridLines()) return;
    if (AppMessageBoxRes(App(), kSwapQuestion, QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning) !=
        QMessageBox::Yes)
        return;
    const std::shared_ptr<DB::CDBCollection> grid = doc_.SwapGridLines();
    // The preview is shown again only if its frame already exists; a swap does not open one. A
    // null grid from the document leaves the preview as it is.
    if (grid && App().previewFrame3D) App().ShowSlicePreview(&doc_, true, grid);
}

void CImportCommands::OnEditDrillSize() {
    // The units only choose the wording of the prompt here. The number is converted neither when
    // it is offered nor when it is handed to the document.
    const bool feet = doc_.ProjectPtr().DisplayUnits().Value() == UNIT_TYPE::FOOT;
    const QString prompt =
        QStringLiteral("Please input the new diameter %1").arg(feet ? QStringLiteral("(inch):") : "(mm):");
    // Offered with one decimal: 12.34 appears as "12.3".
    const QString initial = QString::number(doc_.DrillDiameter(), 'f', 1);
    const QString answer =
        ShowInputDlg(initial, QStringLiteral("Edit Drill Size"), prompt, App().MainFrame());
    // An empty answer leaves the diameter unchanged.
    if (answer.isEmpty()) return;
    doc_.SetDrillDiameter(NumberText::ToDouble(answer.toStdString()));
}

void CImportCommands::OnPreview3D() {
    if (const std::shared_ptr<DB::CDBCollection> collection = doc_.CurrentCollection())
        App().ShowSlicePreview(&doc_, false, collection);
}

bool CImportCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    // The id is claimed although nothing runs without a project.
    if (!Open()) return true;
    switch (id) {
        case kImportQrb:
            OnImportProject();
            break;
        case kRemoveObservations:
            doc_.OnRemoveObservations();
            break;
        case kSwapXYLines:
            OnSwapGridLines();
            break;
        case kEditDrillSize:
            OnEditDrillSize();
            break;
        case kZoomTo:
            doc_.OnZoomTo();
            break;
        case kPreview3D:
            OnPreview3D();
            break;
        default:
            break;
    }
    return true;
}

bool CImportCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (!Runs(id)) return false;
    const std::shared_ptr<Project> project = doc_.GetProject();
    if (!project) {
        state.enabled = false;
        return true;
    }
    const std::shared_ptr<DB::CDBCollection> collection = doc_.CurrentCollection();
    const std::shared_ptr<DB::CDBGprLine> line = doc_.CurrentLine();
    const bool grid = doc_.CurrentIsGrid();
    switch (id) {
        case kSwapXYLines:
            // The grid itself must be current: a line selected inside it disables the swap.
            state.enabled = collection && !line && grid;
            break;
        // With a current line, either a grid or the line's own GPS is enough; with only a
        // collection current, it must be a grid. A GPS line outside a grid can thus be zoomed to,
        // but its collection alone cannot.
        case kZoomTo:
            // With nothing selected the state stays as it came.
            if (line)
                state.enabled = grid || line->HasGps();
            else if (collection)
                state.enabled = grid;
            break;
        case kPreview3D:
            // The grid state is read only when there is a collection, and the catch keeps a failed
            // read from escaping the state update.
            try {
                state.enabled = collection && project->GetGridState(collection) == Project::GRID_HAS_SLICES;
            } catch (const CError&) {
                state.enabled = false;  // a slice record that cannot be read: nothing to show
            }
            break;
        // Import, removal of observations and drill size need no more than an open project.
        default:
            state.enabled = true;
            break;
    }
    return true;
}

// A new id needs an entry here and a case in OnCommand; without its own case in OnUpdateCommand it
// is enabled whenever a project is open.
bool CImportCommands::Runs(int id) {
    switch (id) {
        case kImportQrb:
        case kRemoveObservations:
        case kSwapXYLines:
        case kEditDrillSize:
        case kZoomTo:
        case kPreview3D:
            return true;
        default:
            return false;
    }
}

}  // namespace Orlo::ProjectManager
