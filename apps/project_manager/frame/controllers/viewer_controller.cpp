// The windows around the line and slice viewers: the explorer's selection as their argument list, the
// main window hidden while one runs, the slice tools shown again after the slice viewer.

#include <QToolBar>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/frame/controllers/controllers.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/views/map/map_frame.h"
#include "apps/project_manager/views/previews/preview_frames.h"

namespace Orlo::ProjectManager {

namespace {

class CViewerController final : public IViewerController {
public:
    explicit CViewerController(CVADRO_ProjectApp& app) : app_(app) {}

    std::vector<std::string> ArgumentsOf(const SLineSelection& selection) const override {
        // The one place where a selection becomes text: the viewers take their lines on the command line.
        const CMainFrame* main = app_.MainFrame();
        const CProjectTreeView* explorer = main ? main->ProjectExplorer() : nullptr;
        if (!explorer) return {};
        return explorer->ArgumentsOf(selection);
    }

    Ui::CBusy HideMainWindow() override {
        // Shown again when the object goes, whatever ended the wait.
        CMainFrame* main = app_.MainFrame();
        if (!main) return Ui::CBusy();
        main->hide();
        return Ui::CBusy([main] { main->show(); });
    }

    void ShowSliceTools() override {
        if (CChildFrame* map = app_.MainFrame() ? app_.MainFrame()->MapFrame() : nullptr)
            map->SliceToolBar()->show();
        if (ISlicePreviewFrame* preview = SlicePreviewOf(app_.previewFrame3D)) preview->ShowSlider();
    }

private:
    CVADRO_ProjectApp& app_;
};

}  // namespace

std::unique_ptr<IViewerController> MakeViewerController(CVADRO_ProjectApp& app) {
    return std::make_unique<CViewerController>(app);
}

}  // namespace Orlo::ProjectManager
