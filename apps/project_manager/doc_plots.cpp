// Plots of whole lines in the modal chart dialog: the average trace amplitude (ATA) and the average
// frequency spectrum (AFS) of each line, and the traces of whole lines; and the ATA and AFS figures
// written as CSV report files. The plot views compute, draw and write; the document picks the lines,
// runs the dialog and guards the report folder.
//
// The legend position the user leaves a chart dialog with is the application's, so the next plot opens
// with the legend in the same place (it is saved with the other settings at exit).

#include <QMessageBox>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "apps/project_manager/commands.h"
#include "apps/project_manager/dialog_folders.h"
#include "apps/project_manager/main_frame.h"
#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "apps/project_manager/views/chart_dlg.h"
#include "apps/project_manager/views/line_plots.h"
#include "database/records/collection.h"
#include "database/records/gpr_line.h"
#include "dialogs/folder_dialog.h"
#include "dialogs/modal_run.h"
#include "dialogs/win_messenger.h"
#include "project/gpr_line_data.h"
#include "project/project.h"
#include "utils/files/i_launch_manager.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kAtaTitle = "Average Trace Amplitude Plot";
constexpr const char* kAfsTitle = "Average Frequency Spectrum Plot";
constexpr const char* kReplaceQuestion =
    "The folder already has one or more report files.\n\nDo you want to replace existing files?";
constexpr const char* kNoSuchFolder = "That folder does not exist, please select another folder.";

/// Runs the chart dialog modally, starting from the application's legend position and keeping the one
/// the user left it with.
void RunChart(CVADRO_ProjectApp& app, CChartDlg& dialog) {
    dialog.SetLegendPosition(app.ChartLegendStatus());
    RunModal(dialog);
    app.ChartLegendStatus(dialog.LegendPosition());
}

/// The ATA view, or with `spectrum` the AFS view, of the project.
std::unique_ptr<CLineStatsGraph> MakeStatsView(bool spectrum, std::shared_ptr<Project> project,
                                               std::shared_ptr<IMessenger> messenger) {
    if (spectrum) return std::make_unique<CAasPlotView>(std::move(project), std::move(messenger));
    return std::make_unique<CAtaPlotView>(std::move(project), std::move(messenger));
}

}  // namespace

std::shared_ptr<IGprLineData> CVADRO_ProjectDoc::LoadLineData(const DB::CDBGprLine& line) const {
    if (!line.ValidStatus()) return nullptr;
    const auto header = LineHeaderPath(line);
    if (!header) return nullptr;
    Project& project = ProjectPtr();
    return GprLineData::MakeGprLine(project.shared_from_this(),
                                    header->lexically_relative(project.WorkDir()));
}

std::optional<fs::path> CVADRO_ProjectDoc::LineHeaderPath(const DB::CDBGprLine& line) const {
    // The line's place comes from the project database: it is taken only from inside the work folder, and
    // only when the line names a file (an empty name would give its collection's folder).
    if (!IsStoredNameContained(line.FileName().string())) return std::nullopt;
    return CheckedJoin(ProjectPtr().WorkDir(), line.GprFileLocation().string());
}

void CVADRO_ProjectDoc::OnStatsPlot(bool spectrum, bool currentLineOnly) {
    const auto view = MakeStatsView(spectrum, GetProject(), app_.Messenger());
    if (currentLineOnly) {
        if (!currentLine_) return;
        if (const auto data = LoadLineData(*currentLine_)) view->Add(data, 1);
    } else {
        AddSelectedLines(*view);
    }
    CChartDlg dialog(spectrum ? kAfsTitle : kAtaTitle, ProjectPtr().DisplayUnits(), nullptr);
    if (view->Plot(dialog)) RunChart(app_, dialog);
}

bool CVADRO_ProjectDoc::AddLineToTracePlot(std::shared_ptr<DB::CDBCollection> /*collection*/,
                                           std::shared_ptr<DB::CDBGprLine> line,
                                           std::shared_ptr<void> extra) {
    if (line && extra) {
        if (const auto data = LoadLineData(*line))
            std::static_pointer_cast<CChartDlg>(extra)->AddLineData(data);
    }
    return true;
}

void CVADRO_ProjectDoc::OnTracePlot() {
    const auto dialog = std::make_shared<CChartDlg>("Trace Plot", ProjectPtr().DisplayUnits(), nullptr);
    const bool walked = ForEachLine(
        Selection({.fallBackOnSelection = true}), "Processing Trace Plot...",
        [this](std::shared_ptr<DB::CDBCollection> collection, std::shared_ptr<DB::CDBGprLine> line,
               std::shared_ptr<void> extra) {
            return AddLineToTracePlot(std::move(collection), std::move(line), std::move(extra));
        },
        dialog);
    if (walked) RunChart(app_, *dialog);
}

void CVADRO_ProjectDoc::OnCurrentLineTracePlot() {
    if (!currentLine_) return;
    const auto data = LoadLineData(*currentLine_);
    if (!data) return;
    const std::string file = StoredFileName(data->Filename());
    CChartDlg dialog("View Traces - " + fs::path(file).stem().string(), ProjectPtr().DisplayUnits(), nullptr);
    dialog.AddLineData(data);
    RunChart(app_, dialog);
}

bool CVADRO_ProjectDoc::ChooseReportFolder(const std::string& title, std::filesystem::path& folder) {
    for (;;) {
        std::string chosen;
        if (!CFolderDialog::GetFolder(QString::fromStdString(title), chosen, 0,
                                      DialogStartFolder().toStdString().c_str(), app_.MainFrame()))
            return false;
        RememberDialogFolder(QString::fromStdString(chosen));
        std::error_code ec;
        if (fs::is_directory(chosen, ec)) {
            folder = chosen;
            return true;
        }
        app_.AppMessageBox(kNoSuchFolder, QMessageBox::Ok);
    }
}

void CVADRO_ProjectDoc::OnStatsReport(bool spectrum) {
    fs::path folder;
    if (!ChooseReportFolder(
            spectrum ? "Select target folder for the AFS report" : "Select target folder for the ATA report",
            folder))
        return;
    auto view = MakeStatsView(spectrum, GetProject(), app_.Messenger());
    AddSelectedLines(*view);
    bool written = view->WriteCsv(folder.string(), false);
    // Only report files already there are asked about; a write that failed otherwise was reported by
    // the view and is not offered again.
    if (!written && view->TargetsExisted()) {
        if (app_.AppMessageBox(kReplaceQuestion, QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning, {},
                               QMessageBox::No) != QMessageBox::Yes)
            return;
        written = view->WriteCsv(folder.string(), true);
    }
    view.reset();
    if (written) LaunchManager().LaunchAssociatedApp(folder.string());
}

}  // namespace Orlo::ProjectManager
