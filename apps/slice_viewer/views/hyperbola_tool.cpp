// The calibration hyperbola of the cross-section views over the shared hyperbola core.

#include "apps/slice_viewer/views/hyperbola_tool.h"

#include <QPainter>
#include <algorithm>

#include "apps/viewer_common/paint/ini_access.h"

namespace Orlo::Kordel {

namespace {

// The core's result gives three of the values; the position along the line comes from the caller,
// who passes 0 where none is worked out.
CHyperbolaTool::SValues ValuesOf(const SHyperbolaResult& r, double position) {
    return {r.dVelocity, r.dDepth, r.dApexTime, position};
}

}  // namespace

CHyperbolaTool::SValues CHyperbolaTool::ComputeTimes(std::vector<double>& times, double& apexTime, double v,
                                                     double separation, double step, double halfWidth) const {
    SHyperbolaResult r;
    times = HyperbolaFit::ComputeCurve(apexTime, v, {separation, false}, step, halfWidth, &r);
    return ValuesOf(r, 0);
}

CHyperbolaTool::SValues CHyperbolaTool::BuildPolyline(std::vector<QPoint>& points, double pixelsPerMm,
                                                      const SPlot& plot, QPoint& apex, int halfWidthPixels,
                                                      const double* velocitySource) const {
    // Taken before the core call, which receives the apex by reference and may move it, so the
    // position belongs to the pixel column handed in.
    const double position = plot.view.PositionOf(apex.x());
    const SHyperbolaResult r =
        HyperbolaFit::BuildCurvePoints(points, pixelsPerMm, plot.view, apex, halfWidthPixels,
                                       velocitySource ? *velocitySource : velocity, {plot.separation, false});
    return ValuesOf(r, position);
}

// The apex comes in by value, so the caller's point stays put; the snapped one is returned in the
// shape.
CHyperbolaTool::SShape CHyperbolaTool::Draw(QPainter& painter, const SPlot& plot, QPoint apex,
                                            int halfWidthPixels, const double* velocitySource) const {
    const double position = plot.view.PositionOf(apex.x());
    const SHyperbolaDrawing d = HyperbolaFit::DrawHyperbola(painter, plot.view, apex, halfWidthPixels,
                                                            velocitySource ? *velocitySource : velocity,
                                                            {plot.separation, false}, colour, false);
    return {d.ptApex, ValuesOf(d.result, position), d.rcBounds, d.rcStartMark, d.rcEndMark};
}

// Both the start of the search and its result live in v. The tool's own velocity is left alone, so
// a caller that wants to keep the fit has to store it.
CHyperbolaTool::SValues CHyperbolaTool::FitVelocity(double& v, QPoint apex, QPoint second, const SPlot& plot,
                                                    double step) const {
    return ValuesOf(HyperbolaFit::FitVelocity(apex, second, step, plot.view, {plot.separation, false}, v), 0);
}

// Each limit is held on one side only: -0.02 and 0.5 become 0 and 0.3. The two are not compared
// with each other, so a minimum above the maximum is passed on as it is.
SVelocityBounds VelocityBounds(double minimum, double maximum) {
    return {std::max(minimum, 0.0), std::min(maximum, 0.3)};
}

SVelocityBounds ReadVelocityBounds(INIAccess& ini) {
    const SVelocityBounds defaults;
    return VelocityBounds(ini.ReadIni("ProcessingDialog", "MinimumVelocity", defaults.minimum),
                          ini.ReadIni("ProcessingDialog", "MaximumVelocity", defaults.maximum));
}

double ReleasedVelocity(double fitted, const SVelocityBounds& bounds) {
    // With bounds 0.06 and 0.18, a fit of 0.25 gives 0.18 and one of 0.03 gives 0.06. The order
    // matters for crossed bounds: with minimum 0.2 and maximum 0.1 every fit gives 0.2, where
    // std::clamp would be undefined.
    return std::max(std::min(fitted, bounds.maximum), bounds.minimum);
}

}  // namespace Orlo::Kordel
