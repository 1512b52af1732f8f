#pragma once
// The CSV file of an interpretation's report points, as the bridge-deck report dialog asks for it: the
// folder, the question before a report file of that name is replaced, and the messages.

#include "apps/project_manager/document/line_selection.h"

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;

/// The "Export CSV" of the bridge-deck report: the points of the interpretation on `lines` into
/// "<name>.csv" in a folder the user picks, then opened. False when nothing was written.
bool WriteInterpretationReport(CVADRO_ProjectDoc& document, const LineRecords& lines, const char* name,
                               int amplitudeType, double velocity);

}  // namespace Orlo::ProjectManager
