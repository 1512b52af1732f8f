// The zoom and tool commands on the main window's active view: a project view, or the line or 3D preview
// where it takes the command.

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/frame/controllers/controllers.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/views/map/map_view.h"
#include "apps/project_manager/views/previews/kordel_frame.h"
#include "apps/project_manager/views/previews/preview_frames.h"
#include "apps/project_manager/views/project_view.h"
#include "platform/ui/command_router.h"

namespace Orlo::ProjectManager {

namespace {

/// The 3D preview when it is the main window's current window: it measures in all its panes at once.
CKordelFrame* CurrentSlicePreview(const CVADRO_ProjectApp& app) {
    const CMainFrame* main = app.MainFrame();
    return main ? qobject_cast<CKordelFrame*>(main->CurrentChild()) : nullptr;
}

/// The main window's active project view; none without a main window or such a view.
CVADRO_ProjectView* ActiveProjectView(const CVADRO_ProjectApp& app) {
    const CMainFrame* main = app.MainFrame();
    return main ? main->ActiveProjectView() : nullptr;
}

/// A zoom command handed to the line preview when it is the main window's current window and takes it.
bool ForwardZoomToLinePreview(const CVADRO_ProjectApp& app, int id) {
    if (id != kZoomIn && id != kZoomOut && id != kZoomFit && id != kZoomWindow) return false;
    const CMainFrame* main = app.MainFrame();
    ILinePreviewFrame* preview = LinePreviewOf(main ? main->CurrentChild() : nullptr);
    return preview && preview->ForwardZoom(id);
}

class CViewController final : public IViewController {
public:
    explicit CViewController(CVADRO_ProjectApp& app) : app_(app) {}

    void RunViewCommand(int id) override {
        if (ForwardZoomToLinePreview(app_, id)) return;
        if (id == kMeasure) {
            if (CKordelFrame* slices = CurrentSlicePreview(app_)) {
                slices->OnMeasure();
                return;
            }
        }
        CVADRO_ProjectView* view = ActiveProjectView(app_);
        if (!view) return;
        switch (id) {
            case kZoomIn:
                view->ZoomIn();
                break;
            case kZoomOut:
                view->ZoomOut();
                break;
            case kZoomFit:
                view->ZoomToFit();
                break;
            case kZoomWindow:
                view->StartZoomWindow();
                break;
            case kMeasure:
                view->OnMeasure();
                break;
            case kPan:
                view->OnPan();
                break;
            case kScaleLines:
                if (auto* map = qobject_cast<CMapView*>(view)) map->ToggleScaleLines();
                break;
            default:
                break;
        }
    }

    bool UpdateViewCommand(int id, Ui::SCommandState& state) override {
        // Each command's enable rule on the active view, and the tool mode that checks it (-1: none).
        struct SRule {
            int id;
            bool (CVADRO_ProjectView::*enabled)() const;
            int toolMode;
        };
        static constexpr SRule kRules[] = {
            {kZoomIn, &CVADRO_ProjectView::CanZoomIn, -1},
            {kZoomOut, &CVADRO_ProjectView::CanZoomOut, -1},
            {kZoomFit, &CVADRO_ProjectView::CanZoomToFit, -1},
            {kZoomWindow, &CVADRO_ProjectView::CanZoomWindow, CVADRO_ProjectView::kZoomWindowTool},
            {kMeasure, &CVADRO_ProjectView::CanMeasure, CVADRO_ProjectView::kMeasureTool},
            {kPan, &CVADRO_ProjectView::CanPan, CVADRO_ProjectView::kPanTool},
        };
        if (id == kMeasure) {
            if (const CKordelFrame* slices = CurrentSlicePreview(app_)) {
                slices->OnUpdateMeasure(state);
                return true;
            }
        }
        CVADRO_ProjectView* view = ActiveProjectView(app_);
        if (id == kScaleLines) {
            auto* map = qobject_cast<CMapView*>(view);
            state.enabled = map && !map->NothingToShow();
            state.checked = map && map->ScaleLinesShown();
            return true;
        }
        for (const SRule& rule : kRules) {
            if (rule.id != id) continue;
            state.enabled = view && (view->*rule.enabled)();
            state.checked = view && view->ToolMode() == rule.toolMode;
            return true;
        }
        return false;
    }

private:
    CVADRO_ProjectApp& app_;
};

}  // namespace

std::unique_ptr<IViewController> MakeViewController(CVADRO_ProjectApp& app) {
    return std::make_unique<CViewController>(app);
}

}  // namespace Orlo::ProjectManager
