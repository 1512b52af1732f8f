#pragma once
// The measuring line of a view: dragged across the view's data area, drawn from its start to its end
// with a small circle at each, its length in the display unit shown in the status bar's first pane. The
// line is the view's overlay state, painted over the finished picture; erasing it is painting without it.

#include <QPoint>
#include <string>

#include "utils/core/units/measure.h"

class QPainter;

namespace Orlo::Kordel {

class CDRNView;

/// The distance of two points: the other difference alone when one coordinate agrees.
double PlanarDistance(double x1, double x0, double y1, double y0);

class CMeasureTool {
public:
    /// Moves the end (or, not dragging, both ends) to `point` when it lies in the view's data area; a
    /// point outside keeps the last end inside. Shows the distance (or, at the start and while the end
    /// sits on the start, the copy hint) in the first pane. Returns that text; empty when there was
    /// nothing to measure (a negative x and nothing started).
    std::string Update(CDRNView& view, QPoint point, bool dragging);
    void SetActive(int active) { active_ = active; }
    int IsActive() const { return active_; }
    void ResetLastPoint() { last_.setX(-1); }
    QPoint GetLastPoint() const { return last_; }
    /// Whether a line is on show (a last point with x above 0).
    bool HasLine() const { return last_.x() > 0; }
    QPoint StartPoint() const { return startPoint_; }
    QPoint CurrentPoint() const { return currentPoint_; }
    /// The line and its end circles, inverting what lies beneath.
    void Draw(QPainter& painter) const;

private:
    double startX_ = 0, startY_ = 0;
    Enum<UNIT_TYPE> startUnit_ = UNIT_TYPE::NONE;
    double currentX_ = 0, currentY_ = 0;
    QPoint startPoint_{0, 0};
    QPoint currentPoint_{0, 0};
    int active_ = 0;
    QPoint last_{-1, 0};
};

}  // namespace Orlo::Kordel
