/*
 * Exports an interpretation's report points to a CSV file and opens it. The host supplies the
 * folder picker and the boxes, while the document's reports object decides the file name and
 * writes the file. Every question comes before the writing, so a refusal leaves the folder
 * untouched.
 */
#include "apps/project_manager/document/commands/report_point_commands.h"

#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/outputs/doc_reports.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "utils/files/i_launch_manager.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

bool WriteInterpretationReport(CVADRO_ProjectDoc& document, const LineRecords& lines, const char* name,
                               int amplitudeType, double velocity) {
    IDocumentHost& host = document.Host();
    const std::optional<std::string> folder =
        document.Host().CommandWindows().reports->ChooseReportFolder(false);
    if (!folder) return false;
    std::error_code ec;
    if (!fs::is_directory(*folder, ec)) {
        host.ShowMessage("That folder does not exist, please select another folder", Ui::EBoxIcon::kWarning);
        return false;
    }
    // The name comes from the same class that writes the report, so the search below looks for the
    // file that would be replaced.
    const QString wanted = QString::fromStdString(CDocReports::InterpretationReportFileName(name));
    // Case is ignored: an existing "Deck.CSV" counts as "deck.csv", since some file systems treat
    // them as one file.
    for (const fs::directory_entry& entry : fs::directory_iterator(*folder, ec)) {
        if (QString::fromStdString(entry.path().filename().string()).compare(wanted, Qt::CaseInsensitive) !=
            0)
            continue;
        if (!host.AskYesNo("Report file exist in the target folder - report here anyway?",
                           Ui::EBoxIcon::kWarning, true))
            return false;
        break;
    }

    CDocReports::SInterpretationReport report;
    {
        const Ui::CBusy busy = host.ShowBusy();
        report = document.Reports().WriteInterpretationReport(lines, name, amplitudeType, velocity, *folder);
    }
    // An empty path ends without a message here; a path without a written file is a failed write,
    // and the box names it.
    if (report.file.empty()) return false;
    if (!report.written) {
        host.ShowMessage("Could not write interpretation report file: " + report.file.string(),
                         Ui::EBoxIcon::kWarning);
        return false;
    }
    document.LaunchManager().LaunchAssociatedApp(report.file.string());
    return true;
}

}  // namespace Orlo::ProjectManager
