// The program names this one function, so every opener of the report pages is installed at start-up,
// not left to a static initialiser of a file nothing else refers to.

#include "apps/project_manager/reports/report_openers.h"

namespace Orlo::ProjectManager {

void RegisterReportOpeners() {
    RegisterBridgeDeckPreviewOpener();
    RegisterPavementPreviewRunner();
    RegisterSummaryReportOpener();
}

}  // namespace Orlo::ProjectManager
