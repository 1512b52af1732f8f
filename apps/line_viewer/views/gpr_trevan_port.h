/*
 * Passes each request of the line's commands on to the view or to the helper object in it that
 * does the work, such as `picture_`, `picking_` or `setup_`. The port keeps nothing but a
 * reference to the view, so its answers reflect the view's state at the moment of asking. Choosing
 * a font and shifting the time are worked out here: each runs a modal dialog, changes nothing if
 * it is cancelled, and can reach other views as well.
 */
#pragma once
// The line view's side of its command targets: what they ask of the view, answered from the view's own
// state, tools and windows. Only the view makes one.

#include <QFontDialog>
#include <QGuiApplication>
#include <QMdiArea>

#include "apps/line_viewer/dialogs/time_shift_setting_dlg.h"
#include "apps/line_viewer/document/commands/line_commands.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/viewer_common/paint/log_font.h"
#include "dialogs/modal_run.h"

namespace Trevan {

class CGprTrevan::CPort final : public ILineViewPort {
public:
    explicit CPort(CGprTrevan& view) : v_(view) {}

    bool SetupOpen() const override { return v_.setup_.Dialog() != nullptr; }
    bool Zoomed() const override { return v_.zoomed_; }
    bool ToolOn(ETool tool) const override {
        const int mode = v_.ViewMode();
        switch (tool) {
            case ETool::kSelectArea:
                return mode == VIEW_MODE_SELECT_AREA;
            // Panning has a second mode while the button is held, and the tool counts as on in
            // both.
            case ETool::kPan:
                return mode == VIEW_MODE_PAN || mode == VIEW_MODE_PANNING;
            case ETool::kMeasure:
                return mode == VIEW_MODE_MEASURE;
        }
        return false;
    }
    // These are the keys as of the last events Qt has handled, so the answer fits the event that
    // set off the command.
    std::pair<bool, bool> ShiftAndControl() const override {
        const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
        return {keys.testFlag(Qt::ShiftModifier), keys.testFlag(Qt::ControlModifier)};
    }

    void Repaint(bool now) override {
        // repaint() paints before it returns; update() only queues a paint, and several queued
        // ones are merged.
        if (now)
            v_.viewport()->repaint();
        else
            v_.viewport()->update();
    }
    void GainListChanged() override { emit v_.gainListChanged(); }
    void SetUnit(Orlo::Enum<Orlo::UNIT_TYPE> unit) override { v_.OnUnit(unit); }

    void ZoomFit() override;
    void ZoomIn() override;
    void ZoomOut() override;
    void SelectArea() override;
    void Pan() override;
    void Measure() override { v_.measuring_.Toggle(); }
    bool CanMeasure() const override { return v_.measuring_.CanMeasure(); }
    void ChooseFont() override {
        QFontDialog dialog(v_.font_.Font(), &v_);
        dialog.setWindowTitle(QStringLiteral("Font"));
        if (Orlo::RunModal(dialog) != Orlo::kDialogOk) return;
        // The setting is changed before it is saved and before the views are told, so both steps
        // work with the new font.
        v_.viewParam_.settings.font = Orlo::LogFontFromFont(dialog.selectedFont());
        v_.document_.SaveSettings();
        v_.document_.UpdateAllViews(DOC_HINT_PICTURE);
    }
    void CopyImage() override { v_.picture_.Copy(); }
    void ExportImage() override { v_.picture_.AskExport(); }
    void PrintImage() override { v_.picture_.AskPrint(); }
    void SaveView() override { v_.picture_.SaveView(); }
    void ExportPositionKml() override { v_.readouts_.ExportPositionKml(); }
    void CopyInterpretation() override { v_.clipboard_.CopyInterpretation(); }
    bool CanCopyInterpretation() const override { return v_.clipboard_.CanCopyInterpretation(); }
    void ToggleCalibration() override { v_.calibration_.Toggle(); }
    bool CanCalibrate() const override { return v_.calibration_.CanCalibrate(); }
    int CalibrationMode() const override { return v_.calibration_.mode; }
    void AskTimeShift() override {
        const double unit = v_.Commands().TimeShift().TimeShiftUnit();
        // Written this way round, the test also turns away NaN. The unit is a divisor in the next
        // line.
        if (!(unit > 0)) return;
        CTimeShiftSettingDlg dialog(v_.viewParam_.settings.timeShift / unit, &v_);
        if (Orlo::RunModal(dialog) != Orlo::kDialogOk) return;
        // The dialog counts in units and the setting does not: with a unit of 0.5, a shift of 12
        // is shown as 24, and an entry of 30 is stored as 15.
        const double samples = dialog.GetTimeShift() * unit;
        // Without "apply to all", or when the frame sits in no MDI area, `area` is null and only
        // this view is shifted.
        QMdiArea* area = dialog.GetApplyToAll() ? v_.frame_.mdiArea() : nullptr;
        if (!area) {
            v_.Commands().TimeShift().SetTimeShift(samples);
            return;
        }
        const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
        // Goes from the newest window to the oldest. Windows that are not a CChildFrame holding a
        // CGprTrevan are passed over, and each view gets the same shift, already scaled by this
        // view's unit.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            auto* frame = qobject_cast<CChildFrame*>(*it);
            if (auto* view = frame ? dynamic_cast<CGprTrevan*>(frame->View()) : nullptr)
                view->Commands().TimeShift().SetTimeShift(samples);
        }
    }
    void ToggleSmartPoint() override { v_.picking_.ToggleSmartPoint(); }
    bool CanSmartPoint() const override { return v_.picking_.CanSmartPoint(); }
    bool SmartPointOn() const override { return v_.picking_.SmartPointOn(); }
    void PreparePickData() override { v_.picking_.Prepare(0); }
    void ToggleAssistedPick() override { v_.picking_.ToggleAssistedPick(); }
    bool CanAssistedPick() const override { return v_.picking_.CanAssistedPick(); }
    bool AssistedPick() const override { return v_.picking_.AssistedOn(); }
    void ShowSettings(int tab, bool velocityFocus) override {
        v_.setup_.Show(tab, velocityFocus ? CEditSetup::kVelocityFocus : 0);
    }
    void SettingsApplied() override { v_.setup_.Applied(); }
    void SettingsRestored() override { v_.setup_.Restored(); }
    void SettingsUnchanged() override { v_.setup_.Unchanged(); }

private:
    // Not owned: the view has to outlive its port.
    CGprTrevan& v_;
};

}  // namespace Trevan
