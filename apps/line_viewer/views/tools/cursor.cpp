/*
 * Maps pixels of the data area to positions and times, and paints a cross-hair at the pointer.
 * While point_ is empty, Draw paints nothing and Strips returns an empty region.
 */
#include "apps/line_viewer/views/tools/cursor.h"

#include <QPainter>

#include "apps/line_viewer/views/cross_section.h"

namespace Trevan {

void CCursor::MoveTo(const QPoint& point) {
    if (area_.image.contains(point))
        point_ = point;
    else
        point_.reset();
}

// Dividing by right minus left makes the last pixel give the end of the range: pixels 100 to 300
// over 0 to 20 put x = 150 at 5. A single-pixel width would divide by zero, hence the early
// return.
double CCursor::PositionAt(int x) const {
    const QRect& r = area_.image;
    if (r.width() <= 1) return area_.position.x;
    return area_.position.x +
           (x - r.left()) * (area_.position.y - area_.position.x) / double(r.right() - r.left());
}

double CCursor::TimeAt(int y) const {
    const QRect& r = area_.image;
    if (r.height() <= 1) return area_.timeTop;
    return area_.timeTop + (y - r.top()) * (area_.timeBottom - area_.timeTop) / double(r.bottom() - r.top());
}

void CCursor::Draw(QPainter& painter, QColor colour) const {
    if (!point_) return;
    const QRect& r = area_.image;
    painter.save();
    // Width 0 is a cosmetic pen, one pixel at any scale, matching the one-pixel lines of Strips.
    painter.setPen(QPen(colour, 0));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawLine(r.left(), point_->y(), r.right(), point_->y());
    painter.drawLine(point_->x(), r.top(), point_->x(), r.bottom());
    painter.restore();
}

QRegion CCursor::Strips() const {
    if (!point_) return {};
    const QRect& r = area_.image;
    QRegion strips(QRect(QPoint(r.left(), point_->y()), QPoint(r.right(), point_->y())));
    strips += QRect(QPoint(point_->x(), r.top()), QPoint(point_->x(), r.bottom()));
    return strips;
}

}  // namespace Trevan
