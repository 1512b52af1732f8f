// The document's "Edit Flags/Fiducials..." command, and the zoom commands handed to the line preview.

#include <QMdiArea>
#include <QMdiSubWindow>

#include "apps/project_manager/commands.h"
#include "apps/project_manager/main_frame.h"
#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "apps/project_manager/views/edit_fids.h"
#include "apps/project_manager/views/preview_frames.h"
#include "database/core/interp_database.h"
#include "database/records/gpr_line.h"
#include "dialogs/modal_run.h"
#include "project/project.h"

namespace Orlo::ProjectManager {

void CVADRO_ProjectDoc::OnEditFiducials() {
    if (!CurrentLineHasFiducials()) return;
    {
        CEditFids dialog(*this, app_.MainFrame());
        RunModal(dialog);
    }
    // Whatever the dialog did, the views show the line's flags as they are now.
    UpdateAllViews(kHintRedraw);
}

bool CVADRO_ProjectDoc::CurrentLineHasFiducials() const {
    return project_ && project_->DB() && currentLine_ && currentLine_->HasInterp(project_->DB()->GetFIDId());
}

bool CVADRO_ProjectDoc::ForwardZoomToLinePreview(int id) const {
    if (id != kZoomIn && id != kZoomOut && id != kZoomFit && id != kZoomWindow) return false;
    QMdiSubWindow* child = app_.MainFrame() ? app_.MainFrame()->CurrentChild() : nullptr;
    ILinePreviewFrame* preview = LinePreviewOf(child);
    return preview && preview->ForwardZoom(id);
}

}  // namespace Orlo::ProjectManager
