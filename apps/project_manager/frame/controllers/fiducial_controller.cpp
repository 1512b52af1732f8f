// The fiducial editor of "Edit Flags/Fiducials...".

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/frame/controllers/controllers.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/views/edit_fids.h"
#include "dialogs/modal_run.h"

namespace Orlo::ProjectManager {

namespace {

// Keeps no state between calls; the application reference serves to find the window that the
// editor opens over.
class CFiducialController final : public IFiducialController {
public:
    explicit CFiducialController(CVADRO_ProjectApp& app) : app_(app) {}

    // Blocks until the editor is closed. The editor works on the caller's document directly and
    // its result is ignored, so nothing here tells the caller whether anything was changed.
    void EditFiducials(CVADRO_ProjectDoc& document) override {
        CEditFids dialog(document, app_.MainFrame());
        RunModal(dialog);
    }

private:
    CVADRO_ProjectApp& app_;
};

}  // namespace

std::unique_ptr<IFiducialController> MakeFiducialController(CVADRO_ProjectApp& app) {
    return std::make_unique<CFiducialController>(app);
}

}  // namespace Orlo::ProjectManager
