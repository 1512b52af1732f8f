// Importing other projects, removing observations, and the work of a grid item's commands: swapping
// its X and Y lines, the drill marker's size and zooming the map to the selection. Their questions and
// windows are the controller's (commands/import_commands.cpp).

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/project_manager/core/container_envelope.h"
#include "apps/project_manager/document/doc_progress_p.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/measure.h"
#include "utils/files/orlo_file.h"

namespace Orlo::ProjectManager {

namespace {

namespace fs = std::filesystem;

constexpr double kInchesPerMetre = 39.3701;
constexpr double kMillimetresPerMetre = 1000.0;

}  // namespace

// ------------------------------------------------------------------------------------ importing projects

CVADRO_ProjectDoc::SImportProjectsResult CVADRO_ProjectDoc::ImportProjects(
    const std::vector<fs::path>& containers) {
    SImportProjectsResult result;
    Project& project = ProjectPtr();
    int imported = 0;
    // A container that cannot be read, unwrapped or unpacked (a damaged file, a wrong pass phrase, an
    // entry that would land outside the folder it is unpacked into) stops only its own import.
    std::vector<std::string> failures;
    {
        CProgress progress(host_, "Importing projects.");
        const std::string passPhrase = host_.ContainerPassPhrase();
        for (const fs::path& container : containers) {
            if (progress.Cancelled()) break;
            progress.SetLine(1, container.filename().string());
            progress.SetProgress(static_cast<std::uint64_t>(result.handled), containers.size());
            ++result.handled;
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
        host_.ShowMessage(text.toStdString(), Ui::EBoxIcon::kWarning);
    }
    return result;
}

// ------------------------------------------------------------------------------------ the item commands

void CVADRO_ProjectDoc::OnRemoveObservations() {
    ProcessCheckedItems(ItemOperation::RemoveObservations);
}

std::shared_ptr<DB::CDBCollection> CVADRO_ProjectDoc::SwapGridLines() {
    const std::shared_ptr<DB::CDBCollection> grid = currentCollection_;
    if (!grid || currentLine_ || !currentIsGrid_) return nullptr;
    ProjectPtr().DeleteSlices(grid);
    grid->SwapXY();
    // The lines' positions changed in the project's database, which is saved with the project.
    SetModifiedFlag(true);
    UpdateAllViews(kHintGeometry);
    return grid;
}

bool CVADRO_ProjectDoc::CanSwapGridLines() const {
    return currentCollection_ && !currentLine_ && currentIsGrid_;
}

double CVADRO_ProjectDoc::DrillDiameter() const {
    Project& project = ProjectPtr();
    const bool feet = project.DisplayUnits().Value() == UNIT_TYPE::FOOT;
    // The stored size is a radius in metres; the user is shown the diameter.
    return project.GetDrillSize() * 2 * (feet ? kInchesPerMetre : kMillimetresPerMetre);
}

void CVADRO_ProjectDoc::SetDrillDiameter(double diameter) {
    Project& project = ProjectPtr();
    const bool feet = project.DisplayUnits().Value() == UNIT_TYPE::FOOT;
    project.SetDrillSize(diameter / (feet ? kInchesPerMetre : kMillimetresPerMetre) * 0.5);
    UpdateAllViews(kHintDrill);
}

void CVADRO_ProjectDoc::OnZoomTo() {
    UpdateAllViews(kHintZoomTo);
}

}  // namespace Orlo::ProjectManager
