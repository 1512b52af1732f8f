// The cross-section's calibration hyperbola: its offsets, the fit on a generated curve with the shown
// line's antenna separation, and the velocity a released drag stores.

#include "apps/slice_viewer/views/hyperbola_tool.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "apps/slice_viewer/views/cross_section.h"

namespace Orlo::Kordel {
namespace {

/// 0 .. 10 m across 1000 pixels, 0 .. 100 ns down 1000 pixels, antennas `separation` m apart.
CHyperbolaTool::SPlot Plot(double separation) {
    CHyperbolaTool::SPlot p;
    p.view.x1 = 10;
    p.view.t1 = 100;
    p.view.right = 1000;
    p.view.bottom = 1000;
    p.separation = separation;
    return p;
}

TEST(HyperbolaTool, TimesReachTheHalfWidthExactly) {
    const CHyperbolaTool tool;
    struct Case {
        double halfWidth;
        std::vector<double> offsets;
    };
    for (const Case& c : {Case{10, {0, 3, 6, 9, 10}}, Case{9, {0, 3, 6, 9}}}) {
        SCOPED_TRACE(c.halfWidth);
        std::vector<double> times;
        double apex = 50;
        const CHyperbolaTool::SValues v = tool.ComputeTimes(times, apex, 0.1, 0.25, 3, c.halfWidth);
        ASSERT_EQ(times.size(), c.offsets.size());
        const double z = v.apexDepth, s = 0.25;
        for (size_t i = 0; i < times.size(); ++i) {
            const double x = c.offsets[i];
            // The shared core counts from the air wave with the speed of light in full; the axis's
            // rounded speed differs far below a pixel.
            EXPECT_NEAR(times[i],
                        (std::hypot(s / 2 - x, z) + std::hypot(s / 2 + x, z)) / 0.1 - s / kAirWaveSpeed,
                        1e-6);
        }
    }
    // An apex above depth zero moves down onto it.
    std::vector<double> times;
    double apex = -5;
    const CHyperbolaTool::SValues v = tool.ComputeTimes(times, apex, 0.1, 0.25, 3, 10);
    EXPECT_EQ(v.apexDepth, 0);
    EXPECT_NEAR(apex, DepthToTime(0, 0.1, 0.25) - 0.25 / kAirWaveSpeed, 1e-6);
}

TEST(HyperbolaTool, FitsTheVelocityWithTheShownLinesSeparation) {
    // A hyperbola of 0.1 m/ns made with antennas 0.25 m apart.
    CHyperbolaTool made;
    made.velocity = 0.1;
    const CHyperbolaTool::SPlot plot = Plot(0.25);
    std::vector<QPoint> points;
    QPoint apex(500, 200);
    made.BuildPolyline(points, 4, plot, apex, 300);
    ASSERT_GT(points.size(), 10u);
    const QPoint arm = points.back();

    const CHyperbolaTool fit;
    double v = 0.08;
    const CHyperbolaTool::SValues r = fit.FitVelocity(v, apex, arm, plot, 0.0005);
    EXPECT_NEAR(v, 0.1, 0.0005);
    EXPECT_EQ(r.velocity, v);
    EXPECT_EQ(r.apexPosition, 0);
    EXPECT_GT(r.apexDepth, 0);

    // A fixed 0.075 m separation would report another velocity for these antennas.
    double biased = 0.08;
    fit.FitVelocity(biased, apex, arm, Plot(0.075), 0.0005);
    EXPECT_GT(std::fabs(biased - 0.1), 0.001);
}

TEST(HyperbolaTool, DrawsTheCurveWithHandlesAndReportsItsApex) {
    CHyperbolaTool tool;
    tool.colour = 0x00FF00;
    QImage image(1000, 1000, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    const CHyperbolaTool::SShape shape = tool.Draw(painter, Plot(0.25), QPoint(500, 300), 200);
    painter.end();
    EXPECT_EQ(shape.extent.left(), 300);
    EXPECT_EQ(shape.extent.right(), 700);
    EXPECT_EQ(shape.extent.top(), shape.apex.y());
    EXPECT_TRUE(shape.startHandle.contains(300, shape.extent.bottom()));
    EXPECT_TRUE(shape.endHandle.contains(700, shape.extent.bottom()));
    EXPECT_DOUBLE_EQ(shape.values.apexPosition, 5.0);
    EXPECT_EQ(image.pixel(shape.apex), QColor(0, 255, 0).rgb());
    // No cross at the apex in this viewer.
    EXPECT_EQ(image.pixel(shape.apex.x(), shape.apex.y() - 20), QColor(Qt::black).rgb());

    // A curve wholly below the plot draws nothing and gives back the apex alone.
    QImage other(1000, 1000, QImage::Format_RGB32);
    other.fill(Qt::black);
    QPainter p2(&other);
    CHyperbolaTool::SPlot low = Plot(0.25);
    low.view.bottom = 100;
    const CHyperbolaTool::SShape hidden = tool.Draw(p2, low, QPoint(500, 300), 200);
    p2.end();
    EXPECT_EQ(hidden.extent, QRect(hidden.apex, QSize(0, 0)));
    EXPECT_TRUE(hidden.startHandle.isNull());
}

TEST(HyperbolaTool, AReleasedDragKeepsToTheBounds) {
    const SVelocityBounds bounds;
    EXPECT_DOUBLE_EQ(ReleasedVelocity(0.25, bounds), 0.18);
    EXPECT_DOUBLE_EQ(ReleasedVelocity(0.05, bounds), 0.06);
    EXPECT_DOUBLE_EQ(ReleasedVelocity(0.1, bounds), 0.1);
    const SVelocityBounds read = VelocityBounds(-0.2, 0.5);
    EXPECT_DOUBLE_EQ(read.minimum, 0);
    EXPECT_DOUBLE_EQ(read.maximum, 0.3);
}

}  // namespace
}  // namespace Orlo::Kordel
