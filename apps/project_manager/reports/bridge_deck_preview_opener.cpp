// The options dialog shows each report it computes in the preview, whose colour maps lie in the program
// folder.

#include <QCoreApplication>
#include <QMessageBox>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/dialogs/reports/bridge_deck_report_dlg.h"
#include "apps/project_manager/reports/bridge_deck_preview.h"
#include "apps/project_manager/reports/report_host.h"
#include "apps/project_manager/reports/report_openers.h"
#include "dialogs/modal_run.h"

namespace Orlo::ProjectManager {

void RegisterBridgeDeckPreviewOpener(SAppServices& services) {
    // The form's entries last as long as the services that open the previews.
    auto remembered = std::make_shared<SRememberedForm>();
    CDialogFolders* folders = &services.dialogFolders;
    services.bridgeDeckPreview = [remembered, folders](BridgeDeckReportData data,
                                                       const QString& velocityLabel, int processType,
                                                       QWidget* parent, bool automaticLimit) {
        if (const QString problem = ReportEngineProblem(); !problem.isEmpty()) {
            ShowMessageBox(parent, QMessageBox::Warning, QStringLiteral("Warning"),
                           QStringLiteral("The bridge deck report cannot be shown. ") + problem);
            return;
        }
        CBridgeDeckPreview preview(std::move(data), velocityLabel, processType, parent, automaticLimit,
                                   QCoreApplication::applicationDirPath(), remembered, folders);
        RunModal(preview);
    };
}

}  // namespace Orlo::ProjectManager
