#pragma once
// What the report pages lend the rest of the program: the windows that the project manager's library opens
// through its services, since that library cannot link these pages.

namespace Orlo::ProjectManager {

struct SAppServices;

/// The bridge-deck report's preview, shown by the options dialog's "Generate Report".
void RegisterBridgeDeckPreviewOpener(SAppServices& services);
/// The pavement structure report's preview, shown by its options dialog's "Generate Report".
void RegisterPavementPreviewRunner(SAppServices& services);
/// The GPR summary report window, shown by the document's "GPR Summary Report".
void RegisterSummaryReportOpener(SAppServices& services);
/// Puts every window of the report pages into `services`; the program calls it once as it starts.
void RegisterReportOpeners(SAppServices& services);

}  // namespace Orlo::ProjectManager
