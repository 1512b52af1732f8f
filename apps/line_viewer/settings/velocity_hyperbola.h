#pragma once
// The hyperbola a point reflector leaves in a radar section, for velocity calibration: its times for a
// velocity and an antenna separation, its points on the view, its drawing as an overlay over the image
// (the view repaints the image to take it away), and the search for the velocity whose curve passes
// through a second picked point. Two-way times count from time zero, the direct air wave; depths and
// positions are in metres, velocities in m/ns.

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <vector>

#include "utils/core/measure.h"

class QPainter;

namespace Trevan {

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

class CVelocityHyperbola {
public:
    /// How the view maps the image: positions x0 .. x1 (m) across left .. right, times t0 .. t1 (ns)
    /// down top .. bottom.
    struct SViewParam {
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

    double dVelocity = 0.1;  ///< m/ns
    /// The velocity when calibration started, kept for the view's commands.
    Orlo::SMeasure startVelocity;
    double dAntennaSep = 0.075;  ///< m
    uint32_t colour = 0xFFFFFF;  ///< red + green x 256 + blue x 65536
    /// A CMP line: half the horizontal step of the curve and half the offset in the fit.
    bool bHalfOffset = false;

    /// The times at offsets 0, dx, 2 dx, ... up to `halfWidth` (the last one at it) for velocity v and
    /// separation s; an apex time above depth 0 snaps to it and is written back.
    std::vector<double> ComputeCurve(double& apexTime, double v, double s, double dx, double halfWidth,
                                     SHyperbolaResult* result) const;
    /// The curve as pixels from its left end to its right end, without the points below the image, at
    /// the velocity of `velocityTool` (null: this one's); the apex is moved onto the curve.
    SHyperbolaResult BuildCurvePoints(std::vector<QPoint>& points, double pixelsPerMm, const SViewParam& view,
                                      QPoint& apex, int halfWidthPixels,
                                      const CVelocityHyperbola* velocityTool = nullptr) const;
    /// Draws the curve with a diamond at each end and a cross at the apex.
    SHyperbolaDrawing DrawHyperbola(QPainter& painter, const SViewParam& view, QPoint apex,
                                    int halfWidthPixels,
                                    const CVelocityHyperbola* velocityTool = nullptr) const;
    /// Walks from `velocity` in steps of `step` toward the velocity whose curve from `apex` passes through
    /// `second`, and stops once the mismatch grows or the velocity leaves 0.001 .. 0.3 m/ns; `velocity`
    /// receives the best one. A step that is not a positive number leaves it as it is.
    SHyperbolaResult FitVelocity(QPoint apex, QPoint second, double step, const SViewParam& view,
                                 double& velocity) const;
};

}  // namespace Trevan
