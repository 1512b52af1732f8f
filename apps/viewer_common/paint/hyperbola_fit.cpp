// The hyperbola of a point reflector: its times, its points and drawing on the view, and the velocity
// fit through a second point.

#include "apps/viewer_common/paint/hyperbola_fit.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "apps/viewer_common/paint/colour_ref.h"
#include "utils/gpr/gpr_desati.h"

namespace Orlo {

namespace DeSaTi = Orlo::GPRDeSaTi;

namespace {

constexpr double kC0 = DeSaTi::kLightSpeed_m_per_ns;
/// More curve points than any screen shows: a step far too small for the width gives no more.
constexpr double kMaxCurvePoints = 100000;
/// The fit stops after this many steps whatever the step.
constexpr int kMaxFitSteps = 1000000;

/// A pixel from a real coordinate: rounded half up, kept well inside int (NaN gives 0).
int ToPixel(double v) {
    // Converting NaN or an infinity to int is undefined, so both are settled before the cast
    // below.
    if (!std::isfinite(v)) return std::isnan(v) ? 0 : (v > 0 ? 1000000 : -1000000);
    return static_cast<int>(std::clamp(std::floor(v + 0.5), -1.0e6, 1.0e6));
}

}  // namespace

// Linear interpolation in floating point: with x0 = 0, x1 = 10, left = 0 and right = 200, column
// 50 gives 2.5 m. A view of zero width answers x0 instead of dividing by zero.
double SHyperbolaView::PositionOf(int column) const {
    return right == left ? x0 : x0 + (column - left) * (x1 - x0) / (right - left);
}

double SHyperbolaView::TimeOf(int row) const {
    return bottom == top ? t0 : t0 + (row - top) * (t1 - t0) / (bottom - top);
}

int SHyperbolaView::ColumnOf(double position) const {
    return x1 == x0 ? left : ToPixel(left + (position - x0) * (right - left) / (x1 - x0));
}

int SHyperbolaView::RowOf(double time) const {
    return t1 == t0 ? top : ToPixel(top + (time - t0) * (bottom - top) / (t1 - t0));
}

namespace HyperbolaFit {

std::vector<double> ComputeCurve(double& apexTime, double v, const SHyperbolaAntenna& antenna, double dx,
                                 double halfWidth, SHyperbolaResult* result) {
    const double s = antenna.separation;
    const double a = s / kC0;
    // Times count from the direct air wave, which itself needs s / c to cross the separation
    // (about 1 ns for 0.3 m). Adding `a` gives the full travel time the depth conversion works on,
    // and every time handed back has it taken off again.
    double z = DeSaTi::FlightTime2Depth(apexTime + a, v, s);
    // Written as a negation so that a NaN depth becomes 0 as well; the apex time is then
    // recomputed from the depth, so the two always agree.
    if (!(z > 0)) z = 0;
    apexTime = DeSaTi::Depth2FlightTime(z, v, s) - a;
    if (result) *result = {v, z, apexTime};

    double count = 1;
    // One point for the apex plus one for each started step: a half width of 1 with dx 0.3 gives 4
    // + 1 points, at 0, 0.3, 0.6, 0.9 and 1.0. Without a usable step only the apex remains.
    if (dx > 0 && halfWidth > 0 && std::isfinite(halfWidth / dx)) count = std::ceil(halfWidth / dx) + 1;
    const auto n = static_cast<std::size_t>(std::min(count, kMaxCurvePoints));
    // On a common-midpoint line the k-th time belongs to an offset of k * dx / 2, while
    // BuildCurvePoints still places it at k * dx.
    const double increment = antenna.halfOffset ? dx * 0.5 : dx;
    std::vector<double> times;
    times.reserve(n);
    times.push_back(std::sqrt(s * s + 4 * z * z) / v - a);
    double x = 0;
    for (std::size_t k = 1; k < n; ++k) {
        x += increment;
        const bool last = x > halfWidth;
        if (last) x = halfWidth;
        // The path is the sum of two legs, as the antennas sit s / 2 to either side of the
        // midpoint x. With s = 0, z = 1 m and v = 0.1 m/ns the apex lies at 20 ns and x = 1 m at
        // 28.28 ns.
        times.push_back(
            (std::sqrt((s / 2 - x) * (s / 2 - x) + z * z) + std::sqrt((s / 2 + x) * (s / 2 + x) + z * z)) /
                v -
            a);
        if (last) break;
    }
    return times;
}

SHyperbolaResult BuildCurvePoints(std::vector<QPoint>& points, double pixelsPerMm, const SHyperbolaView& view,
                                  QPoint& apex, int halfWidthPixels, double v,
                                  const SHyperbolaAntenna& antenna) {
    points.clear();
    const double across = view.right - view.left;
    // One step spans a millimetre of screen: at 96 dpi that is 3.78 pixels, or 0.0378 m where 10 m
    // cover 1000 pixels.
    const double dx = across != 0 ? std::fabs(view.x1 - view.x0) * pixelsPerMm / across : 0;
    const double halfWidth = across != 0 ? std::fabs((view.x1 - view.x0) * halfWidthPixels / across) : 0;
    double apexTime = view.TimeOf(apex.y());
    const double xa = view.PositionOf(apex.x());
    SHyperbolaResult result;
    const std::vector<double> times = ComputeCurve(apexTime, v, antenna, dx, halfWidth, &result);

    const std::size_t n = times.size();
    // The apex sits at index n - 1 and each further time fills one point on either side: for n = 3
    // the order is 2, then 3 and 1, then 4 and 0. ComputeCurve returns at least the apex time, so
    // the size never underflows.
    points.resize(2 * n - 1);
    for (std::size_t k = 0; k < n; ++k) {
        const double offset = std::min(static_cast<double>(k) * dx, halfWidth);
        const int row = view.RowOf(times[k]);
        points[n - 1 + k] = QPoint(view.ColumnOf(xa + offset), row);
        if (k > 0)
            points[n - 1 - k] = QPoint(view.ColumnOf(xa - offset), row);
        else
            apex = points[n - 1];
    }
    while (!points.empty() && points.back().y() > view.bottom) points.pop_back();
    // Times grow away from the apex, so points below the image gather at the two ends and trimming
    // from there is enough. If every point is below, the list ends up empty.
    const auto below =
        std::find_if(points.begin(), points.end(), [&](const QPoint& p) { return p.y() <= view.bottom; });
    points.erase(points.begin(), below);
    return result;
}

SHyperbolaDrawing DrawHyperbola(QPainter& painter, const SHyperbolaView& view, QPoint apex,
                                int halfWidthPixels, double v, const SHyperbolaAntenna& antenna,
                                uint32_t colour, bool apexCross) {
    painter.save();
    const double pixelsPerMm = painter.device() ? painter.device()->logicalDpiX() / 25.4 : 96 / 25.4;
    const int m = std::max(1, ToPixel(2 * pixelsPerMm));
    painter.setPen(QPen(ColourFromRef(colour), 2, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);

    SHyperbolaDrawing drawing;
    std::vector<QPoint> points;
    drawing.result = BuildCurvePoints(points, pixelsPerMm, view, apex, halfWidthPixels, v, antenna);
    drawing.ptApex = apex;
    // These bounds stand when no point is left to draw; the end marks then stay default
    // rectangles.
    drawing.rcBounds = QRect(apex, QSize(0, 0));
    if (!points.empty()) {
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
        const auto diamond = [&](const QPoint& p) {
            const QPoint corners[] = {{p.x(), p.y() - m},
                                      {p.x() + m, p.y()},
                                      {p.x(), p.y() + m},
                                      {p.x() - m, p.y()},
                                      {p.x(), p.y() - m}};
            painter.drawPolyline(corners, 5);
            return QRect(QPoint(p.x() - m, p.y() - m), QPoint(p.x() + m, p.y() + m));
        };
        drawing.rcStartMark = diamond(points.front());
        drawing.rcEndMark = diamond(points.back());
        drawing.rcBounds = QRect(QPoint(points.front().x(), apex.y()),
                                 QPoint(points.back().x(), std::max(points.front().y(), points.back().y())));
        if (apexCross) {
            painter.drawLine(apex.x(), apex.y() - 4 * m, apex.x(), apex.y() + 4 * m);
            painter.drawLine(apex.x() - 4 * m, apex.y(), apex.x() + 4 * m, apex.y());
        }
    }
    painter.restore();
    return drawing;
}

SHyperbolaResult FitVelocity(QPoint apex, QPoint second, double step, const SHyperbolaView& view,
                             const SHyperbolaAntenna& antenna, double& velocity) {
    // This is what the caller gets when no step is ever accepted; `velocity` is then untouched.
    SHyperbolaResult result{0.1, 0, 0};
    if (!(step > 0) || !std::isfinite(step)) return result;
    const double s = antenna.separation, a = s / kC0;
    const double ta = view.TimeOf(apex.y()) + a, t2 = view.TimeOf(second.y()) + a;
    double d = std::fabs(view.PositionOf(apex.x()) - view.PositionOf(second.x()));
    if (antenna.halfOffset) d *= 0.5;
    double best = DBL_MAX, w = velocity;
    for (int n = 0; n < kMaxFitSteps; ++n) {
        // Both times are turned into depths as if each were picked right above a reflector. The
        // right velocity makes z2² = za² + d². With s = 0, times of 20 and 28.28 ns, d = 1 m and w
        // = 0.08, the mismatch is 0.64 - 1.28 + 1 = 0.36; at 0.1 it is about 0.
        const double za = std::max(DeSaTi::FlightTime2Depth(ta, w, s), 0.0);
        const double z2 = std::max(DeSaTi::FlightTime2Depth(t2, w, s), 0.0);
        // The depths' difference first: two equal depths leave exactly d squared, not a rounding that
        // would look like a growing mismatch.
        const double e = (za * za - z2 * z2) + d * d;
        // A mismatch that is no number cannot get better.
        if (!(std::fabs(e) <= best)) break;
        // An equal mismatch is accepted too, so the walk gets across velocities where both depths
        // are held at 0 and the mismatch stays at d squared.
        result = {w, za, ta - a};
        best = std::fabs(e);
        velocity = w;
        // A positive mismatch means the depths differ too little, which a higher velocity corrects
        // when the second time is the later one. Steps that overshoot are caught by the comparison
        // above on the next round, which keeps the previous velocity.
        const double next = e > 0 ? w + step : w - step;
        if (next < 0.001 || next > 0.3) break;
        w = next;
    }
    return result;
}

}  // namespace HyperbolaFit

}  // namespace Orlo
