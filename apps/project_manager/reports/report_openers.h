#pragma once
// What the report pages lend the rest of the program: the previews that the option dialogs of the
// project manager's library open through its seams, since that library cannot link these pages.

namespace Orlo::ProjectManager {

/// The bridge-deck report's preview, shown by the options dialog's "Generate Report".
void RegisterBridgeDeckPreviewOpener();
/// The pavement structure report's preview, shown by its options dialog's "Generate Report".
void RegisterPavementPreviewRunner();
/// Installs every preview of the report pages; the program calls it once as it starts.
void RegisterReportOpeners();

}  // namespace Orlo::ProjectManager
