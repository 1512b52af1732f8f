#pragma once
// The document's record for hyperbola velocity calibration and its geometry: the hyperbola drawn over a
// cross-section, and the velocity that makes it pass through a point the user drags onto the data's
// flank. The curve follows the antennas of the line the view shows, the same separation its time and
// depth axes use, so the fitted velocity is that of the ground for every antenna. Built on the hyperbola
// core both viewers share. The view draws the curve as an overlay and repaints to take it away.

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <vector>

#include "apps/viewer_common/paint/hyperbola_fit.h"
#include "utils/core/units/measure.h"

class QPainter;

namespace Orlo {
class INIAccess;
}

namespace Orlo::Kordel {

class CHyperbolaTool {
public:
    /// What the geometry works out: velocity (m/ns), apex depth (m), apex time (ns after the air wave)
    /// and apex position along the line (m; 0 where an operation does not fill it).
    struct SValues {
        double velocity = 0;
        double apexDepth = 0;
        double apexTime = 0;
        double apexPosition = 0;
    };
    /// The view's plot mapping and the antenna separation (m) of the line it shows.
    struct SPlot {
        SHyperbolaView view;
        double separation = 0;
    };
    /// The drawn curve: its snapped apex, its values, the rectangle it spans and its two handles.
    struct SShape {
        QPoint apex;
        SValues values;
        QRect extent;
        QRect startHandle;
        QRect endHandle;
    };

    double velocity = 0.1;  ///< m/ns; the fitted value while calibrating
    /// The processing velocity as it was when calibration began.
    SMeasure savedVelocity{0.0, UNIT_TYPE::METER};
    uint32_t colour = 0xFFFFFF;  ///< red + green x 256 + blue x 65536

    /// The times at offsets 0, step, 2 step, ... capped at the half-width (the last one at it), after the
    /// air wave; an apex above depth zero moves down onto it and is written back.
    SValues ComputeTimes(std::vector<double>& times, double& apexTime, double v, double separation,
                         double step, double halfWidth) const;
    /// The curve as points from its left end to its right end, cut at the plot's bottom, with 1 mm of the
    /// device between points; the apex snaps onto the curve. `velocitySource` replaces the tool's
    /// velocity while the user drags.
    SValues BuildPolyline(std::vector<QPoint>& points, double pixelsPerMm, const SPlot& plot, QPoint& apex,
                          int halfWidthPixels, const double* velocitySource = nullptr) const;
    /// Draws the curve with a handle diamond at each end.
    SShape Draw(QPainter& painter, const SPlot& plot, QPoint apex, int halfWidthPixels,
                const double* velocitySource = nullptr) const;
    /// The velocity whose curve from `apex` passes through `second`, walked in steps of `step` from
    /// `velocity`, which receives it.
    SValues FitVelocity(double& velocity, QPoint apex, QPoint second, const SPlot& plot, double step) const;
};

/// The bounds a released drag is held to, m/ns.
struct SVelocityBounds {
    double minimum = 0.06;
    double maximum = 0.18;
};
/// The bounds from the values read: a negative minimum becomes 0, a maximum above 0.3 becomes 0.3.
SVelocityBounds VelocityBounds(double minimum, double maximum);
/// The bounds of the program's settings file ("ProcessingDialog": "MinimumVelocity", "MaximumVelocity").
SVelocityBounds ReadVelocityBounds(INIAccess& ini);
/// The velocity a released drag stores: held to the maximum first, then to the minimum.
double ReleasedVelocity(double fitted, const SVelocityBounds& bounds);

}  // namespace Orlo::Kordel
