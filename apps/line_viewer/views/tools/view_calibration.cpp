/*
 * Runs the velocity calibration of a view: Toggle switches it and settles what becomes of the
 * fitted velocity, Mouse feeds the tool, Paint draws the curve and ShowReadouts fills the status
 * panes. The inherited mode decides whether mouse input is taken; the view mode merely tells
 * whether the pointer is on a handle. Velocities are held in metres per nanosecond and converted
 * for display or storage. Mouse and Paint both refresh the tool's view first, since its hit tests
 * and fits work in the pixels of the present image.
 */
#include "apps/line_viewer/views/tools/view_calibration.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/widgets/message_box.h"
#include "utils/core/units/numeric.h"

namespace Trevan {

namespace {

/// Qt formats in the "C" locale: a decimal point whatever the user's locale, as the other panes show.
std::string Format(const char* format, auto... values) {
    // The arguments follow printf rules, so a std::string has to be passed as c_str().
    return QString::asprintf(format, values...).toStdString();
}

/// The name of a length unit per nanosecond ("m/ns").
std::string SpeedUnitName(Orlo::Enum<Orlo::UNIT_TYPE> length) {
    // A compound unit is one number: the length unit in the upper 16 bits, the time unit in the
    // lower ones.
    return Orlo::CMeasure::UnitToString((length << 16) + static_cast<int32_t>(Orlo::UNIT_TYPE::NANOSECOND));
}

}  // namespace

// The limits act when a drag ends, not while it runs, so the curve may pass them until the button
// is released. The minimum must not exceed the maximum, as std::clamp requires.
void CViewCalibration::SetVelocityLimits(double minimum, double maximum) {
    minVelocity_ = minimum;
    maxVelocity_ = maximum;
}

CVelocityHyperbola::SViewParam CViewCalibration::ViewParam() const {
    CVelocityHyperbola::SViewParam view;
    const CGprTrevan::ViewWindow& window = v_.GetViewWindow();
    const double a = window.position.X(Orlo::UNIT_TYPE::METER);
    const double b = window.position.Y(Orlo::UNIT_TYPE::METER);
    // The window's positions may run either way; sorting them gives the curve an ascending range.
    view.x0 = std::min(a, b);
    view.x1 = std::max(a, b);
    view.t0 = v_.WindowTime(window.top);
    view.t1 = v_.WindowTime(window.bottom);
    view.left = v_.ImageRect().left();
    view.top = v_.ImageRect().top();
    view.right = v_.ImageRect().right();
    view.bottom = v_.ImageRect().bottom();
    return view;
}

// Without a header, the dialog and the topography setting alone decide.
bool CViewCalibration::CanCalibrate() const {
    if (v_.Setup().Dialog()) return false;
    const SHDHeader* header = v_.Document().RawLine().GetHDFile().GetHeader();
    if (header && (header->cmpVelocityAnalysis || header->topographyShifted)) return false;
    if (v_.Settings().processing.applyTopo) return false;
    return true;
}

void CViewCalibration::Toggle() {
    const SViewParamSettings& s = v_.Settings().settings;
    if (mode == 0) {
        hyperbola.colour = s.cursorColor;
        if (v_.ViewMode() == VIEW_MODE_MEASURE) v_.SetViewMode(VIEW_MODE_NONE);
        v_.SetViewMode(VIEW_MODE_HYPERBOLA);
        mode = 1;
        hyperbola.dVelocity = s.currentVelocity.Meters();
        // The curve, its start value and the tool begin equal, so switching off again without a
        // drag finds no difference and asks nothing.
        hyperbola.startVelocity.Set(hyperbola.dVelocity, Orlo::UNIT_TYPE::METER);
        tool.velocity = hyperbola.dVelocity;
        v_.viewport()->update();
        return;
    }
    if (mode != 1) return;
    const double start = hyperbola.startVelocity.Meters();
    const double fitted = hyperbola.dVelocity;
    // Compared in metres per nanosecond whatever the display unit: 0.100 against 0.112 asks, equal
    // values go straight to the clean-up below.
    if (!Orlo::Compare(fitted, start, 3)) {
        const Orlo::Enum<Orlo::UNIT_TYPE> unit = s.unitOfMeasure;
        const std::string name = SpeedUnitName(unit);
        const std::string text =
            Format("Do you wish to change the velocity?\nCurrent velocity:\t%.3f %s\nNew velocity:\t%.3f %s",
                   Orlo::Convert(start, Orlo::UNIT_TYPE::METER, unit), name.c_str(),
                   Orlo::Convert(fitted, Orlo::UNIT_TYPE::METER, unit), name.c_str());
        const QMessageBox::StandardButton answer =
            AppMessageBox("", &v_, QString::fromStdString(text), QMessageBox::Question,
                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes) {
            SViewParamSettings& w = v_.Settings().settings;
            const Orlo::Enum<Orlo::UNIT_TYPE> velocityUnit = w.currentVelocity.units;
            // The velocity keeps the unit it was stored in and is rounded to three decimals after
            // conversion: 0.1124 m/ns is stored as 0.112 when that unit is the metre.
            w.currentVelocity.Set(Orlo::Round(Orlo::Convert(fitted, Orlo::UNIT_TYPE::METER, velocityUnit), 3),
                                  velocityUnit);
            if (const SHDHeader* header = v_.Document().RawLine().GetHDFile().GetHeader())
                CViewParam::ComputeLimits(*header, v_.Settings());
            v_.SaveSettings();
            v_.CreateCrossSection(w.fitView, false, true);
            v_.SetZoomed(true);
            CViewParam::BuildAxisTitles(2, &v_.Display(), v_.Settings());
        } else if (answer == QMessageBox::No) {
            // The model curve goes back to where it started; the settings were not touched.
            hyperbola.dVelocity = start;
        } else {
            // Cancel leaves before mode is cleared, so calibration goes on with the fitted curve.
            return;
        }
    }
    mode = 0;
    tool.dragState = CCrossSectionHyperbola::kIdle;
    // The mode is reset if it is still one of the calibration's own; a tool chosen meanwhile keeps
    // its mode.
    if (v_.ViewMode() == VIEW_MODE_HYPERBOLA || v_.ViewMode() == VIEW_MODE_HYPERBOLA_HANDLE)
        v_.SetViewMode(VIEW_MODE_NONE);
    // The tool's hint and its read-out go with it (the pointer may have left the curve's handle, which
    // already left the hyperbola mode).
    v_.SetPane(0, std::string());
    v_.SetPane(1, std::string());
    v_.InvalidatePicture();
}

bool CViewCalibration::Mouse(EMouse what, QMouseEvent* event) {
    if (mode != 1) return false;
    tool.view = ViewParam();
    // Has to come before the button test: event is null here. Leaving the view ends a drag just as
    // a release does.
    if (what == kLeave) {
        tool.EndDrag(minVelocity_, maxVelocity_, hyperbola);
        v_.viewport()->update();
        return true;
    }
    // Qt reports no button for a move, so moves are exempt; presses and releases of other buttons
    // go back to the view.
    if (event->button() != Qt::LeftButton && what != kMove) return false;
    const QPoint point = event->position().toPoint();
    switch (what) {
        case kPress:
            // Whether the press grabs a handle was settled by the last move without a button,
            // which stored the view mode below.
            tool.OnLButtonDown(v_.ViewMode() == VIEW_MODE_HYPERBOLA_HANDLE, point, hyperbola);
            break;
        case kMove: {
            const bool held = event->buttons() & Qt::LeftButton;
            const bool onHandle = tool.OnMouseMove(held, point, hyperbola);
            // While the button is held the shape and mode stay as they are, so a drag that outruns
            // its handle is not dropped.
            if (!held) {
                v_.viewport()->setCursor(onHandle ? Qt::SizeAllCursor : Qt::ArrowCursor);
                v_.Shared().viewMode = onHandle ? VIEW_MODE_HYPERBOLA_HANDLE : VIEW_MODE_NONE;
            }
            ShowReadouts();
            break;
        }
        default:
            tool.EndDrag(minVelocity_, maxVelocity_, hyperbola);
            break;
    }
    v_.viewport()->update();
    return true;
}

void CViewCalibration::Paint(QPainter& painter) {
    tool.view = ViewParam();
    painter.save();
    // The arms can reach beyond the data area; the clip keeps them off the rest of the view.
    painter.setClipRect(v_.ImageRect());
    tool.Draw(painter, hyperbola);
    painter.restore();
}

// Reports the tool's last drawing, so the values are those of the latest paint rather than of a
// move whose repaint is still pending.
void CViewCalibration::ShowReadouts() {
    const Orlo::Enum<Orlo::UNIT_TYPE> unit = v_.Settings().settings.unitOfMeasure;
    const SHyperbolaResult& r = tool.drawing.result;
    const CGprTrevan::ViewWindow& window = v_.GetViewWindow();
    const QRect& image = v_.ImageRect();
    const double start = window.position.X(unit), end = window.position.Y(unit);
    const int width = image.right() - image.left();
    // Linear across the image: pixels 100 to 500 over 0 to 20 put an apex at 200 at position 5. An
    // image without width gives the start.
    const double position =
        width > 0 ? start + (tool.drawing.ptApex.x() - image.left()) * (end - start) / width : start;
    const std::string length = Orlo::CMeasure::UnitToString(unit);
    // Each 3 is the precision that "%.*f" reads before its value. Velocity and depth are converted
    // from metres, while position is already in the display unit.
    v_.SetPane(
        1, Format("Vel(%s):%.*f, Pos(%s):%.*f, Depth(%s):%.*f, Time(%s):%.*f", SpeedUnitName(unit).c_str(), 3,
                  Orlo::Convert(r.dVelocity, Orlo::UNIT_TYPE::METER, unit), length.c_str(), 3, position,
                  length.c_str(), 3, Orlo::Convert(r.dDepth, Orlo::UNIT_TYPE::METER, unit), "ns", 3,
                  r.dApexTime));
    v_.SetPane(
        0, "Fit hyperbola to data. Deselect 'Hyperbola Velocity Calibration' on Toolbar/menu to complete.");
    v_.SetPane(2, v_.Readouts().GpsTextAt(position));
}

}  // namespace Trevan
