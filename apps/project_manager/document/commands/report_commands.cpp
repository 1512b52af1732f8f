// The report commands: the bridge-deck and pavement reports, the project CSV report and the summary.
// Their dialogs, questions and messages are here; the checks and the report files are the document's
// (doc_reports.cpp, doc_project_report.cpp).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/document_services.h"
#include "apps/project_manager/document/outputs/doc_reports.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "project/project.h"
#include "utils/core/interfaces/i_messenger.h"
#include "utils/core/units/measure.h"
#include "utils/files/i_launch_manager.h"

namespace Orlo::ProjectManager {

namespace {

namespace fs = std::filesystem;

}  // namespace

// The lines are the checked ones, or the selection's when nothing is checked. The document's check
// answers with a text: empty means the report can go ahead, anything else is shown and ends the
// command before a dialog opens. An empty list is not caught here but handed to that check like
// any other.
void CReportCommands::OnBridgeDeckReport() {
    const LineRecords lines = doc_.LinesOf(Selection({.fallBackOnSelection = true}));
    const std::string problem = doc_.Reports().BridgeDeckReportProblem(lines);
    if (!problem.empty()) {
        ShowError(problem);
        return;
    }
    windows_.reports->ShowBridgeDeckReport(doc_, lines);
}

void CReportCommands::OnPavementReport() {
    LineRecords lines = doc_.LinesOf(Selection({.fallBackOnSelection = true}));
    const std::string problem = doc_.Reports().PavementReportProblem(lines);
    if (!problem.empty()) {
        ShowError(problem);
        return;
    }
    // The list is given away here, so nothing may read it after this call; the check above had to
    // come first.
    windows_.reports->ShowPavementReport(doc_, std::move(lines));
}

// Asks everything before it writes: observation, folder, existing CSV files, interval. Backing out
// of any question returns with no report file written.
void CProjectReportCommands::WriteProjectReport() {
    SDocumentServices& services = doc_.Services();
    Project& project = doc_.ProjectPtr();
    // The database pointer is tested first because HasObservation is called through it.
    if (!project.DB() || !project.DB()->HasObservation()) {
        Tell("No observation found in current project.");
        return;
    }
    const std::optional<std::string> chosen = windows_.reports->ChooseReportFolder(true);
    if (!chosen) return;
    const std::string& folder = *chosen;
    std::error_code ec;
    // With the error code a path that is missing or cannot be read gives false instead of
    // throwing, so both end in the same message.
    if (!fs::is_directory(folder, ec)) {
        Tell("That folder does not exist, please select another folder", Ui::EBoxIcon::kWarning);
        return;
    }
    // One question however many report files the folder holds.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Files of other types never raise the question. The first CSV file does, and after a yes
        // the loop is left.
        if (!DB::CFile::IsType(it->path(), "csv")) continue;
        if (!AskYesNo("Report files exist in the target folder - report here anyway?", Ui::EBoxIcon::kWarning,
                      true))
            return;
        break;
    }

    // The interval is kept in metres and shown in the display unit.
    const Enum<UNIT_TYPE> unit = project.DisplayUnits();
    const Enum<UNIT_TYPE> metres{UNIT_TYPE::METER};
    // Convert takes the value, its unit and the wanted unit. With feet on display, a stored 1 m is
    // offered as about 3.28, and an answer of 10 is kept as about 3.048.
    const std::optional<double> interval = windows_.reports->AskReportInterval(
        Convert(services.reportInterval_m, metres, unit), CMeasure::UnitToString(unit));
    // Cancelling leaves the stored interval as it was.
    if (!interval) return;
    // Stored before the report runs, so the next dialog proposes this value even when the writing
    // fails.
    services.reportInterval_m = Convert(*interval, unit, metres);

    // Declared outside the block so that it outlives the busy sign, which must be gone before the
    // folder opens or a box appears.
    CDocReports::SProjectReportResult result;
    {
        const Ui::CBusy busy = doc_.Host().ShowBusy();
        result = doc_.Reports().WriteProjectReport(folder, services.reportInterval_m);
    }
    // Three outcomes: a written report opens its folder, an error text is shown, and neither of
    // them means there was nothing to report. That last message goes through the messenger and is
    // dropped when the host has none.
    if (result.written)
        doc_.LaunchManager().LaunchAssociatedApp(folder);
    else if (!result.error.empty())
        ShowError(result.error);
    else if (const std::shared_ptr<IMessenger> messenger = doc_.Host().Messenger())
        messenger->InfoMessage("No report produced");
}

namespace {
// The report is built from pictures attached to the project: the message says where they come from.
constexpr const char* kNoImageAttached =
    "There is no image file attached to the project!\n\n"
    "To attach a picture (PNG, JPEG, BMP, GIF or TIFF), choose Attach File... on the Edit menu, or on the "
    "context menu of the project, a lineset, a grid or a line in the Project Explorer.";
}  // namespace

// Needs at least one attached image and stops with a hint on how to attach one otherwise.
void CProjectReportCommands::OnGprSummaryReport() {
    Project& project = doc_.ProjectPtr();
    std::vector<std::string> images;
    project.AttachmentQuery(images);
    if (images.empty()) {
        Tell(kNoImageAttached, Ui::EBoxIcon::kWarning, "Warning");
        return;
    }
    // No value and an empty text both mean there is nothing to tell the user.
    const std::optional<std::string> problem = windows_.reports->OpenSummaryReport(project, images);
    // The window did not open; the program and the project carry on.
    if (problem && !problem->empty()) ShowError(*problem);
}

// True means the id belongs here, even if the report was then refused; false means it is not one
// of these commands.
bool CReportCommands::OnCommand(int id) {
    switch (id) {
        case kBridgeDeckReport:
            OnBridgeDeckReport();
            return true;
        case kPavementReport:
            OnPavementReport();
            return true;
        default:
            return false;
    }
}

bool CReportCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (!Runs(id)) return false;
    // Enabled whatever is selected: unsuitable lines are reported when the command runs.
    state.enabled = true;
    return true;
}

// Must name the same ids as the switch in OnCommand, or a command would run without its state
// being set here.
bool CReportCommands::Runs(int id) {
    return id == kBridgeDeckReport || id == kPavementReport;
}

// Both ids count as handled even when Open() is false; the command then does nothing.
bool CProjectReportCommands::OnCommand(int id) {
    switch (id) {
        case kProjectReportCsv:
            if (Open()) WriteProjectReport();
            return true;
        case kGprSummaryReport:
            if (Open()) OnGprSummaryReport();
            return true;
        default:
            return false;
    }
}

bool CProjectReportCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    // The CSV report's enable rule is the application's (a document is open).
    if (id != kGprSummaryReport) return false;
    // The summary also needs an active child window that exists and is not minimized.
    state.enabled = Open() && doc_.ActiveChildShown();
    return true;
}

}  // namespace Orlo::ProjectManager
