#pragma once
// The view's velocity calibration: a model hyperbola the user places on the section (a click moves its
// apex) and widens or narrows by dragging one of its end handles until it fits a reflection; the fitted
// velocity then becomes the line's velocity. The curve is an overlay painted over the composed picture,
// so placing and dragging it repaints only: nothing is rendered or composed again while it moves.

#include <QPoint>
#include <QRect>

#include "apps/line_viewer/settings/velocity_hyperbola.h"

class QPainter;

namespace Trevan {

/// The mouse tool of the calibration: the apex, the velocity while a handle is dragged and the curve as
/// it was drawn last (its handles are the end marks of that drawing).
class CCrossSectionHyperbola {
public:
    /// The drag states: a handle was grabbed, idle, a handle is being dragged.
    enum EDrag : int { kGrabbed = -1, kIdle = 0, kDragging = 1 };

    /// How the view maps the image now; the view refreshes it before each paint.
    CVelocityHyperbola::SViewParam view;
    /// The velocity (m/ns) the curve follows while a handle is dragged.
    double velocity = 0.1;
    SHyperbolaDrawing drawing;
    int dragState = kIdle;

    /// A left click: `overHandle` grabs the handle under the pointer; a click ending a drag state only
    /// ends it; any other click moves the apex there.
    void OnLButtonDown(bool overHandle, QPoint point, const CVelocityHyperbola& curve);
    /// True when a handle drag was in progress; the drag state is idle afterwards.
    bool OnLButtonUp();
    /// A move with the left button held moves the apex, or fits the velocity to the pointer while a
    /// handle is dragged. Answers whether the pointer rests on a handle (meaningful without the button).
    bool OnMouseMove(bool leftHeld, QPoint point, const CVelocityHyperbola& curve);
    /// Draws the curve (at the tool's velocity while dragging) and keeps what was drawn.
    void Draw(QPainter& painter, const CVelocityHyperbola& curve);
    /// After the button is released or the pointer left: a finished handle drag gives the curve the
    /// tool's velocity, kept within `minVelocity` .. `maxVelocity`.
    void EndDrag(double minVelocity, double maxVelocity, CVelocityHyperbola& curve);
    /// Whether `point` lies on one of the handles of the last drawing.
    bool OnHandle(QPoint point) const;
    /// How many times the curve was drawn.
    int DrawCount() const { return draws_; }

private:
    void TakeGrab(const CVelocityHyperbola& curve);

    QPoint apex_{-1, -1};
    int draws_ = 0;
};

/// The view's calibration state: on or off, the model curve and the mouse tool.
struct SHyperbolaCalibration {
    int mode = 0;  ///< 1 while calibration is on
    CVelocityHyperbola hyperbola;
    CCrossSectionHyperbola tool;
};

}  // namespace Trevan
