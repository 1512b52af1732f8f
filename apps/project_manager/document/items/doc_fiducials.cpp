// The document's side of "Edit Flags/Fiducials...": whether the current line carries fiducials. The
// editor itself is opened by the fiducial commands.

#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/core/interp_database.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"

namespace Orlo::ProjectManager {

bool CVADRO_ProjectDoc::CurrentLineHasFiducials() const {
    return project_ && project_->DB() && currentLine_ && currentLine_->HasInterp(project_->DB()->GetFIDId());
}

}  // namespace Orlo::ProjectManager
