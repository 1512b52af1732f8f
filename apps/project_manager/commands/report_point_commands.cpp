/*
 * Has the user pick a folder, writes the interpretation report of the given name there and opens
 * the written file in its associated program. The document does the writing; the code here asks
 * the questions and tells the user of a missing folder, a file already there or a failed write.
 * The result is false when the user cancels or declines, when the folder is missing, and when the
 * document names no file or could not write it.
 */
#include "apps/project_manager/commands/report_point_commands.h"

#include <QMessageBox>
#include <QString>
#include <filesystem>
#include <string>
#include <system_error>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "dialogs/dialogs/folder_dialog.h"
#include "platform/ui/wait_cursor.h"
#include "utils/files/i_launch_manager.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

bool WriteInterpretationReport(CVADRO_ProjectDoc& document, const char* name, int amplitudeType,
                               double velocity) {
    CVADRO_ProjectApp& app = document.App();
    std::string folder;
    if (!CFolderDialog::GetFolder(QStringLiteral("Select target folder for the report"), folder, 0, nullptr,
                                  app.MainFrame(), &app.Services().pickerFolders))
        return false;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        AppMessageBox(app, QStringLiteral("That folder does not exist, please select another folder"),
                      QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    const QString wanted = QString::fromStdString(CVADRO_ProjectDoc::InterpretationReportFileName(name));
    // Case is ignored, so "Report.CSV" in the folder counts as the file "report.csv".
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (QString::fromStdString(entry.path().filename().string()).compare(wanted, Qt::CaseInsensitive) !=
            0)
            continue;
        if (AppMessageBox(app, QStringLiteral("Report file exist in the target folder - report here anyway?"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning, {},
                          QMessageBox::No) != QMessageBox::Yes)
            return false;
        break;
    }

    CVADRO_ProjectDoc::SInterpretationReport report;
    {
        // The braces end the wait cursor before a failure box can appear.
        const Ui::CWaitCursor wait;
        report = document.WriteInterpretationReport(name, amplitudeType, velocity, folder);
    }
    // An empty path ends the command without a box; a named file that was not written gets one.
    if (report.file.empty()) return false;
    if (!report.written) {
        AppMessageBox(app,
                      QStringLiteral("Could not write interpretation report file: ") +
                          QString::fromStdString(report.file.string()),
                      QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    document.LaunchManager().LaunchAssociatedApp(report.file.string());
    return true;
}

}  // namespace Orlo::ProjectManager
