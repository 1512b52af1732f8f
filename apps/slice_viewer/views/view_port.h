/*
 * Adapts a view class to the command-target interface `Port`, so that command code can query and
 * drive a view without knowing its type. Both types are template parameters: commands arrive
 * through the virtual functions of `Port`, and each one goes straight on to the matching member of
 * `View`. Nothing is cached here, so an answer reflects the view at the moment of the call.
 */
#pragma once
// The views' side of their command targets, for what both views share: each answer is the view's own
// state, tool or window. A view's port derives from it (`Port` is the view's port interface) and adds
// what its kind answers differently.

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/document/commands/view_commands.h"
#include "apps/slice_viewer/frame/window_helpers.h"

namespace Orlo::Kordel {

// `override` makes the compiler reject a `Port` whose signatures differ from these. `View` needs
// no common base class, only accessible members with the names called here.
template <class Port, class View>
class CViewPort : public Port {
public:
    // The port keeps a reference and does not own the view, so the view must outlive it. Nothing
    // is called on the view here, so a view can build its port while it is itself still being
    // constructed.
    explicit CViewPort(View& view) : v_(view) {}

    CDRNDoc* Document() const override { return v_.GetDocument(); }
    const IViewSwitches* Switches() const override { return v_.App(); }
    EViewKind Kind() const override { return v_.Kind(); }
    int ShownSlice() const override { return v_.ShownSlice(); }
    int LastSlice() const override { return v_.GetLastSliceIndex(); }
    bool Zoomed() const override { return v_.Zoomed(); }
    int MouseMode() const override { return v_.MouseMode(); }
    bool ShowScale() const override { return v_.ShowScale(); }
    bool ShowScaleGrid() const override { return v_.ShowScaleGrid(); }
    bool ShowLegend() const override { return v_.ShowLegend(); }

    void StepLine(int command) override { v_.StepLine(command); }
    bool LineStepAllowed(int command) const override { return v_.LineStepAllowed(command); }
    void PreviousSlice() override { v_.PreviousSlice(); }
    void NextSlice() override { v_.NextSlice(); }
    void ZoomGrid() override { v_.OnZoomGrid(); }
    void ZoomSelect() override { v_.OnZoomSelect(); }
    void ZoomIn() override { v_.OnZoomZoomin(); }
    void ZoomOut() override { v_.OnZoomZoomout(); }
    void Pan() override { v_.OnViewPan(); }
    void Measure() override { v_.OnMeasure(); }

    void ToggleScale() override { v_.OnViewShowscale(); }
    void ToggleScaleGrid() override { v_.OnViewShowscalegrid(); }
    void ToggleLegend() override { v_.OnViewShowlegend(); }
    void ToggleFiducials() override { v_.ToggleFid(); }
    void ToggleFiducialText() override { v_.OnDisplayFiducialTxt(); }
    void ToggleSkipTraces() override { v_.ToggleSkipTraces(); }

    void ShowSettings() override { v_.OnViewSettings(false); }

    void CopyImage() override { CopyClientToClipboard(v_, 0, 0); }
    void PrintImage() override { v_.OnPrintImage(); }
    void ExportImage(int extra) override { v_.ExportImage(extra); }
    void SaveView() override { v_.OnSaveView(); }

protected:
    // Protected so that a derived port can answer from the same view. A derived class that is
    // itself a template must write `this->v_`, because the base then depends on its parameters.
    View& v_;
};

}  // namespace Orlo::Kordel
