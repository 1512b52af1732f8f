#pragma once
// The commands of a line window, one target per domain, registered in one table (CLineCommands): adding
// a domain is one more class and one more line there. The targets hold no widget: they change the line's
// settings in its document, which writes the line's file and tells every window on the line, and ask the
// window, through its port, for what is its own: its tools, its picture out and its dialogs.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/line_viewer/settings/view_param.h"
#include "platform/ui/model/command_target.h"
#include "utils/core/units/measure.h"

namespace Trevan {

class CVadro_ViewDoc;

/// The line view's command numbers, as its menus, toolbars and context menus send them.
enum ELineCommand : int {
    ID_UNIT_FEET = 1029,
    ID_UNIT_METER = 1030,
    ID_ZOOM_IN = 32782,
    ID_ZOOM_FIT = 32783,
    ID_PAN = 32784,
    ID_MEASURE = 32786,
    ID_SENSITIVITY_DECREASE = 32792,
    ID_SENSITIVITY_INCREASE = 32793,
    ID_CONTRAST_DECREASE = 32794,
    ID_CONTRAST_INCREASE = 32795,
    ID_SHOW_GRID = 32796,
    ID_ZOOM_OUT = 32797,
    ID_SELECT_AREA = 32807,
    ID_SHOW_LEGEND = 32812,
    ID_FONT = 32813,
    ID_SHOW_AXES = 32814,
    ID_COPY_IMAGE = 32816,
    ID_EXPORT_IMAGE = 32817,
    ID_PRINT_IMAGE = 32819,
    ID_SHOW_FIDUCIALS = 32827,
    ID_SHOW_FIDUCIAL_TEXT = 32828,
    ID_SHOW_COLOUR_IMAGE = 32829,
    ID_SHOW_WIGGLES = 32830,
    ID_SHOW_SKIP_TRACES = 32842,
    ID_HYPERBOLA_CALIBRATION = 32825,
    ID_TIME_SHIFT = 33134,
    ID_TIME_SHIFT_BUTTON = 33135,
    ID_TIME_SHIFT_MENU = 33136,
    ID_SMART_POINT = 33131,
    ID_ASSISTED_PICK = 33132,
    ID_GAIN_COMBO = 104,
    ID_GAIN_DECREASE = 32851,
    ID_GAIN_INCREASE = 32831,
    ID_BACKGROUND_SUBTRACTION = 33129,
    ID_SAVE_VIEW = 33141,
    ID_SETUP_APPLIED = 1152,
    ID_SETUP_RESTORED = 1153,
    ID_SETUP_UNCHANGED = 1154,
    ID_SETTINGS = 32799,
    ID_COLOUR_PALETTE_SETTINGS = 33106,
    ID_GAIN_FILTER_SETTINGS = 32984,
    ID_CHANGE_VELOCITY = 33105,
    ID_PRINT = 57607,
    ID_NORMAL_SETTINGS = 32804,
    ID_COPY_INTERPRETATION = 33070,
};

/// What the command targets ask of one window on the line: its tools that take the mouse, its picture
/// out, its dialogs and its repaint (the line's settings are the document's).
class ILineViewPort {
public:
    virtual ~ILineViewPort() = default;

    /// The modeless settings dialog is open (it holds a copy of the settings its OK or Cancel writes back).
    virtual bool SetupOpen() const = 0;
    virtual bool Zoomed() const = 0;
    /// The mouse tools the views share.
    enum class ETool { kSelectArea, kPan, kMeasure };
    /// Whether the tool is the one chosen (panning counts while a pan drags).
    virtual bool ToolOn(ETool tool) const = 0;
    /// Shift and Control as the keyboard holds them now.
    virtual std::pair<bool, bool> ShiftAndControl() const = 0;

    /// Paints at once (`now`) or at the next paint.
    virtual void Repaint(bool now) = 0;
    /// The gain list was marked for refilling.
    virtual void GainListChanged() = 0;
    /// The display unit; the settings are re-expressed, not written.
    virtual void SetUnit(Orlo::Enum<Orlo::UNIT_TYPE> unit) = 0;

    // The view's tools and windows.
    /// The whole line with the settings' time limits.
    virtual void ZoomFit() = 0;
    /// Halves the window's width around its centre, unless the new quarter-width would be under 3 cm.
    virtual void ZoomIn() = 0;
    /// Doubles the window's width around its centre (beyond the line's ends too).
    virtual void ZoomOut() = 0;
    /// Select area: the next left-button drag zooms to its rectangle; again, no tool.
    virtual void SelectArea() = 0;
    /// Pan: left-button drags move the window; again, no tool.
    virtual void Pan() = 0;
    virtual void Measure() = 0;
    virtual bool CanMeasure() const = 0;
    /// Chooses the font (modal).
    virtual void ChooseFont() = 0;
    virtual void CopyImage() = 0;
    virtual void ExportImage() = 0;
    virtual void PrintImage() = 0;
    virtual void SaveView() = 0;
    virtual void ExportPositionKml() = 0;
    virtual void CopyInterpretation() = 0;
    virtual bool CanCopyInterpretation() const = 0;
    virtual void ToggleCalibration() = 0;
    virtual bool CanCalibrate() const = 0;
    /// 0: not calibrating, 1: the curve shown.
    virtual int CalibrationMode() const = 0;
    /// Asks where time zero lies (modal) and shifts this line, or every open line.
    virtual void AskTimeShift() = 0;
    virtual void ToggleSmartPoint() = 0;
    virtual bool CanSmartPoint() const = 0;
    virtual bool SmartPointOn() const = 0;
    virtual void PreparePickData() = 0;
    virtual void ToggleAssistedPick() = 0;
    virtual bool CanAssistedPick() const = 0;
    virtual bool AssistedPick() const = 0;
    /// Opens the settings dialog on `tab` (raises the open one), with the focus in the velocity box.
    virtual void ShowSettings(int tab, bool velocityFocus) = 0;
    /// The settings dialog handed back: applied, restored after a preview, or unchanged.
    virtual void SettingsApplied() = 0;
    virtual void SettingsRestored() = 0;
    virtual void SettingsUnchanged() = 0;
};

/// The base of a domain's target: the line it acts on and the window's port.
class CLineCommandTarget : public Orlo::Ui::ICommandTarget {
public:
    CLineCommandTarget(CVadro_ViewDoc& document, ILineViewPort& port) : doc_(document), port_(port) {}

protected:
    CVadro_ViewDoc& doc_;
    ILineViewPort& port_;
};

/// The step a sensitivity or contrast of `value` moves by: to the next multiple of 5 (10 with `shift`)
/// up or down, or 1 with `control` alone.
int StepValue(int value, bool increase, bool shift, bool control);

/// Sensitivity, contrast, the gain level and its list, background subtraction and "Normal Settings".
class CGainCommands final : public CLineCommandTarget {
public:
    using CLineCommandTarget::CLineCommandTarget;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;

    /// Steps the sensitivity or the contrast up or down (Shift: by 10, Ctrl: by 1), writes the settings
    /// to the line's file at once and renders anew; nothing when the step is not enabled.
    void StepSensitivity(bool increase, bool shift, bool control);
    void StepContrast(bool increase, bool shift, bool control);
    /// Whether those steps are enabled: the colour image shown, no settings dialog open and room in that
    /// direction.
    bool CanStepSensitivity(bool increase) const;
    bool CanStepContrast(bool increase) const;
    bool ColourAdjusted() const;

    /// The gain level: one step down or up (kept within the entry's levels), or the level a row of the
    /// gain list stands for; each is written to the line's file and renders anew.
    void StepGain(bool increase);
    bool CanStepGain(bool increase) const;
    void OnGainRow(int row);
    void SetGainLevel(int level);
    /// Fills the gain list's rows from the settings and marks the list for refilling.
    void RefreshGainList();
    const std::vector<std::string>& GainRows() const;
    /// Below 1 the list is to be refilled (with the one's complement of the row to select when negative).
    int GainListState() const;
    /// The list was refilled and its row selected.
    void GainListFilled();
    /// The line becoming the active one: once laid out, its gain list is refilled for the main window.
    void ActivateGainList();
    /// "Normal Settings": full sensitivity and no contrast for the display only, the line's file keeps
    /// its own.
    void ApplyNormalColours();
    /// Background subtraction on (over a window as long as the line when none is set) or off.
    void ToggleBackgroundSubtraction();
    /// Background subtraction on; a line without a window gets one as long as the line.
    void EnableBackgroundSubtraction();

    /// The sensitivity and contrast the line's file keeps while "Normal Settings" shows others; none once
    /// the user chose colours again (a step, the settings dialog, another line's settings).
    const std::optional<std::array<int, 2>>& FileColours() const;
    void ForgetFileColours();
    /// The settings as the line's file is to keep them: the sensitivity and contrast that "Normal
    /// Settings" shows are the screen's alone.
    CViewParam SettingsToSave() const;

    /// The gain and its values as the legend names them, "" without a gain or before any processing.
    std::string Description() const;

private:
    void StepColour(int& value, bool increase, bool shift, bool control);
};

/// The display unit, the font and the show switches, each written to the line's file at once.
class CDisplayCommands final : public CLineCommandTarget {
public:
    using CLineCommandTarget::CLineCommandTarget;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;

private:
    /// Switches the setting, writes the settings and paints; `render`: renders anew first (`force`: even
    /// within the rendered range).
    void Toggle(bool& setting, bool render = false, bool force = false);
};

/// Time zero: the shift unit, the offset dialog and the shift itself.
class CTimeShiftCommands final : public CLineCommandTarget {
public:
    using CLineCommandTarget::CLineCommandTarget;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;

    /// The shift unit of the time-zero dialog, 1500 / frequency / interval samples (one and a half
    /// periods of the antenna's frequency); 0 when the line gives no positive frequency and interval.
    double TimeShiftUnit() const;
    /// Moves time zero down by `samples` (nothing when that is the shift in force, to 3 decimals).
    void SetTimeShift(double samples);
};

/// Fit, zoom, the rubber band, panning and the measuring tool.
class CNavigationCommands final : public CLineCommandTarget {
public:
    using CLineCommandTarget::CLineCommandTarget;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;
};

/// The picture out: clipboard, image file, printer, Save View, the placemark and the interpretation's
/// report on the clipboard.
class CExportCommands final : public CLineCommandTarget {
public:
    using CLineCommandTarget::CLineCommandTarget;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;
};

/// Velocity calibration, the smart-point tool and the assisted-pick display.
class CPickingCommands final : public CLineCommandTarget {
public:
    using CLineCommandTarget::CLineCommandTarget;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;
};

/// The settings dialog's pages and its return.
class CSetupCommands final : public CLineCommandTarget {
public:
    using CLineCommandTarget::CLineCommandTarget;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;
};

/// The line window's command table: every domain's target, asked in the order registered.
class CLineCommands final : public Orlo::Ui::CCommandTable {
public:
    CLineCommands(CVadro_ViewDoc& document, ILineViewPort& port);

    CGainCommands& Gain() const { return *gain_; }
    CTimeShiftCommands& TimeShift() const { return *timeShift_; }

private:
    CGainCommands* gain_ = nullptr;
    CTimeShiftCommands* timeShift_ = nullptr;
};

}  // namespace Trevan
