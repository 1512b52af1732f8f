/*
 * Turns presses and moves of the mouse into an apex and a velocity for a model curve, and paints
 * that curve. Draw keeps its result in drawing, and the mouse methods test the pointer and measure
 * a drag against that last drawing. The caller refreshes view before a move or a paint, and
 * EndDrag hands the velocity over to the curve.
 */
#include "apps/line_viewer/views/tools/calibration.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace Trevan {

namespace {

/// The velocity step of the fit, m/ns.
constexpr double kFitStep = 0.0005;

}  // namespace

// Starts the drag from the curve's own velocity, once: later calls find kDragging and keep the
// fitted value.
void CCrossSectionHyperbola::TakeGrab(const CVelocityHyperbola& curve) {
    if (dragState != kGrabbed) return;
    dragState = kDragging;
    velocity = curve.dVelocity;
}

void CCrossSectionHyperbola::OnLButtonDown(bool overHandle, QPoint point, const CVelocityHyperbola& curve) {
    if (overHandle) {
        dragState = kGrabbed;
        TakeGrab(curve);
    } else if (dragState != kIdle) {
        dragState = kIdle;
    } else {
        OnMouseMove(true, point, curve);
    }
}

bool CCrossSectionHyperbola::OnLButtonUp() {
    const bool dragged = dragState != kIdle;
    dragState = kIdle;
    return dragged;
}

bool CCrossSectionHyperbola::OnMouseMove(bool leftHeld, QPoint point, const CVelocityHyperbola& curve) {
    if (!leftHeld) return OnHandle(point);
    TakeGrab(curve);
    if (dragState != kIdle) {
        const int dx = std::abs(drawing.ptApex.x() - point.x());
        // Straight above or below the apex there is no width to fit, so the last velocity stays.
        // Otherwise the bounds become symmetric: apex 200 and pointer 260 give 140 to 260, from
        // which Draw takes a half width of 60.
        if (dx > 0) {
            curve.FitVelocity(drawing.ptApex, point, kFitStep, view, velocity);
            drawing.rcBounds.setLeft(drawing.ptApex.x() - dx);
            drawing.rcBounds.setRight(drawing.ptApex.x() + dx);
        }
    } else {
        apex_ = point;
    }
    return false;
}

void CCrossSectionHyperbola::Draw(QPainter& painter, const CVelocityHyperbola& curve) {
    TakeGrab(curve);
    const QRect image(QPoint(view.left, view.top), QPoint(view.right, view.bottom));
    if (!image.contains(apex_)) apex_ = image.center();
    const QRect& bounds = drawing.rcBounds;
    int halfWidth =
        bounds.right() > bounds.left() ? (bounds.right() - bounds.left()) / 2 : (view.right - view.left) / 4;
    const int overLeft = view.left - bounds.left();
    const int overRight = bounds.right() - view.right;
    // When both arms overhang, the smaller overhang comes off: image 0 to 400 with bounds -50 to
    // 480 gives 265 - 50 = 215.
    if (overLeft > 0 && overRight > 0) halfWidth -= std::min(overLeft, overRight);
    halfWidth = std::max(halfWidth, 1);
    CVelocityHyperbola atVelocity = curve;
    // The fit shows on a copy; the curve itself changes in EndDrag.
    if (dragState == kDragging) atVelocity.dVelocity = velocity;
    const SHyperbolaDrawing drawn = atVelocity.DrawHyperbola(painter, view, apex_, halfWidth);
    drawing = drawn;
    apex_ = drawn.ptApex;
    ++draws_;
}

void CCrossSectionHyperbola::EndDrag(double minVelocity, double maxVelocity, CVelocityHyperbola& curve) {
    if (!OnLButtonUp()) return;
    curve.dVelocity = std::clamp(velocity, minVelocity, maxVelocity);
}

bool CCrossSectionHyperbola::OnHandle(QPoint point) const {
    return drawing.rcStartMark.contains(point) || drawing.rcEndMark.contains(point);
}

}  // namespace Trevan
