// The report commands: the bridge-deck and pavement reports, the project CSV report and the summary.

#include "apps/project_manager/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/vadro_project_doc.h"

namespace Orlo::ProjectManager {

bool CReportCommands::OnCommand(int id) {
    switch (id) {
        case kBridgeDeckReport:
            doc_.OnBridgeDeckReport();
            return true;
        case kPavementReport:
            doc_.OnPavementReport();
            return true;
        default:
            return false;
    }
}

bool CReportCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (!Runs(id)) return false;
    state.enabled = true;
    return true;
}

bool CReportCommands::Runs(int id) {
    return id == kBridgeDeckReport || id == kPavementReport;
}

bool CProjectReportCommands::Runs(int id) {
    return id == kProjectReportCsv || id == kGprSummaryReport;
}

bool CProjectReportCommands::OnCommand(int id) {
    switch (id) {
        case kProjectReportCsv:
            if (Open()) doc_.WriteProjectReport();
            return true;
        case kGprSummaryReport:
            if (Open()) doc_.OnGprSummaryReport();
            return true;
        default:
            return false;
    }
}

bool CProjectReportCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    // The CSV report's enable rule is the application's (a document is open).
    if (id != kGprSummaryReport) return false;
    state.enabled = Open() && doc_.ActiveChildShown();
    return true;
}

}  // namespace Orlo::ProjectManager
