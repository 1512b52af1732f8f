/*
 * Tracks the pointer and the current slice for one view. The view hands in its data rectangle and
 * vertical range through SetArea; the hit tests and the conversions between rows and values read
 * that pair, so it has to be set again after a layout before slice lines are placed. Pointer
 * positions become a crosshair, status texts or a slice choice, and Draw paints the stored lines
 * without working them out again. Rows and values are converted by one linear interpolation, used
 * in both directions.
 */
#include "apps/slice_viewer/views/cursor.h"

#include <QPainter>

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/grid/grid_lines.h"
#include "apps/slice_viewer/views/drn_plan_view.h"
#include "apps/slice_viewer/views/drn_view.h"
#include "apps/viewer_common/paint/colour_ref.h"

namespace Orlo::Kordel {

// Extrapolates for an x outside x0..x1, and needs x0 and x1 to differ because it divides by their
// distance.
double LinearInterpolate(double x, double x0, double x1, double y0, double y1) {
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

void CCursor::Init(CDRNView* view) {
    view_ = view;
    document_ = view ? view->GetDocument() : nullptr;
}

void CCursor::SetArea(const QRect& area, const S2DMeasure& range) {
    area_ = area;
    range_ = range;
}

void CCursor::MoveCrosshair(QPoint point) {
    if (!IsInArea(point)) return;
    // The plan view's horizontal hair ends at the data area; a cross-section's runs across the window.
    const int right = view_ && view_->Kind() == EViewKind::CrossSection ? view_->width() : area_.right() + 1;
    vertical_ = QLine(point.x(), 0, point.x(), area_.bottom() + 1);
    horizontal_ = QLine(0, point.y(), right, point.y());
}

void CCursor::ClearCrosshair() {
    vertical_ = QLine();
    horizontal_ = QLine();
}

void CCursor::Draw(QPainter& painter, bool printing) const {
    if (printing) return;
    painter.save();
    if (HasCrosshair()) {
        // Inverted, so the hair shows over any colour of the picture.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawLine(vertical_);
        painter.drawLine(horizontal_);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // The current slice's lines, opaque; only while a plan view shows slices (not PCD values).
    const CMainFrame* frame = view_ && view_->App() ? view_->App()->MainFrame() : nullptr;
    const CDRNPlanView* plan = document_ && frame ? frame->LinkedPlanView(document_) : nullptr;
    if (plan && !plan->IsPCDMode()) {
        painter.setPen(QPen(ColourFromRef(document_->GetViewSettings().cursorColour), 2));
        for (const int line : {sliceTop_, sliceBottom_})
            if (line != 0 && line <= area_.bottom() + 1)
                painter.drawLine(area_.left(), line, area_.right() + 1, line);
    }
    painter.restore();
}

// QRect's bottom() is the last row inside, so the end of the range maps to bottom() + 1. With rows
// 100 to 599 and a range of 0 to 50, the value 10 gives 100 + 10 * 500 / 50 = 200; a fraction is
// cut off.
int CCursor::RowOf(double value) const {
    return int(LinearInterpolate(value, range_.x, range_.y, area_.top(), area_.bottom() + 1));
}

void CCursor::SelectNewSlice(QPoint point) {
    if (!document_ || document_->GetCurrentSlice() < 0 || !IsInArea(point) || !view_ ||
        view_->MouseMode() != 0)
        return;
    const CProcessedLineMng* mng = document_->GetProcessedLineMng();
    if (!mng) return;
    const double v = LinearInterpolate(point.y(), area_.top(), area_.bottom() + 1, range_.x, range_.y);
    const auto& slices = mng->Slices();
    for (size_t i = 0; i < slices.size(); ++i) {
        const S2DMeasure& time = slices[i].time;
        // Both ends count, so a time on the border of two slices goes to the earlier one in the
        // list, where the loop stops.
        if (time.x <= v && v <= time.y) {
            sliceTop_ = RowOf(time.x);
            sliceBottom_ = RowOf(time.y);
            if (int(i) != document_->GetCurrentSlice()) document_->SetCurrentSlice(int(i));
            currentSlice_ = int(i);
            break;
        }
    }
    view_->update();
}

bool CCursor::SelectSlice(int index) {
    const CProcessedLineMng* mng = document_ ? document_->GetProcessedLineMng() : nullptr;
    if (index < 0 || !mng || size_t(index) >= mng->Slices().size()) return false;
    currentSlice_ = index;
    if (view_ && view_->GetCurrentSlice() != index) view_->SetSliceIndex(index);
    const S2DMeasure& time = mng->Slices()[size_t(index)].time;
    const int top = RowOf(time.x), bottom = RowOf(time.y);
    // Compared before the stored rows are overwritten, so the result tells whether a line changed
    // its place.
    const bool moved = top != sliceTop_ || bottom != sliceBottom_;
    sliceTop_ = top;
    sliceBottom_ = bottom;
    return moved;
}

S2DMeasure CCursor::PixelToWorld(QPoint point) const {
    if (!IsInArea(point) || !view_) return S2DMeasure(-1.0, -1.0, UNIT_TYPE::METER);
    return view_->PixelToWorld(point);
}

void CCursor::ShowPosition(QPoint point) {
    std::string position;
    // Cleared first, so a point outside the area blanks both panes instead of leaving the last
    // read-out standing.
    dataText_.clear();
    if (view_ && IsInArea(point)) {
        S2DMeasure grid;
        if (view_->PositionText(point, position, grid)) dataText_ = view_->GetGpsText(grid);
    }
    if (view_) {
        view_->SetStatusText(1, position);
        view_->SetStatusText(2, dataText_);
    }
}

}  // namespace Orlo::Kordel
