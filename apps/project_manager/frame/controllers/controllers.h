#pragma once
// The main frame's controller of each domain of the command targets (commands/command_windows.h), made
// by MakeCommandWindows. Each opens its dialogs and pickers over the main window (over none without one).

#include <memory>

#include "apps/project_manager/document/commands/command_windows.h"

namespace Orlo::ProjectManager {

class CVADRO_ProjectApp;

std::unique_ptr<IAddController> MakeAddController(CVADRO_ProjectApp& app);
std::unique_ptr<IAttachController> MakeAttachController(CVADRO_ProjectApp& app);
std::unique_ptr<IFiducialController> MakeFiducialController(CVADRO_ProjectApp& app);
std::unique_ptr<IMergeController> MakeMergeController(CVADRO_ProjectApp& app);
std::unique_ptr<IPositionController> MakePositionController(CVADRO_ProjectApp& app);
std::unique_ptr<IExportController> MakeExportController(CVADRO_ProjectApp& app);
std::unique_ptr<IImportController> MakeImportController(CVADRO_ProjectApp& app);
std::unique_ptr<IPlotController> MakePlotController(CVADRO_ProjectApp& app);
std::unique_ptr<IReportController> MakeReportController(CVADRO_ProjectApp& app);
std::unique_ptr<IViewImageController> MakeViewImageController(CVADRO_ProjectApp& app);
std::unique_ptr<IViewController> MakeViewController(CVADRO_ProjectApp& app);
std::unique_ptr<IViewerController> MakeViewerController(CVADRO_ProjectApp& app);

}  // namespace Orlo::ProjectManager
