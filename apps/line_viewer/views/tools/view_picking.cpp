#include "apps/line_viewer/views/tools/view_picking.h"

#include <QApplication>
#include <cmath>
#include <cstdlib>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "database/interp/interpretation.h"
#include "dialogs/win_messenger.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"

namespace Trevan {

namespace {

/// Positions closer than rounding to the first sample are above the data.
constexpr double kAboveData = 2.220446049250313e-16;

/// The wait cursor for as long as the scope lasts; nested requests restore in turn.
struct SWaitCursor {
    SWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~SWaitCursor() { QApplication::restoreOverrideCursor(); }
    SWaitCursor(const SWaitCursor&) = delete;
    SWaitCursor& operator=(const SWaitCursor&) = delete;
};

}  // namespace

double CViewPicking::Offset() const {
    const SHDHeader* header = v_.Display().GetSourceLineHDHeader();
    return header ? PickGeometryOf(*header).offset : 0;
}

bool CViewPicking::CanAssistedPick() const {
    const SHDHeader* header = v_.Display().GetSourceLineHDHeader();
    return !(header && header->cmpVelocityAnalysis) && !v_.Setup().Dialog();
}

bool CViewPicking::CanSmartPoint() const {
    if (!v_.InterpLink() || v_.Setup().Dialog()) return false;
    const auto active = GetActiveInterpretation(v_.InterpLink()->State(), -1, v_.InterpLink()->List());
    return active && active->ShapeType() == Orlo::DB::CShapeType::Point;
}

bool CViewPicking::SmartPointOn() const {
    return v_.InterpLink() && v_.ViewMode() == VIEW_MODE_INTERPRETATION &&
           v_.InterpLink()->State().editMode == EDIT_AUTO_PICK;
}

void CViewPicking::ToggleAssistedPick() {
    SProcessingSection& p = v_.Settings().processing;
    if (!assisted_) {
        savedBgSub_ = p.backgroundSubtraction;
        p.migration = true;
        v_.Commands().Gain().EnableBackgroundSubtraction();
        p.envelope = true;
        assisted_ = true;
    } else {
        p.backgroundSubtraction = savedBgSub_;
        p.migration = false;
        p.envelope = false;
        assisted_ = false;
    }
    // The picking tool's view of a reflection starts at its first break: the display moves up by the
    // offset that a smart point is placed above the strongest sample.
    v_.Display().ApplyTimeZeroShift(assisted_ ? Offset() : v_.Settings().settings.timeShift);
    if (const SHDHeader* header = v_.Display().GetSourceLineHDHeader())
        CViewParam::ComputeTopoSamples(v_.Settings(), *header, true);
    v_.CreateCrossSection(!v_.Zoomed(), false, false);
    v_.InvalidatePicture();
}

void CViewPicking::ToggleSmartPoint() {
    if (!v_.InterpLink()) return;
    CInterpHandler& handler = v_.InterpLink()->Handler();
    v_.SetViewMode(VIEW_MODE_INTERPRETATION);
    handler.CancelTracking(false);
    if (v_.InterpLink()->State().editMode == EDIT_AUTO_PICK) {
        handler.SetToolType(EDIT_SELECT, true);
    } else {
        handler.SetToolType(EDIT_AUTO_PICK, true);
        // A new series of points: nothing stays picked from the tool used before.
        handler.CancelTracking(true);
        handler.ClearPicks();
        emit v_.Hint(&v_, HINT_REFRESH_INTERPRETATIONS);
    }
    v_.UpdateCursor();
}

void CViewPicking::Prepare(double velocity) {
    const SHDHeader* header = v_.Display().GetSourceLineHDHeader();
    if (!header) return;
    if (velocity == 0) velocity = v_.Settings().settings.currentVelocity.Meters();
    const SProcessingSection& p = v_.Settings().processing;
    const Orlo::Enum<Orlo::UNIT_TYPE> unit = v_.Settings().settings.unitOfMeasure;
    double window = 0;
    const double metres = Orlo::NumberText::ToDouble(GetProcessEntryParam(p, "BGSUB@", 0));
    if (metres != 0 && p.backgroundSubtraction) window = Orlo::Convert(metres, Orlo::UNIT_TYPE::METER, unit);
    if (v_.Setup().Dialog()) return;
    const double timeZero =
        v_.Display().TimeZeroPoint() != 0 ? v_.Display().TimeZeroPoint() : header->timeZeroPoint;
    const SPickRequest request{velocity, window, std::fabs(header->stepSize(unit)), timeZero};
    if (Orlo::ApproximatelyEqual(data_.Velocity(), request.velocity, kAboveData) &&
        Orlo::ApproximatelyEqual(data_.Window(), request.window, kAboveData))
        return;
    SWaitCursor wait;
    Orlo::WinMessenger progress(&v_);
    data_.Prepare(v_.Document().RawLine(), *header, request, &progress);
}

QPoint CViewPicking::TraceSampleToPixel(double trace, double sample) const {
    // The interpretations are drawn over the data area with the window's traces across and its times
    // down; a point placed at this pixel is read back at the same trace and sample.
    const double first = v_.TraceIndexAt(v_.GetViewWindow().position.x),
                 last = v_.TraceIndexAt(v_.GetViewWindow().position.y);
    const double top = v_.WindowTime(v_.GetViewWindow().top),
                 bottom = v_.WindowTime(v_.GetViewWindow().bottom);
    const double kx = last != first ? v_.ImageRect().width() / (last - first) : 1;
    const double ky = bottom != top ? v_.ImageRect().height() / (bottom - top) : 1;
    const double time = v_.Conversions().SampleIdx2Time(sample, v_.Settings().processing.applyTopo);
    return QPoint(static_cast<int>(std::floor(v_.ImageRect().left() + kx * (trace - first) + 0.5)),
                  static_cast<int>(std::floor(v_.ImageRect().top() + ky * (time - top) + 0.5)));
}

void CViewPicking::AddSmartPoint(const QPoint& point) {
    // As every interpretation tool, this one acts only on clicks in the data area.
    if (!v_.InterpLink() || !v_.ImageRect().contains(point) || !v_.Display().GetSourceLineHDHeader()) return;
    if (!v_.Cursor().Point()) v_.Cursor().MoveTo(point);
    const QPoint at = v_.Cursor().Point().value_or(point);
    double trace = v_.TraceIndexAt(v_.Cursor().PositionAt(at.x()));
    double sample = v_.Conversions().Time2SampleIdx(v_.Cursor().TimeAt(at.y()));
    // The data are processed when the tool is switched on; a velocity changed since is taken up here.
    Prepare(0);
    data_.FindBrightestNear(trace, sample);
    const double offset = SmartPointOffset(Offset(), assisted_, v_.Settings().settings.timeShift);
    const double placed = sample - offset;
    // A point that would lie above the first sample is not added.
    if (!Orlo::DefinitelyGreaterThan(placed, 0, kAboveData)) return;
    const QPoint pixel = TraceSampleToPixel(trace, placed);
    v_.InterpLink()->Handler().OnLButton(true, pixel.x(), pixel.y());
}

}  // namespace Trevan
