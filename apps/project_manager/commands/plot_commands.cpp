// The plot commands: plots of whole lines in the modal chart dialog (the average trace amplitude (ATA), the
// average frequency spectrum (AFS) and the traces of whole lines), and the ATA and AFS figures written as
// CSV report files. The plot views compute, draw and write; these commands pick the lines, run the
// dialog and guard the report folder.
//
// The legend position the user leaves a chart dialog with is the application's, so the next plot opens
// with the legend in the same place (it is saved with the other settings at exit).

#include <QMessageBox>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/commands/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/views/plots/chart_dlg.h"
#include "apps/project_manager/views/plots/line_plots.h"
#include "database/records/collection.h"
#include "database/records/gpr_line.h"
#include "dialogs/dialogs/folder_dialog.h"
#include "dialogs/modal_run.h"
#include "dialogs/win_messenger.h"
#include "project/line_data/gpr_line_data.h"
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
    dialog.UseDialogFolders(app.Services().dialogFolders);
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

bool CPlotCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    if (!Open()) return true;
    switch (id) {
        case kAtaPlot:
        case kAfsPlot:
            OnStatsPlot(id == kAfsPlot, false);
            break;
        case kAtaPlotTree:
        case kAfsPlotTree:
            OnStatsPlot(id == kAfsPlotTree, true);
            break;
        case kTracePlot:
            OnTracePlot();
            break;
        case kTracePlotTree:
            OnCurrentLineTracePlot();
            break;
        default:
            OnStatsReport(id == kAfsReportCsv);
            break;
    }
    return true;
}

bool CPlotCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    switch (id) {
        case kAtaPlot:
        case kAfsPlot:
        case kTracePlot:
        case kAtaReportCsv:
        case kAfsReportCsv:
            state.enabled = Open() && !doc_.Selection({.fallBackOnSelection = true}).Empty();
            return true;
        case kAtaPlotTree:
        case kAfsPlotTree:
        case kTracePlotTree:
            state.enabled = Open() && doc_.CurrentLine();
            return true;
        default:
            return false;
    }
}

bool CPlotCommands::Runs(int id) {
    switch (id) {
        case kAtaPlot:
        case kAfsPlot:
        case kTracePlot:
        case kAtaPlotTree:
        case kAfsPlotTree:
        case kTracePlotTree:
        case kAtaReportCsv:
        case kAfsReportCsv:
            return true;
        default:
            return false;
    }
}

void CPlotCommands::OnStatsPlot(bool spectrum, bool currentLineOnly) {
    const auto view = MakeStatsView(spectrum, doc_.GetProject(), App().Messenger());
    if (currentLineOnly) {
        const auto line = doc_.CurrentLine();
        if (!line) return;
        if (const auto data = doc_.LoadLineData(*line)) view->Add(data, 1);
    } else {
        doc_.AddSelectedLines(*view);
    }
    CChartDlg dialog(spectrum ? kAfsTitle : kAtaTitle, doc_.ProjectPtr().DisplayUnits(), nullptr);
    if (view->Plot(dialog)) RunChart(App(), dialog);
}

void CPlotCommands::OnTracePlot() {
    const auto dialog = std::make_shared<CChartDlg>("Trace Plot", doc_.ProjectPtr().DisplayUnits(), nullptr);
    // A call that names a valid line adds its data to the chart; every call goes on with the walk.
    const bool walked = doc_.ForEachLine(
        doc_.Selection({.fallBackOnSelection = true}), "Processing Trace Plot...",
        [this, &dialog](const std::shared_ptr<DB::CDBCollection>&,
                        const std::shared_ptr<DB::CDBGprLine>& line, const std::shared_ptr<void>&) {
            if (line) {
                if (const auto data = doc_.LoadLineData(*line)) dialog->AddLineData(data);
            }
            return true;
        },
        dialog);
    if (walked) RunChart(App(), *dialog);
}

void CPlotCommands::OnCurrentLineTracePlot() {
    const auto line = doc_.CurrentLine();
    if (!line) return;
    const auto data = doc_.LoadLineData(*line);
    if (!data) return;
    const std::string file = StoredFileName(data->Filename());
    CChartDlg dialog("View Traces - " + fs::path(file).stem().string(), doc_.ProjectPtr().DisplayUnits(),
                     nullptr);
    dialog.AddLineData(data);
    RunChart(App(), dialog);
}

bool CPlotCommands::ChooseReportFolder(const std::string& title, fs::path& folder) {
    for (;;) {
        std::string chosen;
        if (!CFolderDialog::GetFolder(QString::fromStdString(title), chosen, 0,
                                      App().Services().dialogFolders.StartFolder().toStdString().c_str(),
                                      App().MainFrame(), &App().Services().pickerFolders))
            return false;
        App().Services().dialogFolders.Remember(QString::fromStdString(chosen));
        std::error_code ec;
        if (fs::is_directory(chosen, ec)) {
            folder = chosen;
            return true;
        }
        AppMessageBox(App(), kNoSuchFolder, QMessageBox::Ok);
    }
}

void CPlotCommands::OnStatsReport(bool spectrum) {
    fs::path folder;
    if (!ChooseReportFolder(
            spectrum ? "Select target folder for the AFS report" : "Select target folder for the ATA report",
            folder))
        return;
    auto view = MakeStatsView(spectrum, doc_.GetProject(), App().Messenger());
    doc_.AddSelectedLines(*view);
    bool written = view->WriteCsv(folder.string(), false);
    // Only report files already there are asked about; a write that failed otherwise was reported by
    // the view and is not offered again.
    if (!written && view->TargetsExisted()) {
        if (AppMessageBox(App(), kReplaceQuestion, QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning,
                          {}, QMessageBox::No) != QMessageBox::Yes)
            return;
        written = view->WriteCsv(folder.string(), true);
    }
    view.reset();
    if (written) doc_.LaunchManager().LaunchAssociatedApp(folder.string());
}

}  // namespace Orlo::ProjectManager
