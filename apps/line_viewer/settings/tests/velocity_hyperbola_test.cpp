// The calibration hyperbola: its times against the geometry of separated antennas, its points on the
// view, its drawing as an overlay, and the velocity fit through a point on its arm.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "apps/line_viewer/settings/velocity_hyperbola.h"

namespace {

using Trevan::CVelocityHyperbola;

constexpr double kC0 = 0.299792458;

/// 0 .. 10 m across 1000 pixels, 0 .. 100 ns down 1000 pixels.
CVelocityHyperbola::SViewParam View() {
    CVelocityHyperbola::SViewParam v;
    v.x0 = 0;
    v.x1 = 10;
    v.t0 = 0;
    v.t1 = 100;
    v.right = 1000;
    v.bottom = 1000;
    return v;
}

TEST(VelocityHyperbola, TimesFollowTheSeparatedAntennas) {
    CVelocityHyperbola h;
    h.dAntennaSep = 1;
    // An apex above depth 0 snaps to it: the reflector at the surface arrives 2 x 0.5 / 0.1 - 1 / c0 ns
    // after the air wave.
    double apex = 2;
    Trevan::SHyperbolaResult r;
    std::vector<double> times = h.ComputeCurve(apex, 0.1, 1, 0.5, 1.2, &r);
    EXPECT_NEAR(apex, 10 - 1 / kC0, 1e-9);
    EXPECT_EQ(r.dDepth, 0);
    EXPECT_NEAR(times[0], apex, 1e-9);

    // At 2 m: offsets 0, 0.5, 1 and the half-width 1.2 last.
    apex = 50;
    times = h.ComputeCurve(apex, 0.1, 1, 0.5, 1.2, &r);
    ASSERT_EQ(times.size(), 4u);
    const double z = r.dDepth;
    EXPECT_NEAR(z, std::sqrt(std::pow((50 + 1 / kC0) * 0.1 / 2, 2) - 0.25), 1e-9);
    for (const auto& [k, x] : {std::pair{1, 0.5}, std::pair{2, 1.0}, std::pair{3, 1.2}})
        EXPECT_NEAR(times[static_cast<std::size_t>(k)],
                    (std::hypot(0.5 - x, z) + std::hypot(0.5 + x, z)) / 0.1 - 1 / kC0, 1e-9)
            << x;
    // A CMP line takes half steps: the same count of times reaches half as far.
    h.bHalfOffset = true;
    const std::vector<double> cmp = h.ComputeCurve(apex, 0.1, 1, 0.5, 1.2, &r);
    EXPECT_NEAR(cmp[2], (std::hypot(0.5 - 0.5, z) + std::hypot(0.5 + 0.5, z)) / 0.1 - 1 / kC0, 1e-9);
}

TEST(VelocityHyperbola, PointsRunFromLeftToRightAndStopAtTheBottom) {
    CVelocityHyperbola h;
    const CVelocityHyperbola::SViewParam view = View();
    // A half-width below one step (1 mm is 4 pixels here): the apex and one point each side.
    std::vector<QPoint> points;
    QPoint apex(500, 300);
    h.BuildCurvePoints(points, 4, view, apex, 3);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1], apex);
    EXPECT_EQ(points[0].x(), 497);
    EXPECT_EQ(points[2].x(), 503);
    EXPECT_EQ(points[0].y(), points[2].y());
    EXPECT_GE(points[2].y(), apex.y());

    // A wide curve deep in the image: symmetric, and cut where its arms leave the bottom.
    apex = QPoint(500, 900);
    h.BuildCurvePoints(points, 4, view, apex, 400);
    ASSERT_GT(points.size(), 3u);
    EXPECT_LT(points.size(), 2u * 100 + 1);
    EXPECT_EQ(points.size() % 2, 1u);
    for (const QPoint& p : points) EXPECT_LE(p.y(), 1000);
    EXPECT_EQ(points.front().x() + points.back().x(), 1000);
    EXPECT_EQ(points[points.size() / 2], apex);
    // A view of no width gives the apex alone.
    CVelocityHyperbola::SViewParam flat = view;
    flat.right = flat.left;
    h.BuildCurvePoints(points, 4, flat, apex, 400);
    EXPECT_EQ(points.size(), 1u);
}

TEST(VelocityHyperbola, TheCurveIsDrawnOverTheImageWithItsMarks) {
    CVelocityHyperbola h;
    h.colour = 0x00FF00;
    QImage image(1000, 1000, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    const Trevan::SHyperbolaDrawing d = h.DrawHyperbola(painter, View(), QPoint(500, 300), 200);
    // Drawn again it stays: an overlay, not an exclusive-or.
    h.DrawHyperbola(painter, View(), QPoint(500, 300), 200);
    painter.end();
    EXPECT_EQ(d.ptApex.x(), 500);
    EXPECT_EQ(d.rcBounds.top(), d.ptApex.y());
    EXPECT_EQ(d.rcBounds.left(), 300);
    EXPECT_EQ(d.rcBounds.right(), 700);
    EXPECT_TRUE(d.rcStartMark.contains(300, d.rcBounds.bottom()));
    EXPECT_TRUE(d.rcEndMark.contains(700, d.rcBounds.bottom()));
    const QRgb green = QColor(0, 255, 0).rgb();
    EXPECT_EQ(image.pixel(d.ptApex), green);
    EXPECT_EQ(image.pixel(d.ptApex.x(), d.ptApex.y() - 10), green);  // the apex cross
    EXPECT_EQ(image.pixel(700, d.rcBounds.bottom()), green);
    EXPECT_EQ(image.pixel(500, 600), QColor(Qt::black).rgb());
}

TEST(VelocityHyperbola, TheFitFindsTheCurvesVelocity) {
    CVelocityHyperbola made;
    made.dVelocity = 0.08;
    const CVelocityHyperbola::SViewParam view = View();
    std::vector<QPoint> points;
    QPoint apex(500, 300);
    made.BuildCurvePoints(points, 4, view, apex, 200);
    const QPoint arm = points[points.size() * 7 / 8];

    const CVelocityHyperbola fit;
    double v = 0.1;
    const Trevan::SHyperbolaResult r = fit.FitVelocity(apex, arm, 0.001, view, v);
    EXPECT_NEAR(v, 0.08, 0.002);
    EXPECT_EQ(r.dVelocity, v);
    EXPECT_GT(r.dDepth, 0);

    // A second point on the apex row only ever asks for more velocity, up to the top of the range.
    v = 0.1;
    fit.FitVelocity(apex, QPoint(700, apex.y()), 0.01, view, v);
    EXPECT_NEAR(v, 0.3, 0.01);
    EXPECT_LE(v, 0.3);
    // A step that is no positive number leaves the velocity alone.
    v = 0.1;
    fit.FitVelocity(apex, arm, 0, view, v);
    EXPECT_EQ(v, 0.1);
}

// On a common-midpoint line the curve takes half steps across and the fit halves the offset: a point on
// the arm of a CMP curve gives back its velocity, not that of a curve with the whole offset.
TEST(VelocityHyperbola, TheFitOfACmpLineHalvesTheOffset) {
    for (const double velocity : {0.06, 0.1}) {
        SCOPED_TRACE(velocity);
        CVelocityHyperbola made;
        made.bHalfOffset = true;
        made.dVelocity = velocity;
        const CVelocityHyperbola::SViewParam view = View();
        std::vector<QPoint> points;
        QPoint apex(500, 300);
        made.BuildCurvePoints(points, 4, view, apex, 300);
        ASSERT_GT(points.size(), 8u);
        const QPoint arm = points[points.size() * 7 / 8];
        ASSERT_GT(arm.y(), apex.y() + 20);

        CVelocityHyperbola cmp;
        cmp.bHalfOffset = true;
        double v = 0.08;
        cmp.FitVelocity(apex, arm, 0.0005, view, v);
        EXPECT_NEAR(v, velocity, 0.003);
        // The same point read with the whole offset asks for a faster wave.
        const CVelocityHyperbola plain;
        double whole = 0.08;
        plain.FitVelocity(apex, arm, 0.0005, view, whole);
        EXPECT_GT(whole, velocity + 0.01);
    }
}

}  // namespace
