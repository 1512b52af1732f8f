#pragma once
// The hyperbola a point reflector leaves in a radar section, shared by both viewers' velocity
// calibration: its times for a velocity and an antenna separation, its points on the view, its drawing
// as an overlay over the image (the view repaints the image to take it away), and the search for the
// velocity whose curve passes through a second picked point. Two-way times count from time zero, the
// direct air wave; depths and positions are in metres, velocities in m/ns.

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <vector>

class QPainter;

namespace Orlo {

struct SHyperbolaResult {
    double dVelocity = 0;
    double dDepth = 0;     ///< of the apex, m
    double dApexTime = 0;  ///< ns
};

struct SHyperbolaDrawing {
    QPoint ptApex;
    SHyperbolaResult result;
    /// left and right: x of the curve's first and last point; top: the apex; bottom: the lower end.
    QRect rcBounds;
    QRect rcStartMark;
    QRect rcEndMark;
};

/// How the view maps the image: positions x0 .. x1 (m) across left .. right, times t0 .. t1 (ns) down
/// top .. bottom.
struct SHyperbolaView {
    double x0 = 0;
    double x1 = 0;
    double t0 = 0;
    double t1 = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    double PositionOf(int column) const;
    double TimeOf(int row) const;
    /// Rounded half up; a range of zero width maps everything to its first pixel.
    int ColumnOf(double position) const;
    int RowOf(double time) const;
};

/// The antennas of the line shown: their separation (m), and whether the line is a common-midpoint
/// line, whose curve takes half steps and whose fit halves the offset.
struct SHyperbolaAntenna {
    double separation = 0;
    bool halfOffset = false;
};

namespace HyperbolaFit {

/// The times at offsets 0, dx, 2 dx, ... up to `halfWidth` (the last one at it) for velocity v; an apex
/// time above depth 0 snaps to it and is written back.
std::vector<double> ComputeCurve(double& apexTime, double v, const SHyperbolaAntenna& antenna, double dx,
                                 double halfWidth, SHyperbolaResult* result);
/// The curve as pixels from its left end to its right end, without the points below the image, at
/// velocity v; the apex is moved onto the curve.
SHyperbolaResult BuildCurvePoints(std::vector<QPoint>& points, double pixelsPerMm, const SHyperbolaView& view,
                                  QPoint& apex, int halfWidthPixels, double v,
                                  const SHyperbolaAntenna& antenna);
/// Draws the curve in `colour` (red + green x 256 + blue x 65536) with a diamond at each end and, with
/// `apexCross`, a cross at the apex.
SHyperbolaDrawing DrawHyperbola(QPainter& painter, const SHyperbolaView& view, QPoint apex,
                                int halfWidthPixels, double v, const SHyperbolaAntenna& antenna,
                                uint32_t colour, bool apexCross);
/// Walks from `velocity` in steps of `step` toward the velocity whose curve from `apex` passes through
/// `second`, and stops once the mismatch grows or the velocity leaves 0.001 .. 0.3 m/ns; `velocity`
/// receives the best one. A step that is not a positive number leaves it as it is.
SHyperbolaResult FitVelocity(QPoint apex, QPoint second, double step, const SHyperbolaView& view,
                             const SHyperbolaAntenna& antenna, double& velocity);

}  // namespace HyperbolaFit

}  // namespace Orlo
