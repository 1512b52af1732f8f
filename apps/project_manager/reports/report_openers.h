#pragma once
// What the report pages lend the rest of the program: the windows that the project manager's library opens
// through its seams, since that library cannot link these pages.

namespace Orlo::ProjectManager {

/// The bridge-deck report's preview, shown by the options dialog's "Generate Report".
void RegisterBridgeDeckPreviewOpener();
/// The pavement structure report's preview, shown by its options dialog's "Generate Report".
void RegisterPavementPreviewRunner();
/// The GPR summary report window, shown by the document's "GPR Summary Report".
void RegisterSummaryReportOpener();
/// Installs every window of the report pages; the program calls it once as it starts.
void RegisterReportOpeners();

}  // namespace Orlo::ProjectManager
