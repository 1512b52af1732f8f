/*
 * Builds the set of controllers through which the command targets reach the main window's dialogs
 * and views. Each slot is filled by its own factory from the same application object, and the
 * caller becomes the sole owner of the set. Controllers such as the export and report ones keep a
 * reference to the application, so it must outlive them.
 */
#include "apps/project_manager/document/commands/command_windows.h"

#include "apps/project_manager/frame/controllers/controllers.h"
#include "apps/project_manager/frame/main_frame_host.h"

namespace Orlo::ProjectManager {

std::unique_ptr<SCommandWindows> MakeCommandWindows(CVADRO_ProjectApp& app) {
    auto windows = std::make_unique<SCommandWindows>();
    windows->add = MakeAddController(app);
    windows->attach = MakeAttachController(app);
    windows->fiducials = MakeFiducialController(app);
    windows->merge = MakeMergeController(app);
    windows->positions = MakePositionController(app);
    windows->exports = MakeExportController(app);
    windows->imports = MakeImportController(app);
    windows->plots = MakePlotController(app);
    windows->reports = MakeReportController(app);
    windows->viewImages = MakeViewImageController(app);
    windows->views = MakeViewController(app);
    windows->viewers = MakeViewerController(app);
    return windows;
}

}  // namespace Orlo::ProjectManager
