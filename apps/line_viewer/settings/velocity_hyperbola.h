#pragma once
// The line viewer's calibration hyperbola: the state the view keeps (velocity, separation, colour,
// common-midpoint flag) over the hyperbola core both viewers share.

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <vector>

#include "apps/viewer_common/paint/hyperbola_fit.h"
#include "utils/core/units/measure.h"

class QPainter;

namespace Trevan {

using SHyperbolaResult = Orlo::SHyperbolaResult;
using SHyperbolaDrawing = Orlo::SHyperbolaDrawing;

class CVelocityHyperbola {
public:
    using SViewParam = Orlo::SHyperbolaView;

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
                                     SHyperbolaResult* result) const {
        return Orlo::HyperbolaFit::ComputeCurve(apexTime, v, {s, bHalfOffset}, dx, halfWidth, result);
    }
    /// The curve as pixels from its left end to its right end, without the points below the image, at
    /// the velocity of `velocityTool` (null: this one's); the apex is moved onto the curve.
    SHyperbolaResult BuildCurvePoints(std::vector<QPoint>& points, double pixelsPerMm, const SViewParam& view,
                                      QPoint& apex, int halfWidthPixels,
                                      const CVelocityHyperbola* velocityTool = nullptr) const {
        return Orlo::HyperbolaFit::BuildCurvePoints(points, pixelsPerMm, view, apex, halfWidthPixels,
                                                    VelocityOf(velocityTool), Antenna());
    }
    /// Draws the curve with a diamond at each end and a cross at the apex.
    SHyperbolaDrawing DrawHyperbola(QPainter& painter, const SViewParam& view, QPoint apex,
                                    int halfWidthPixels,
                                    const CVelocityHyperbola* velocityTool = nullptr) const {
        return Orlo::HyperbolaFit::DrawHyperbola(painter, view, apex, halfWidthPixels,
                                                 VelocityOf(velocityTool), Antenna(), colour, true);
    }
    /// Walks from `velocity` in steps of `step` toward the velocity whose curve from `apex` passes through
    /// `second`, and stops once the mismatch grows or the velocity leaves 0.001 .. 0.3 m/ns; `velocity`
    /// receives the best one. A step that is not a positive number leaves it as it is.
    SHyperbolaResult FitVelocity(QPoint apex, QPoint second, double step, const SViewParam& view,
                                 double& velocity) const {
        return Orlo::HyperbolaFit::FitVelocity(apex, second, step, view, Antenna(), velocity);
    }

private:
    Orlo::SHyperbolaAntenna Antenna() const { return {dAntennaSep, bHalfOffset}; }
    double VelocityOf(const CVelocityHyperbola* tool) const { return tool ? tool->dVelocity : dVelocity; }
};

}  // namespace Trevan
