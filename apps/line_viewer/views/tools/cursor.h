#pragma once
// The data cursor of the line view: a cross-hair over the data area, painted over the finished picture
// (never into it, so that moving it needs no redraw of the image and leaves no trace behind), and the
// place it marks: the displayed position and time ranges mapped onto the data area.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <optional>

#include "utils/core/units/measure.h"

class QPainter;

namespace Trevan {

class CCursor {
public:
    /// The data area and what it shows: positions across (display order), two-way times down.
    struct SArea {
        QRect image;
        Orlo::S2DMeasure position;
        double timeTop = 0;
        double timeBottom = 0;
    };

    void SetArea(const SArea& area) { area_ = area; }
    const SArea& Area() const { return area_; }
    /// The pointer moved to `point`; outside the data area the cursor is hidden.
    void MoveTo(const QPoint& point);
    void Hide() { point_.reset(); }
    std::optional<QPoint> Point() const { return point_; }

    /// Position and time at a pixel, from the area's ranges (the range's start when it has no extent).
    double PositionAt(int x) const;
    double TimeAt(int y) const;

    /// The cross-hair across the data area.
    void Draw(QPainter& painter, QColor colour) const;
    /// The pixels the cross-hair covers (none while hidden): a move repaints the old and new ones only.
    QRegion Strips() const;

private:
    SArea area_;
    std::optional<QPoint> point_;
};

}  // namespace Trevan
