/*
 * Puts a callback into the application services that opens the GPR summary report as a modal
 * window. The callback asks ReportEngineProblem first and returns the reason as text if the web
 * engine cannot start; an empty string tells the caller that the window was run.
 */
#include "apps/project_manager/reports/report_openers.h"

#include <QString>
#include <QStringList>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/summary_report_opener.h"
#include "apps/project_manager/reports/concrete_insp_rpt.h"
#include "apps/project_manager/reports/report_host.h"
#include "dialogs/modal_run.h"

namespace Orlo::ProjectManager {

void RegisterSummaryReportOpener(SAppServices& services) {
    // The callback keeps this bare pointer, so the folders must outlive it.
    CDialogFolders* folders = &services.dialogFolders;
    services.summaryReport = [folders](const QString& imagesFolder, const QStringList& imageNames,
                                       const QString& projectName, const QString& surveyDate,
                                       QWidget* parent) {
        if (const QString problem = ReportEngineProblem(); !problem.isEmpty())
            return QStringLiteral("The GPR summary report cannot be shown. ") + problem;
        CConcreteInspRpt report(imagesFolder, imageNames, projectName, surveyDate, parent, folders);
        RunModal(report);
        return QString();
    };
}

}  // namespace Orlo::ProjectManager
