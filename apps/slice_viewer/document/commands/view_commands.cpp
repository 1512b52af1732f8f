// A view's command table and its domains' targets.

#include "apps/slice_viewer/document/commands/view_commands.h"

#include "apps/slice_viewer/document/drn_doc.h"

namespace Orlo::Kordel {

// The same port serves twice: as IPlanViewPort for the plan's extra switches, then as plain
// ISliceViewPort for the shared targets. The targets keep a reference to it, so the view has to
// outlive this table.
CViewCommands::CViewCommands(IPlanViewPort& port) {
    Register<CPlanCommands>(port);
    RegisterShared(port);
}

// The table for a cross-section differs only in its first target, so the plan's toggles have no
// handler that acts on them here.
CViewCommands::CViewCommands(ICrossSectionViewPort& port) {
    Register<CCrossSectionCommands>(port);
    RegisterShared(port);
}

void CViewCommands::RegisterShared(ISliceViewPort& port) {
    // The one registration of the domains both views share, asked in this order after the view's own.
    Register<CNavigationCommands>(port);
    Register<CDisplayCommands>(port);
    Register<CColourCommands>(port);
    Register<CImageCommands>(port);
}

// Navigation.

bool CNavigationCommands::OnCommand(int id) {
    // Returning true claims the id and false leaves it for another target. The ids handled here
    // must therefore stay distinct from those of the other targets in the table.
    switch (id) {
        case kIdLineUp:
        case kIdLineDown:
        case kIdLineLeft:
        case kIdLineRight:
            // The four directions share one call, and the port reads the direction from the id
            // itself, so a new step command needs support in StepLine and LineStepAllowed as well.
            port_.StepLine(id);
            return true;
        case kIdSliceUp:
            port_.PreviousSlice();
            return true;
        case kIdSliceDown:
            port_.NextSlice();
            return true;
        case kIdZoomGrid:
            port_.ZoomGrid();
            return true;
        case kIdZoomSelect:
            port_.ZoomSelect();
            return true;
        case kIdZoomOut:
            port_.ZoomOut();
            return true;
        case kIdZoomIn:
            port_.ZoomIn();
            return true;
        case kIdPan:
            port_.Pan();
            return true;
        case kIdMeasure:
            port_.Measure();
            return true;
        // These two ids finish a mouse drag and come from the view, not from a menu. They have no
        // case in OnUpdateCommand, as no button or menu item shows their state.
        case kIdZoomToRubberBand:
            port_.ZoomToRubberBand();
            return true;
        case kIdPanByDrag:
            port_.PanByDrag();
            return true;
        default:
            return false;
    }
}

// Works out the state from the port on each call and stores nothing. Where a case sets only one of
// enabled and checked, the other stays as the caller passed it in.
bool CNavigationCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    switch (id) {
        case kIdLineUp:
        case kIdLineDown:
        case kIdLineLeft:
        case kIdLineRight:
            state.enabled = port_.LineStepAllowed(id);
            return true;
        case kIdSliceUp:
            // Slices count from 0 and -1 means none is shown, so both values disable the step:
            // with slice 1 shown it is enabled, with slice 0 or -1 it is not.
            state.enabled = port_.ShownSlice() > 0;
            return true;
        case kIdSliceDown:
            state.enabled = port_.ShownSlice() <= port_.LastSlice();
            return true;
        case kIdZoomGrid:
            state.enabled = port_.Zoomed();
            return true;
        case kIdZoomSelect:
            // Zoom, pan and measure compare the one mouse mode with different values, so at most
            // one of the three is checked at a time.
            state.checked = port_.MouseMode() == kModeZoomSelect;
            return true;
        case kIdZoomOut:
        case kIdZoomIn:
            return true;
        case kIdPan:
            state.checked = port_.MouseMode() == kModePanArmed;
            return true;
        case kIdMeasure:
            state.checked = port_.MouseMode() == kModeMeasure;
            return true;
        default:
            return false;
    }
}

// Display switches.

bool CDisplayCommands::OnCommand(int id) {
    switch (id) {
        case kIdShowScale:
            port_.ToggleScale();
            return true;
        case kIdShowScaleGrid:
            port_.ToggleScaleGrid();
            return true;
        case kIdShowLegend:
            port_.ToggleLegend();
            return true;
        case kIdShowFiducials:
            port_.ToggleFiducials();
            return true;
        case kIdShowFiducialText:
            port_.ToggleFiducialText();
            return true;
        case kIdSkipTraces:
            port_.ToggleSkipTraces();
            return true;
        default:
            return false;
    }
}

bool CDisplayCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    const IViewSwitches* app = port_.Switches();
    // Folds the null test of the switches into one flag: where fids is true, app is known to be
    // set, which lets the fiducial cases below call it without testing again.
    const bool fids = app && app->GridHasFids();
    switch (id) {
        case kIdShowScale:
            state.checked = port_.ShowScale();
            return true;
        case kIdShowScaleGrid:
            state.checked = port_.ShowScaleGrid();
            // The grid belongs to the scale: with the scale hidden it cannot be switched, yet its
            // check mark still shows the stored setting.
            state.enabled = port_.ShowScale();
            return true;
        case kIdShowLegend:
            state.checked = port_.ShowLegend();
            return true;
        case kIdShowFiducials:
            state.enabled = fids;
            state.checked = fids && app->FidsVisible();
            return true;
        case kIdShowFiducialText:
            // The text depends on the fiducials being visible. With fiducials in the grid but
            // hidden, enabled is false, and the next line then leaves the text unchecked whatever
            // its own switch says.
            state.enabled = fids && app->FidsVisible();
            state.checked = state.enabled && app->FidTextVisible();
            return true;
        case kIdSkipTraces:
            // The plan shows no traces to skip.
            state.enabled = port_.Kind() != EViewKind::Plan;
            // Needs its own test of app, because enabled here depends on the kind of view and says
            // nothing about whether there are switches.
            state.checked = state.enabled && app && app->SkipTracesVisible();
            return true;
        default:
            return false;
    }
}

// Settings and colours.

bool CColourCommands::OnCommand(int id) {
    switch (id) {
        case kIdViewSettings:
            port_.ShowSettings();
            return true;
        case kIdContrastDecrease:
        case kIdContrastIncrease:
        case kIdSensitivityDecrease:
        case kIdSensitivityIncrease:
        case kIdApplyDefaultContrast:
            // The five steps go to the port by id. The limits of 0 and 100 are not tested here;
            // OnUpdateCommand only disables the commands at them.
            port_.StepColour(id);
            return true;
        default:
            return false;
    }
}

// Picks the pair of values in use, the slices' or the cross-section's, and enables a step only
// while there is room in its direction. At contrast 100 the increase is disabled and the decrease
// stays enabled; at 0 it is the other way round.
bool CColourCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    CDRNDoc* document = port_.Document();
    // Without a document view stays null and both values read 0. The steps test view as well,
    // since 0 alone would leave the increases enabled.
    const SViewSettings* view = document ? &document->GetViewSettings() : nullptr;
    const bool slice = port_.SliceColours();
    const int sensitivity = view ? (slice ? view->sliceSensitivity : view->xsSensitivity) : 0;
    const int contrast = view ? (slice ? view->sliceContrast : view->xsContrast) : 0;
    switch (id) {
        case kIdViewSettings:
        case kIdApplyDefaultContrast:
            return true;
        case kIdContrastDecrease:
            state.enabled = view && contrast > 0;
            return true;
        case kIdContrastIncrease:
            state.enabled = view && contrast < 100;
            return true;
        case kIdSensitivityDecrease:
            state.enabled = view && sensitivity > 0;
            return true;
        case kIdSensitivityIncrease:
            state.enabled = view && sensitivity < 100;
            return true;
        default:
            return false;
    }
}

// The picture out.

bool CImageCommands::OnCommand(int id) {
    switch (id) {
        case kIdCopyImage:
            port_.CopyImage();
            return true;
        case kIdPrintImage:
            port_.PrintImage();
            return true;
        case kIdSaveAsFile:
            port_.ExportImage(0);
            return true;
        case kIdSaveAllSlices:
            // The kind is tested again here, so the command does nothing on a cross-section even
            // if it arrives while disabled. It is still claimed, so no later target is asked.
            if (port_.Kind() == EViewKind::Plan) port_.ExportImage(1);
            return true;
        case kIdSaveView:
            port_.SaveView();
            return true;
        default:
            return false;
    }
}

bool CImageCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    const bool document = port_.Document() != nullptr;
    switch (id) {
        case kIdCopyImage:
        case kIdPrintImage:
        case kIdSaveAsFile:
        case kIdSaveView:
            state.enabled = document;
            return true;
        case kIdPrintPreview:
            state.enabled = false;
            return true;
        case kIdSaveAllSlices:
            // Matches the test in OnCommand; the two have to change together.
            state.enabled = document && port_.Kind() == EViewKind::Plan;
            return true;
        default:
            return false;
    }
}

// The plan's own.

bool CPlanCommands::OnCommand(int id) {
    switch (id) {
        case kIdShowLines:
            port_.ToggleLines();
            return true;
        case kIdShowSlice:
            port_.ToggleSlice();
            return true;
        case kIdTogglePcd:
            port_.TogglePcd();
            return true;
        default:
            return false;
    }
}

bool CPlanCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    switch (id) {
        case kIdShowLines:
            state.checked = port_.ShowLines();
            return true;
        case kIdShowSlice:
            state.checked = port_.ShowSlice();
            return true;
        case kIdTogglePcd: {
            // The PCD values are shown only where the lines' readings give them a range.
            const CDRNDoc* document = port_.Document();
            // The line manager can be missing even with a document open, so it is tested before
            // its range is asked for.
            state.enabled = document && document->GetProcessedLineMng() &&
                            document->GetProcessedLineMng()->IsRangeAvailable();
            // The check mark follows the mode even while the command is disabled for want of a
            // range.
            state.checked = port_.PcdMode();
            return true;
        }
        default:
            return false;
    }
}

// The cross-section's own.

bool CCrossSectionCommands::OnCommand(int id) {
    // Deselecting the calibration ends it here; starting one is the document's.
    if (id != kIdHyperbolaCalibration || !port_.Calibrating()) return false;
    // Reached only while a calibration is shown. Otherwise the id is refused above, which leaves
    // it free for the document's own target to start one.
    port_.EndCalibration();
    return true;
}

bool CCrossSectionCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    switch (id) {
        case kIdHyperbolaCalibration:
            // Refuses the id under the same condition as OnCommand, so that the state shown and
            // the action taken come from the same target.
            if (!port_.Calibrating()) return false;
            state.checked = true;
            return true;
        case kIdShowLines:
        case kIdShowSlice:
        case kIdTogglePcd:
            // The plan's switches are claimed here just to grey them out. Without these cases no
            // target of this table would answer for them on a cross-section.
            state.enabled = false;
            return true;
        default:
            return false;
    }
}

}  // namespace Orlo::Kordel
