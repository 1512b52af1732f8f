// The plot commands: plots of whole lines in the modal chart dialog (the average trace amplitude (ATA), the
// average frequency spectrum (AFS) and the traces of whole lines), and the ATA and AFS figures written as
// CSV report files. The plot views compute, draw and write and the plot controller runs the chart dialog;
// these commands guard the report folder and ask before report files are replaced.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "utils/files/i_launch_manager.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kReplaceQuestion =
    "The folder already has one or more report files.\n\nDo you want to replace existing files?";
constexpr const char* kNoSuchFolder = "That folder does not exist, please select another folder.";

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
    windows_.plots->ShowStatsPlot(doc_, spectrum, currentLineOnly);
}

void CPlotCommands::OnTracePlot() {
    windows_.plots->ShowTracePlot(doc_);
}

void CPlotCommands::OnCurrentLineTracePlot() {
    windows_.plots->ShowCurrentLineTracePlot(doc_);
}

bool CPlotCommands::ChooseReportFolder(const std::string& title, fs::path& folder) {
    for (;;) {
        const std::optional<fs::path> chosen = windows_.plots->ChooseFolder(title);
        if (!chosen) return false;
        std::error_code ec;
        if (fs::is_directory(*chosen, ec)) {
            folder = *chosen;
            return true;
        }
        Tell(kNoSuchFolder);
    }
}

void CPlotCommands::OnStatsReport(bool spectrum) {
    fs::path folder;
    if (!ChooseReportFolder(
            spectrum ? "Select target folder for the AFS report" : "Select target folder for the ATA report",
            folder))
        return;
    const bool written = windows_.plots->WriteStatsReport(
        doc_, spectrum, folder, [this] { return AskYesNo(kReplaceQuestion, Ui::EBoxIcon::kWarning, true); });
    if (written) doc_.LaunchManager().LaunchAssociatedApp(folder.string());
}

}  // namespace Orlo::ProjectManager
