#pragma once
// The line view's velocity calibration: the command that switches it, the curve over the picture, the
// mouse, the status read-outs and the question that makes the fitted velocity the line's. The state is
// the calibration's own; the view hands it the mouse while it is on and paints its curve.

#include "apps/line_viewer/views/tools/calibration.h"

class QMouseEvent;
class QPainter;

namespace Trevan {

class CGprTrevan;

/// The calibration of one line view: on or off, the model curve and the mouse tool, and what they do.
class CViewCalibration : public SHyperbolaCalibration {
public:
    explicit CViewCalibration(CGprTrevan& view) : v_(view) {}

    /// What the mouse did, as the view's handlers pass it on.
    enum EMouse : int { kPress, kMove, kRelease, kLeave };

    /// The velocities a handle drag keeps the curve within (m/ns), from the line's settings.
    void SetVelocityLimits(double minimum, double maximum);
    /// Calibration on (the curve at the line's velocity) or off (asking whether a fitted velocity that
    /// differs at the third decimal becomes the line's; Cancel keeps calibrating).
    void Toggle();
    /// Not with the settings dialog open, along a CMP line or over topographically shifted data.
    bool CanCalibrate() const;
    /// How the image maps positions (m) and times (ns) for the curve.
    CVelocityHyperbola::SViewParam ViewParam() const;
    /// The calibration's share of the mouse handlers (`event` null for kLeave); true when it took the
    /// event.
    bool Mouse(EMouse what, QMouseEvent* event);
    /// The curve over the data area.
    void Paint(QPainter& painter);
    /// The fitted velocity, the apex's place and the GPS there in the status panes.
    void ShowReadouts();

private:
    CGprTrevan& v_;
    double minVelocity_ = 0.001;
    double maxVelocity_ = 0.3;
};

}  // namespace Trevan
