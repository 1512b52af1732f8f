#pragma once
// The commands of a slice viewer view, one target per domain, registered in one table (CViewCommands):
// adding a domain is one more class and one more line there. The targets hold no widget: they decide
// what a command does and when it is enabled or checked, and ask the view, through its port, for what
// it shows and for its own tools and windows (which stay with the view, as they draw or take the mouse).

#include "apps/slice_viewer/document/commands/command_ids.h"
#include "platform/ui/model/command_target.h"

namespace Orlo::Kordel {

class CDRNDoc;
enum class EViewKind;

/// The display switches the views share, kept by the application.
class IViewSwitches {
public:
    virtual ~IViewSwitches() = default;
    virtual bool GridHasFids() const = 0;
    virtual bool FidsVisible() const = 0;
    virtual bool FidTextVisible() const = 0;
    virtual bool SkipTracesVisible() const = 0;
};

/// The application-wide mouse modes.
enum EMouseMode : int {
    kModeNone = 0,
    kModeZoomSelect = 1,
    kModePanArmed = 2,
    kModePanning = 3,
    kModeMeasure = 4,
    kModeKeepCursor = 5,
};

/// What the command targets ask of either view.
class ISliceViewPort {
public:
    virtual ~ISliceViewPort() = default;

    // What the view shows.
    virtual CDRNDoc* Document() const = 0;
    /// The switches (fiducials, skipped traces) the views share; none in a view alone.
    virtual const IViewSwitches* Switches() const = 0;
    virtual EViewKind Kind() const = 0;
    /// The slice shown (-1 none), unclamped, and the last slice there is.
    virtual int ShownSlice() const = 0;
    virtual int LastSlice() const = 0;
    virtual bool Zoomed() const = 0;
    /// The mouse mode (EMouseMode) the views share.
    virtual int MouseMode() const = 0;
    virtual bool ShowScale() const = 0;
    virtual bool ShowScaleGrid() const = 0;
    virtual bool ShowLegend() const = 0;
    /// Sensitivity and contrast are the slices' (else the cross-section's).
    virtual bool SliceColours() const = 0;

    // Navigation.
    /// Up and Down step through the X lines, Left and Right through the Y lines, wrapping round.
    virtual void StepLine(int command) = 0;
    virtual bool LineStepAllowed(int command) const = 0;
    virtual void PreviousSlice() = 0;
    virtual void NextSlice() = 0;
    virtual void ZoomGrid() = 0;
    virtual void ZoomSelect() = 0;
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
    virtual void Pan() = 0;
    virtual void Measure() = 0;
    /// The end of a zoom-area drag and of a pan drag, as the view posts them to itself.
    virtual void ZoomToRubberBand() = 0;
    virtual void PanByDrag() = 0;

    // Display switches, each kept in the program's settings file.
    virtual void ToggleScale() = 0;
    virtual void ToggleScaleGrid() = 0;
    virtual void ToggleLegend() = 0;
    virtual void ToggleFiducials() = 0;
    virtual void ToggleFiducialText() = 0;
    virtual void ToggleSkipTraces() = 0;

    // Settings and colours.
    virtual void ShowSettings() = 0;
    /// One step of the sensitivity or contrast in use (Shift and Ctrl as the keyboard holds them), or
    /// the default display.
    virtual void StepColour(int command) = 0;

    // The picture out.
    virtual void CopyImage() = 0;
    virtual void PrintImage() = 0;
    /// The file dialog for "Save as File..." (0) or "Save all Slices..." (1), then the save.
    virtual void ExportImage(int extra) = 0;
    virtual void SaveView() = 0;
};

/// What the plan's own commands ask of it.
class IPlanViewPort : public ISliceViewPort {
public:
    virtual bool ShowLines() const = 0;
    virtual bool ShowSlice() const = 0;
    virtual bool PcdMode() const = 0;
    virtual void ToggleLines() = 0;
    virtual void ToggleSlice() = 0;
    virtual void TogglePcd() = 0;
};

/// What the cross-section's own commands ask of it.
class ICrossSectionViewPort : public ISliceViewPort {
public:
    virtual bool Calibrating() const = 0;
    /// Ends the velocity calibration shown and hands its velocity on.
    virtual void EndCalibration() = 0;
};

/// The base of a domain's target: the view's port it acts through.
template <class Port>
class CViewCommandTarget : public Orlo::Ui::ICommandTarget {
public:
    explicit CViewCommandTarget(Port& port) : port_(port) {}

protected:
    Port& port_;
};

/// Line and slice steps, zoom, the rubber band, panning and the measuring tool.
class CNavigationCommands final : public CViewCommandTarget<ISliceViewPort> {
public:
    using CViewCommandTarget::CViewCommandTarget;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;
};

/// The scale, its grid, the legend, the fiducials, their text and the skipped traces.
class CDisplayCommands final : public CViewCommandTarget<ISliceViewPort> {
public:
    using CViewCommandTarget::CViewCommandTarget;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;
};

/// The view settings dialog, the sensitivity and contrast steps and the default display.
class CColourCommands final : public CViewCommandTarget<ISliceViewPort> {
public:
    using CViewCommandTarget::CViewCommandTarget;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;
};

/// The picture out: clipboard, printer, image files and Save View.
class CImageCommands final : public CViewCommandTarget<ISliceViewPort> {
public:
    using CViewCommandTarget::CViewCommandTarget;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;
};

/// The plan's own: the lines over the slice, the slice itself and the PCD values.
class CPlanCommands final : public CViewCommandTarget<IPlanViewPort> {
public:
    using CViewCommandTarget::CViewCommandTarget;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;
};

/// The cross-section's own: it ends the velocity calibration it shows, and has no plan switches.
class CCrossSectionCommands final : public CViewCommandTarget<ICrossSectionViewPort> {
public:
    using CViewCommandTarget::CViewCommandTarget;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;
};

/// A view's command table: its kind's own target first, then the domains both views share.
class CViewCommands final : public Orlo::Ui::CCommandTable {
public:
    explicit CViewCommands(IPlanViewPort& port);
    explicit CViewCommands(ICrossSectionViewPort& port);

private:
    void RegisterShared(ISliceViewPort& port);
};

}  // namespace Orlo::Kordel
