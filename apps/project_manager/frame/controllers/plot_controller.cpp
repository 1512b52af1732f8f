// The plots in the chart dialog and the views that write their CSV reports.
//
// The legend position the user leaves a chart dialog with is the application's, so the next plot opens
// with the legend in the same place (it is saved with the other settings at exit).

#include <QString>
#include <memory>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/document/outputs/doc_exports.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/controllers/controllers.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/views/plots/chart_dlg.h"
#include "apps/project_manager/views/plots/line_plots.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/dialogs/folder_dialog.h"
#include "dialogs/modal_run.h"
#include "dialogs/win_messenger.h"
#include "project/line_data/gpr_line_data.h"
#include "project/project.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kAtaTitle = "Average Trace Amplitude Plot";
constexpr const char* kAfsTitle = "Average Frequency Spectrum Plot";

/// The ATA view, or with `spectrum` the AFS view, of the project.
std::unique_ptr<CLineStatsGraph> MakeStatsView(bool spectrum, std::shared_ptr<Project> project,
                                               std::shared_ptr<IMessenger> messenger) {
    if (spectrum) return std::make_unique<CAasPlotView>(std::move(project), std::move(messenger));
    return std::make_unique<CAtaPlotView>(std::move(project), std::move(messenger));
}

class CPlotController final : public IPlotController {
public:
    explicit CPlotController(CVADRO_ProjectApp& app) : app_(app) {}

    void ShowStatsPlot(CVADRO_ProjectDoc& document, bool spectrum, bool currentLineOnly) override {
        const auto view = MakeStatsView(spectrum, document.GetProject(), app_.Messenger());
        if (currentLineOnly) {
            const auto line = document.CurrentLine();
            if (!line) return;
            if (const auto data = document.LoadLineData(*line)) view->Add(data, 1);
        } else {
            document.Exports().AddSelectedLines(*view);
        }
        CChartDlg dialog(spectrum ? kAfsTitle : kAtaTitle, document.ProjectPtr().DisplayUnits(), nullptr);
        if (view->Plot(dialog)) RunChart(dialog);
    }

    void ShowTracePlot(CVADRO_ProjectDoc& document) override {
        const auto dialog =
            std::make_shared<CChartDlg>("Trace Plot", document.ProjectPtr().DisplayUnits(), nullptr);
        // A call that names a valid line adds its data to the chart; every call goes on with the walk.
        const bool walked = document.ForEachLine(
            document.Selection({.fallBackOnSelection = true}), "Processing Trace Plot...",
            [&document, &dialog](const std::shared_ptr<DB::CDBCollection>&,
                                 const std::shared_ptr<DB::CDBGprLine>& line, const std::shared_ptr<void>&) {
                if (line) {
                    if (const auto data = document.LoadLineData(*line)) dialog->AddLineData(data);
                }
                return true;
            },
            dialog);
        if (walked) RunChart(*dialog);
    }

    void ShowCurrentLineTracePlot(CVADRO_ProjectDoc& document) override {
        const auto line = document.CurrentLine();
        if (!line) return;
        const auto data = document.LoadLineData(*line);
        if (!data) return;
        const std::string file = StoredFileName(data->Filename());
        CChartDlg dialog("View Traces - " + fs::path(file).stem().string(),
                         document.ProjectPtr().DisplayUnits(), nullptr);
        dialog.AddLineData(data);
        RunChart(dialog);
    }

    std::optional<fs::path> ChooseFolder(const std::string& title) override {
        std::string chosen;
        if (!CFolderDialog::GetFolder(QString::fromStdString(title), chosen, 0,
                                      app_.Services().dialogFolders.StartFolder().toStdString().c_str(),
                                      app_.MainFrame(), &app_.Services().pickerFolders))
            return std::nullopt;
        app_.Services().dialogFolders.Remember(QString::fromStdString(chosen));
        return fs::path(chosen);
    }

    bool WriteStatsReport(CVADRO_ProjectDoc& document, bool spectrum, const fs::path& folder,
                          const std::function<bool()>& replace) override {
        const auto view = MakeStatsView(spectrum, document.GetProject(), app_.Messenger());
        document.Exports().AddSelectedLines(*view);
        // Only report files already there are asked about; a write that failed otherwise was reported by
        // the view and is not offered again.
        if (view->WriteCsv(folder.string(), false)) return true;
        return view->TargetsExisted() && replace() && view->WriteCsv(folder.string(), true);
    }

private:
    /// Runs the chart dialog modally, starting from the application's legend position and keeping the one
    /// the user left it with.
    void RunChart(CChartDlg& dialog) {
        dialog.UseDialogFolders(app_.Services().dialogFolders);
        dialog.SetLegendPosition(app_.ChartLegendStatus());
        RunModal(dialog);
        app_.ChartLegendStatus(dialog.LegendPosition());
    }

    CVADRO_ProjectApp& app_;
};

}  // namespace

std::unique_ptr<IPlotController> MakePlotController(CVADRO_ProjectApp& app) {
    return std::make_unique<CPlotController>(app);
}

}  // namespace Orlo::ProjectManager
