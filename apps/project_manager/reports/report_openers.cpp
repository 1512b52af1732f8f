// The program names this one function, so every opener of the report pages is in the application's
// services from its start, not left to a static initialiser of a file nothing else refers to.

#include "apps/project_manager/reports/report_openers.h"

namespace Orlo::ProjectManager {

void RegisterReportOpeners(SAppServices& services) {
    RegisterBridgeDeckPreviewOpener(services);
    RegisterPavementPreviewRunner(services);
    RegisterSummaryReportOpener(services);
}

}  // namespace Orlo::ProjectManager
