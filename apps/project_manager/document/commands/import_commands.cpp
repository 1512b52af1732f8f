/*
 * Runs the project import, the grid line swap, the drill size, the zoom, the slice preview and the
 * removal of observations. Dialogs gather the user's answers and the document does the work, while
 * the host shows the busy state and the preview. Runs decides which ids belong here, and both the
 * command and the update handler ask it first. An id that belongs here is claimed even when no
 * project is open.
 */
#include <QString>
#include <filesystem>
#include <memory>
#include <vector>

#include "apps/project_manager/document/app_strings.h"
#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/number_text.h"

namespace Orlo::ProjectManager {

namespace {

namespace fs = std::filesystem;

constexpr int kSwapQuestion = 103;

}  // namespace

void CImportCommands::OnImportProject() {
    const std::vector<fs::path> containers = windows_.imports->ChooseContainers();
    if (containers.empty()) return;
    CVADRO_ProjectDoc::SImportProjectsResult result;
    {
        const Ui::CBusy busy = doc_.Host().ShowBusy();
        result = doc_.ImportProjects(containers);
    }
    // The count is looked at after the busy state has ended. Cancelling the file dialog has
    // already returned, so this message is for chosen files of which none was handled.
    if (result.handled == 0) Tell("No file is selected");
}

void CImportCommands::OnSwapGridLines() {
    // Tested before the question, so the user is not asked to confirm a swap that cannot be done.
    if (!doc_.CanSwapGridLines()) return;
    if (!AskYesNo(AppString(kSwapQuestion), Ui::EBoxIcon::kWarning)) return;
    const std::shared_ptr<DB::CDBCollection> grid = doc_.SwapGridLines();
    // A preview already on screen is shown again with the grid that the swap returned; without a
    // returned grid it is left alone.
    if (grid && doc_.Host().SlicePreviewShown()) doc_.Host().ShowSlicePreview(doc_, true, grid);
}

void CImportCommands::OnEditDrillSize() {
    // Display units of feet ask for inches, all others for millimetres. The current value is
    // offered with one decimal, so 25.44 appears as "25.4".
    const bool feet = doc_.ProjectPtr().DisplayUnits().Value() == UNIT_TYPE::FOOT;
    const QString prompt =
        QStringLiteral("Please input the new diameter %1").arg(feet ? QStringLiteral("(inch):") : "(mm):");
    const QString initial = QString::number(doc_.DrillDiameter(), 'f', 1);
    const QString answer = windows_.imports->AskDrillSize(initial, prompt);
    // An empty answer keeps the diameter as it was.
    if (answer.isEmpty()) return;
    doc_.SetDrillDiameter(NumberText::ToDouble(answer.toStdString()));
}

void CImportCommands::OnPreview3D() {
    if (const std::shared_ptr<DB::CDBCollection> collection = doc_.CurrentCollection())
        doc_.Host().ShowSlicePreview(doc_, false, collection);
}

bool CImportCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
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
            // The swap works on a grid as a whole, so it is off while one of its lines is current.
            state.enabled = collection && !line && grid;
            break;
        case kZoomTo:
            // With nothing selected the state stays as it came.
            if (line)
                state.enabled = grid || line->HasGps();
            else if (collection)
                state.enabled = grid;
            break;
        case kPreview3D:
            // An exception must not escape from an enable rule, so a failed read of the grid state
            // only turns the preview off.
            try {
                state.enabled = collection && project->GetGridState(collection) == Project::GRID_HAS_SLICES;
            } catch (const CError&) {
                state.enabled = false;  // a slice record that cannot be read: nothing to show
            }
            break;
        default:
            state.enabled = true;
            break;
    }
    return true;
}

// An id added here also needs a case in OnCommand, or it would be enabled by the default rule and
// then do nothing.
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
