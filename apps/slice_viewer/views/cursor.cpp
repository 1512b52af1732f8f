#include "apps/slice_viewer/views/cursor.h"

#include <QPainter>

#include "apps/slice_viewer/views/drn_view.h"

namespace Orlo::Kordel {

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
    painter.restore();
}

S2DMeasure CCursor::PixelToWorld(QPoint point) const {
    if (!IsInArea(point) || !view_) return S2DMeasure(-1.0, -1.0, UNIT_TYPE::METER);
    return view_->PixelToWorld(point);
}

void CCursor::ShowPosition(QPoint point) {
    std::string position;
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
