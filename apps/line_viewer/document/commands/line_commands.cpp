// The line view's command table and the targets of the domains that keep their work in the view (its
// tools and windows) or are small: the display switches, time zero, navigation, the picture out,
// picking and the settings dialog.

#include "apps/line_viewer/document/commands/line_commands.h"

#include <algorithm>

#include "apps/line_viewer/document/commands/interp_command_ids.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/settings/display_processing.h"
#include "utils/core/units/numeric.h"

namespace Trevan {

namespace {

/// The settings dialog's page of the velocity.
constexpr int kVelocityTab = 3;

}  // namespace

// The targets keep references to the document and the port, so both must outlive the table. No
// command number is handled by two of these targets, so the order decides who is asked first but
// not who answers.
CLineCommands::CLineCommands(CVadro_ViewDoc& document, ILineViewPort& port) {
    // The one registration of the line's domains, asked in this order.
    Register<CNavigationCommands>(document, port);
    Register<CDisplayCommands>(document, port);
    // The table owns the targets; these pointers only give Gain() and TimeShift() direct access to
    // methods that are not reached by a command number.
    gain_ = &Register<CGainCommands>(document, port);
    timeShift_ = &Register<CTimeShiftCommands>(document, port);
    Register<CPickingCommands>(document, port);
    Register<CExportCommands>(document, port);
    Register<CSetupCommands>(document, port);
}

// Navigation.

bool CNavigationCommands::OnCommand(int id) {
    // The work is the window's own, so each case just passes the command to the port. The false at
    // the end tells the table that the id is not one of these.
    switch (id) {
        case ID_ZOOM_FIT:
            port_.ZoomFit();
            return true;
        case ID_SELECT_AREA:
            port_.SelectArea();
            return true;
        case ID_ZOOM_IN:
            port_.ZoomIn();
            return true;
        case ID_ZOOM_OUT:
            port_.ZoomOut();
            return true;
        case ID_PAN:
            port_.Pan();
            return true;
        case ID_MEASURE:
            port_.Measure();
            return true;
        default:
            return false;
    }
}

bool CNavigationCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    switch (id) {
        case ID_ZOOM_FIT:
            // Fitting has an effect only when the window shows something other than the whole
            // line.
            state.enabled = port_.Zoomed();
            return true;
        case ID_SELECT_AREA:
            state.checked = port_.ToolOn(ILineViewPort::ETool::kSelectArea);
            return true;
        // Claimed without touching the state, so both keep whatever state the caller passed in.
        case ID_ZOOM_IN:
        case ID_ZOOM_OUT:
            return true;
        case ID_PAN:
            state.enabled = !port_.SetupOpen();
            state.checked = port_.ToolOn(ILineViewPort::ETool::kPan);
            return true;
        case ID_MEASURE:
            state.enabled = port_.CanMeasure();
            // The tick needs `enabled` to be set first: a measuring tool that cannot be used is
            // not shown as chosen.
            state.checked = state.enabled && port_.ToolOn(ILineViewPort::ETool::kMeasure);
            return true;
        default:
            return false;
    }
}

// The display unit, the font and the show switches.

void CDisplayCommands::Toggle(bool& setting, bool render, bool force) {
    // `setting` refers to a field in the document's settings, so the flip is in place before the
    // save and before the windows are told.
    setting = !setting;
    doc_.SaveSettings();
    // Switches that only change what is drawn over the picture take the cheaper path and ask the
    // views to paint; those that change the rendered image go through SettingsUpdated.
    if (render)
        doc_.SettingsUpdated(false, force);
    else
        doc_.UpdateAllViews(DOC_HINT_PICTURE);
}

bool CDisplayCommands::OnCommand(int id) {
    // Must be a reference: Toggle flips the field it is handed, and a copy would leave the
    // document unchanged.
    SViewParamSettings& s = doc_.Settings().settings;
    switch (id) {
        case ID_FONT:
            port_.ChooseFont();
            return true;
        case ID_UNIT_FEET:
            // Unlike the switches below, the unit is not saved from here; the port re-expresses
            // the settings in it.
            port_.SetUnit(Orlo::UNIT_TYPE::FOOT);
            return true;
        case ID_UNIT_METER:
            port_.SetUnit(Orlo::UNIT_TYPE::METER);
            return true;
        case ID_SHOW_AXES:
            Toggle(s.scaleDisplay);
            return true;
        case ID_SHOW_GRID:
            Toggle(s.gridLinesDisplay);
            return true;
        case ID_SHOW_LEGEND:
            Toggle(s.legendDisplay);
            return true;
        case ID_SHOW_COLOUR_IMAGE:
            // The colour image forces a new rendering, while the wiggles below ask for one without
            // forcing it.
            Toggle(s.colorMap, true, true);
            return true;
        case ID_SHOW_WIGGLES:
            Toggle(s.wiggleTrace, true, false);
            return true;
        case ID_SHOW_FIDUCIALS:
            Toggle(s.showFiducials);
            return true;
        case ID_SHOW_FIDUCIAL_TEXT:
            Toggle(s.showFiducialText);
            return true;
        case ID_SHOW_SKIP_TRACES:
            Toggle(s.skipTraces);
            return true;
        default:
            return false;
    }
}

bool CDisplayCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    const SViewParamSettings& s = doc_.Settings().settings;
    // Worked out once for the two fiducial commands: a line without fiducials has neither to show.
    const bool fiducials = doc_.RawLine().GetDT1File().GetFiducialCount() > 0;
    switch (id) {
        case ID_FONT:
            state.enabled = !port_.SetupOpen();
            return true;
        case ID_UNIT_FEET:
            state.enabled = !port_.SetupOpen();
            state.checked = s.unitOfMeasure == Orlo::UNIT_TYPE::FOOT;
            return true;
        case ID_UNIT_METER:
            state.enabled = !port_.SetupOpen();
            state.checked = s.unitOfMeasure == Orlo::UNIT_TYPE::METER;
            return true;
        case ID_SHOW_AXES:
            state.checked = s.scaleDisplay;
            return true;
        case ID_SHOW_GRID: {
            // With no single grid enabled there is nothing to draw, so the command is disabled and
            // unticked even if gridLinesDisplay is still on. The setting itself is not changed.
            const bool any =
                std::any_of(s.enableGrid.begin(), s.enableGrid.end(), [](bool on) { return on; });
            state.enabled = any;
            state.checked = any && s.gridLinesDisplay;
            return true;
        }
        case ID_SHOW_LEGEND:
            // Enabled when at least one legend item is shown. The tick follows legendDisplay
            // alone, so it can remain on a disabled command.
            state.enabled =
                std::any_of(s.legend.begin(), s.legend.end(), [](const auto& item) { return item.shown; });
            state.checked = s.legendDisplay;
            return true;
        case ID_SHOW_COLOUR_IMAGE:
            state.checked = s.colorMap;
            return true;
        case ID_SHOW_WIGGLES:
            state.checked = s.wiggleTrace;
            return true;
        case ID_SHOW_FIDUCIALS:
            state.enabled = fiducials;
            state.checked = fiducials && s.showFiducials;
            return true;
        case ID_SHOW_FIDUCIAL_TEXT:
            // The text belongs to the fiducial marks, so it can be switched only while they are
            // shown; its tick still tells the stored choice when they are hidden.
            state.enabled = fiducials && s.showFiducials;
            state.checked = fiducials && s.showFiducialText;
            return true;
        case ID_SHOW_SKIP_TRACES:
            state.checked = s.skipTraces;
            return true;
        default:
            return false;
    }
}

// Time zero.

double CTimeShiftCommands::TimeShiftUnit() const {
    const SHDHeader* header = doc_.RawLine().GetHDFile().GetHeader();
    // A frequency or interval of zero would make the unit infinite: no shift can be offered then.
    if (!header || !(header->frequency > 0) || !(header->sampleInterval > 0)) return 0;
    // A frequency of 100 and an interval of 0.5 give 1500 / 100 / 0.5 = 30 samples. The
    // floating-point 1500.0 keeps the division from being cut to whole numbers.
    return 1500.0 / header->frequency / header->sampleInterval;
}

// `samples` is the whole shift wanted, not an amount added to the one in force, as the comparison
// and the final assignment show. It takes effect in the display first, then in the topography,
// then in the settings and their file.
void CTimeShiftCommands::SetTimeShift(double samples) {
    CViewParam& param = doc_.Settings();
    SViewParamSettings& s = param.settings;
    // Leaves before anything is rendered or written: 12.5 against a stored 12.5 changes nothing.
    if (Orlo::DEquals(samples, s.timeShift, 3)) return;
    SDisplayProcessing& display = doc_.Display();
    display.ApplyTimeZeroShift(samples);
    // Without a source header the topography is left as it was, but the shift is still stored and
    // saved.
    if (const SHDHeader* header = display.GetSourceLineHDHeader())
        CViewParam::ComputeTopoSamples(param, *header, true);
    // Assigned after the two calls above, so the settings still hold the previous shift while
    // ComputeTopoSamples runs, and before the save, so the file gets the new one.
    s.timeShift = samples;
    doc_.SaveSettings();
    // The first argument depends on the window: true when the whole line is shown, false when it
    // is zoomed. No rendering is forced.
    doc_.SettingsUpdated(!port_.Zoomed(), false);
}

bool CTimeShiftCommands::OnCommand(int id) {
    switch (id) {
        // The three numbers open the same dialog; they are kept apart because OnUpdateCommand
        // enables the button by a different rule.
        case ID_TIME_SHIFT:
        case ID_TIME_SHIFT_BUTTON:
        case ID_TIME_SHIFT_MENU:
            port_.AskTimeShift();
            return true;
        default:
            return false;
    }
}

bool CTimeShiftCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    switch (id) {
        case ID_TIME_SHIFT:
        case ID_TIME_SHIFT_MENU:
            // Both conditions apply here, while the button below ignores the assisted-pick display
            // and needs only a positive unit.
            state.enabled = !port_.AssistedPick() && TimeShiftUnit() > 0;
            return true;
        case ID_TIME_SHIFT_BUTTON:
            state.enabled = TimeShiftUnit() > 0;
            return true;
        default:
            return false;
    }
}

// Picking.

bool CPickingCommands::OnCommand(int id) {
    switch (id) {
        case ID_HYPERBOLA_CALIBRATION:
            port_.ToggleCalibration();
            return true;
        case ID_SMART_POINT:
            port_.ToggleSmartPoint();
            return true;
        case ID_ASSISTED_PICK:
            port_.ToggleAssistedPick();
            return true;
        default:
            return false;
    }
}

bool CPickingCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    switch (id) {
        case ID_HYPERBOLA_CALIBRATION:
            state.enabled = port_.CanCalibrate();
            // Only mode 1 ticks the command, whereas the settings commands require mode 0.
            state.checked = port_.CalibrationMode() == 1;
            return true;
        case ID_SMART_POINT:
            state.enabled = port_.CanSmartPoint();
            state.checked = port_.SmartPointOn();
            // The data are ready before the first click.
            if (state.checked) port_.PreparePickData();
            // Asking for the state has a side effect here: the preparation runs on every query
            // while the tool is on, so PreparePickData has to bear being called repeatedly.
            return true;
        case ID_ASSISTED_PICK:
            state.enabled = port_.CanAssistedPick();
            state.checked = port_.AssistedPick();
            return true;
        default:
            return false;
    }
}

// The picture out.

bool CExportCommands::OnCommand(int id) {
    switch (id) {
        case ID_COPY_IMAGE:
            port_.CopyImage();
            return true;
        case ID_EXPORT_IMAGE:
            port_.ExportImage();
            return true;
        // The two print numbers share one action, and both must stay listed in OnUpdateCommand as
        // well.
        case ID_PRINT_IMAGE:
        case ID_PRINT:
            port_.PrintImage();
            return true;
        case ID_SAVE_VIEW:
            port_.SaveView();
            return true;
        // This number comes from the interpretation commands but is answered here, since it
        // exports the line's position and not an interpretation.
        case ID_INTERP_SHOW_IN_GOOGLE_EARTH:
            port_.ExportPositionKml();
            return true;
        case ID_COPY_INTERPRETATION:
            port_.CopyInterpretation();
            return true;
        default:
            return false;
    }
}

bool CExportCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    switch (id) {
        // These are claimed with their state unchanged, as no condition of the line or window
        // limits them here.
        case ID_COPY_IMAGE:
        case ID_EXPORT_IMAGE:
        case ID_PRINT_IMAGE:
        case ID_PRINT:
        case ID_SAVE_VIEW:
            return true;
        case ID_COPY_INTERPRETATION:
            state.enabled = port_.CanCopyInterpretation();
            return true;
        case ID_INTERP_SHOW_IN_GOOGLE_EARTH: {
            const SHDHeader* header = doc_.RawLine().GetHDFile().GetHeader();
            // The placemark needs a position: a missing header or a positionMode of 0 disables it.
            // The null test must come first.
            state.enabled = header && header->positionMode != 0;
            return true;
        }
        default:
            return false;
    }
}

// The settings dialog.

bool CSetupCommands::OnCommand(int id) {
    switch (id) {
        case ID_SETUP_APPLIED:
            port_.SettingsApplied();
            return true;
        case ID_SETUP_RESTORED:
            port_.SettingsRestored();
            return true;
        case ID_SETUP_UNCHANGED:
            port_.SettingsUnchanged();
            return true;
        case ID_SETTINGS:
            // The first argument is the page, counted from 0, and the second puts the focus in the
            // velocity box, which only ID_CHANGE_VELOCITY asks for.
            port_.ShowSettings(0, false);
            return true;
        case ID_COLOUR_PALETTE_SETTINGS:
            port_.ShowSettings(1, false);
            return true;
        case ID_GAIN_FILTER_SETTINGS:
            port_.ShowSettings(2, false);
            return true;
        case ID_CHANGE_VELOCITY:
            port_.ShowSettings(kVelocityTab, true);
            return true;
        default:
            return false;
    }
}

// The three numbers the dialog sends back have no state, so they fall through to false.
bool CSetupCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    switch (id) {
        case ID_SETTINGS:
        case ID_COLOUR_PALETTE_SETTINGS:
        case ID_GAIN_FILTER_SETTINGS:
            // An open dialog does not disable these, because ShowSettings then raises it on the
            // chosen page; a calibration in progress does.
            state.enabled = port_.CalibrationMode() == 0;
            return true;
        case ID_CHANGE_VELOCITY:
            // Stricter than the pages above: changing the velocity also needs the dialog to be
            // closed.
            state.enabled = !port_.SetupOpen() && port_.CalibrationMode() == 0;
            return true;
        default:
            return false;
    }
}

}  // namespace Trevan
