#pragma once
// Hands the project document the GPR summary report window of this library.

namespace Orlo::ProjectManager {

/// Installs the opener through which the document's "GPR Summary Report" shows CConcreteInspRpt; the
/// program calls it once at start-up.
void RegisterSummaryReportOpener();

}  // namespace Orlo::ProjectManager
