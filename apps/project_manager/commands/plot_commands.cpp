#include "apps/project_manager/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/vadro_project_doc.h"

namespace Orlo::ProjectManager {

bool CPlotCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    if (!Open()) return true;
    switch (id) {
        case kAtaPlot:
        case kAfsPlot:
            doc_.OnStatsPlot(id == kAfsPlot, false);
            break;
        case kAtaPlotTree:
        case kAfsPlotTree:
            doc_.OnStatsPlot(id == kAfsPlotTree, true);
            break;
        case kTracePlot:
            doc_.OnTracePlot();
            break;
        case kTracePlotTree:
            doc_.OnCurrentLineTracePlot();
            break;
        default:
            doc_.OnStatsReport(id == kAfsReportCsv);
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

}  // namespace Orlo::ProjectManager
