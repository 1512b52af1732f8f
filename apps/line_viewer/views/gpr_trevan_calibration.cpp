// The line view's velocity calibration: the command that switches it, the curve over the picture, the
// mouse, the status read-outs and the question that makes the fitted velocity the line's.

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/line_viewer/views/gpr_trevan_port.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/widgets/message_box.h"
#include "utils/core/numeric.h"

namespace Trevan {

namespace {

/// Qt formats in the "C" locale: a decimal point whatever the user's locale, as the other panes show.
std::string Format(const char* format, auto... values) {
    // The values go through C varargs, so each must match its format specifier and a std::string
    // has to be passed as c_str().
    return QString::asprintf(format, values...).toStdString();
}

/// The name of a length unit per nanosecond ("m/ns").
std::string SpeedUnitName(Orlo::Enum<Orlo::UNIT_TYPE> length) {
    // A compound unit holds the length unit in the upper 16 bits and the time unit in the lower
    // ones: feet (5) give 5 << 16 = 327680 plus the nanosecond code.
    return Orlo::CMeasure::UnitToString((length << 16) + static_cast<int32_t>(Orlo::UNIT_TYPE::NANOSECOND));
}

}  // namespace

// Describes the window to the hyperbola tool in metres, two-way times and pixels. The positions
// are sorted, so x0 <= x1 even when the window runs from high to low. The pixel edges are QRect's
// inclusive ones: right is the last column, not one past it.
CVelocityHyperbola::SViewParam CGprTrevan::ViewParamForHyp() const {
    CVelocityHyperbola::SViewParam view;
    const double a = window_.position.X(Orlo::UNIT_TYPE::METER);
    const double b = window_.position.Y(Orlo::UNIT_TYPE::METER);
    view.x0 = std::min(a, b);
    view.x1 = std::max(a, b);
    view.t0 = WindowTime(window_.top);
    view.t1 = WindowTime(window_.bottom);
    view.left = rcImage_.left();
    view.top = rcImage_.top();
    view.right = rcImage_.right();
    view.bottom = rcImage_.bottom();
    return view;
}

// Refuses while the settings dialog is open, for CMP velocity analysis data, and when topography
// is in the data or applied for display. A line without a header is judged by the dialog and the
// display setting alone.
bool CGprTrevan::CPort::CanCalibrate() const {
    if (v_.setupDlg_) return false;
    const SHDHeader* header = v_.document_.RawLine().GetHDFile().GetHeader();
    if (header && (header->cmpVelocityAnalysis || header->topographyShifted)) return false;
    if (v_.viewParam_.processing.applyTopo) return false;
    return true;
}

// Works as a toggle: mode 0 starts calibration from the line's current velocity, mode 1 ends it,
// asking first if the fit moved the velocity.
void CGprTrevan::OnToolHyperbolavelocitycalibration() {
    SHyperbolaCalibration& c = calibration_;
    const SViewParamSettings& s = viewParam_.settings;
    if (c.mode == 0) {
        c.hyperbola.colour = s.cursorColor;
        if (ViewMode() == VIEW_MODE_MEASURE) SetViewMode(VIEW_MODE_NONE);
        SetViewMode(VIEW_MODE_HYPERBOLA);
        c.mode = 1;
        c.hyperbola.dVelocity = s.currentVelocity.Meters();
        // Start and fitted velocity begin equal, both in metres, so ending without a drag asks
        // nothing.
        c.hyperbola.startVelocity.Set(c.hyperbola.dVelocity, Orlo::UNIT_TYPE::METER);
        c.tool.velocity = c.hyperbola.dVelocity;
        viewport()->update();
        return;
    }
    if (c.mode != 1) return;
    const double start = c.hyperbola.startVelocity.Meters();
    const double fitted = c.hyperbola.dVelocity;
    if (!Orlo::Compare(fitted, start, 3)) {
        const Orlo::Enum<Orlo::UNIT_TYPE> unit = s.unitOfMeasure;
        const std::string name = SpeedUnitName(unit);
        const std::string text =
            Format("Do you wish to change the velocity?\nCurrent velocity:\t%.3f %s\nNew velocity:\t%.3f %s",
                   Orlo::Convert(start, Orlo::UNIT_TYPE::METER, unit), name.c_str(),
                   Orlo::Convert(fitted, Orlo::UNIT_TYPE::METER, unit), name.c_str());
        const QMessageBox::StandardButton answer =
            AppMessageBox("", this, QString::fromStdString(text), QMessageBox::Question,
                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes) {
            SViewParamSettings& w = viewParam_.settings;
            const Orlo::Enum<Orlo::UNIT_TYPE> velocityUnit = w.currentVelocity.units;
            // The velocity keeps the unit it is stored in and is rounded there: a fit of 0.1004
            // m/ns on a line stored in feet becomes 0.329.
            w.currentVelocity.Set(Orlo::Round(Orlo::Convert(fitted, Orlo::UNIT_TYPE::METER, velocityUnit), 3),
                                  velocityUnit);
            if (const SHDHeader* header = document_.RawLine().GetHDFile().GetHeader())
                CViewParam::ComputeLimits(*header, viewParam_);
            SaveSettings();
            // The render is forced because the range of traces is unchanged and the kept image
            // would otherwise be reused.
            CreateCrossSection(w.fitView, false, true);
            zoomed_ = true;
            CViewParam::BuildAxisTitles(2, &display_, viewParam_);
        } else if (answer == QMessageBox::No) {
            c.hyperbola.dVelocity = start;
        } else {
            // Any other answer leaves mode at 1, so calibration goes on with the fitted velocity.
            return;
        }
    }
    c.mode = 0;
    c.tool.dragState = CCrossSectionHyperbola::kIdle;
    // Another tool may have set its own mode meanwhile; that one is left alone.
    if (ViewMode() == VIEW_MODE_HYPERBOLA || ViewMode() == VIEW_MODE_HYPERBOLA_HANDLE)
        SetViewMode(VIEW_MODE_NONE);
    InvalidatePicture();
}

// True means the event was consumed. `what` is 0 for a press, 1 for a move, 3 for leaving the
// view, and anything else ends the drag like a release. `event` is not read for 3.
bool CGprTrevan::CalibrationMouse(int what, QMouseEvent* event) {
    SHyperbolaCalibration& c = calibration_;
    if (c.mode != 1) return false;
    // Refreshed on every event, since the window or layout may have changed since the last one.
    c.tool.view = ViewParamForHyp();
    if (what == 3) {  // the pointer left the view
        c.tool.EndDrag(minVelocity_, maxVelocity_, c.hyperbola);
        viewport()->update();
        return true;
    }
    // Qt reports no button() for a move, so moves are exempt from the left button test.
    if (event->button() != Qt::LeftButton && what != 1) return false;
    const QPoint point = event->position().toPoint();
    switch (what) {
        case 0:
            c.tool.OnLButtonDown(ViewMode() == VIEW_MODE_HYPERBOLA_HANDLE, point, c.hyperbola);
            break;
        case 1: {
            const bool held = event->buttons() & Qt::LeftButton;
            const bool onHandle = c.tool.OnMouseMove(held, point, c.hyperbola);
            // The mode changes only while the button is up, so a press finds the handle state left
            // by the last move and a drag keeps it.
            if (!held) {
                viewport()->setCursor(onHandle ? Qt::SizeAllCursor : Qt::ArrowCursor);
                shared_->viewMode = onHandle ? VIEW_MODE_HYPERBOLA_HANDLE : VIEW_MODE_NONE;
            }
            CalibrationReadouts();
            break;
        }
        default:
            c.tool.EndDrag(minVelocity_, maxVelocity_, c.hyperbola);
            break;
    }
    viewport()->update();
    return true;
}

void CGprTrevan::CalibrationReadouts() {
    const CCrossSectionHyperbola& tool = calibration_.tool;
    const Orlo::Enum<Orlo::UNIT_TYPE> unit = viewParam_.settings.unitOfMeasure;
    const SHyperbolaResult& r = tool.drawing.result;
    const double start = window_.position.X(unit), end = window_.position.Y(unit);
    const int width = rcImage_.right() - rcImage_.left();
    // Linear from the left to the right edge: with edges 50 and 1050, a window of 10 to 30 and the
    // apex at 300, this gives 10 + 250 * 20 / 1000 = 15. The ends stay unsorted here, so a
    // reversed window counts down.
    const double position =
        width > 0 ? start + (tool.drawing.ptApex.x() - rcImage_.left()) * (end - start) / width : start;
    const std::string length = Orlo::CMeasure::UnitToString(unit);
    SetPane(
        1, Format("Vel(%s):%.*f, Pos(%s):%.*f, Depth(%s):%.*f, Time(%s):%.*f", SpeedUnitName(unit).c_str(), 3,
                  Orlo::Convert(r.dVelocity, Orlo::UNIT_TYPE::METER, unit), length.c_str(), 3, position,
                  length.c_str(), 3, Orlo::Convert(r.dDepth, Orlo::UNIT_TYPE::METER, unit), "ns", 3,
                  r.dApexTime));
    SetPane(0,
            "Fit hyperbola to data. Deselect 'Hyperbola Velocity Calibration' on Toolbar/menu to complete.");
    SetPane(2, GpsTextAt(position));
}

}  // namespace Trevan
