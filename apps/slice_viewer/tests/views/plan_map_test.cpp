// The plan view's mapping of a world rectangle onto a device rectangle (scale, pinned point, north up,
// the world it shows) and its scales' shared tick step.

#include "apps/slice_viewer/views/plan_map.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "apps/slice_viewer/views/plan_view_scales.h"
#include "apps/viewer_common/paint/prg_font.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel {
namespace {

/// Where a world point lands on the device for the mapping made with `scale`.
QPointF DevicePoint(const QTransform& mapping, double scale, double x, double y) {
    return mapping.map(QPointF(std::floor(scale * x + 0.5), std::floor(scale * y + 0.5)));
}

TEST(PlanMapTest, TheRectangleFitsWithOneScalePinnedAtItsPosition) {
    struct Case {
        const char* name;
        SRectMeasure world;
        EScreenPosition position;
        double scale;
        QPointF topLeftLandsAt;      // world (left, top)
        QPointF bottomRightLandsAt;  // world (right, bottom)
    };
    const Case cases[] = {
        // The height sets the scale: 200 px wide, the right half of the device left empty.
        {"square in a wide rectangle", {0, 10, 10, 0}, POS_TOP_LEFT, 20.0, {0, 0}, {199, 199}},
        // The width sets it: the full width, 40 px of height at the top.
        {"wide in a wide rectangle", {0, 10, 100, 0}, POS_TOP_LEFT, 4.0, {0, 0}, {399, 40}},
        // The right edge of the picture on the device's right edge, one past its last pixel.
        {"pinned top right", {0, 10, 10, 0}, POS_TOP_RIGHT, 20.0, {201, 0}, {400, 199}},
        {"centred", {0, 10, 10, 0}, POS_CENTRE, 20.0, {100, 0}, {299, 199}},
        {"any other position centres", {0, 10, 10, 0}, EScreenPosition(3), 20.0, {100, 0}, {299, 199}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPlanMap map;
        SRectMeasure world = c.world;
        map.SetRequestedDimensions(world, nullptr, c.position);
        QTransform mapping;
        RECT rect{0, 0, 400, 200};
        const SMeasure scale = map.DCSetup(mapping, rect);
        EXPECT_DOUBLE_EQ(scale.value, c.scale);
        EXPECT_EQ(scale.units, UNIT_TYPE::METER);
        const QPointF topLeft = DevicePoint(mapping, scale.value, c.world.left, c.world.top);
        const QPointF bottomRight = DevicePoint(mapping, scale.value, c.world.right, c.world.bottom);
        EXPECT_NEAR(topLeft.x(), c.topLeftLandsAt.x(), 1.0);
        EXPECT_NEAR(topLeft.y(), c.topLeftLandsAt.y(), 1.0);
        EXPECT_NEAR(bottomRight.x(), c.bottomRightLandsAt.x(), 1.0);
        EXPECT_NEAR(bottomRight.y(), c.bottomRightLandsAt.y(), 1.0);
        // North up: a larger y is drawn higher.
        const double midX = (c.world.left + c.world.right) / 2;
        EXPECT_LT(DevicePoint(mapping, scale.value, midX, 8).y(),
                  DevicePoint(mapping, scale.value, midX, 2).y());
        // The device rectangle comes back in logical units: the world it shows contains the request.
        const SRectMeasure shown = CPlanMap::LogicalToWorld(rect, scale);
        EXPECT_GT(shown.top, shown.bottom);
        EXPECT_LE(shown.left, c.world.left + 0.1);
        EXPECT_GE(shown.right, c.world.right - 0.1);
        EXPECT_GE(shown.top, c.world.top - 0.1);
        EXPECT_LE(shown.bottom, c.world.bottom + 0.1);
    }
}

TEST(PlanMapTest, EmptyDevicesAndPointRectanglesKeepTheMappingFinite) {
    CPlanMap map;
    QTransform mapping(2, 0, 0, 2, 5, 5);
    RECT empty{10, 10, 10, 40};
    const SMeasure none = map.DCSetup(mapping, empty);
    EXPECT_DOUBLE_EQ(none.value, -1.0);
    EXPECT_EQ(mapping, QTransform(2, 0, 0, 2, 5, 5)) << "left as it was";
    EXPECT_EQ(empty, (RECT{10, 10, 10, 40}));

    SRectMeasure point(3, 4, 3, 4, UNIT_TYPE::METER);
    map.SetRequestedDimensions(point, nullptr, POS_TOP_LEFT);
    RECT rect{0, 0, 100, 100};
    const SMeasure scale = map.DCSetup(mapping, rect);
    EXPECT_TRUE(std::isfinite(scale.value));
    EXPECT_GT(scale.value, 0.0);
    // One zero extent: the other axis sets the scale.
    SRectMeasure line(0, 5, 10, 5, UNIT_TYPE::METER);
    map.SetRequestedDimensions(line, nullptr, POS_TOP_LEFT);
    rect = RECT{0, 0, 100, 100};
    EXPECT_DOUBLE_EQ(map.DCSetup(mapping, rect).value, 10.0);
    // A requested unit converts the caller's rectangle in place.
    SRectMeasure feet(0, 10, 10, 0, UNIT_TYPE::FOOT);
    const Enum<UNIT_TYPE> metres = UNIT_TYPE::METER;
    map.SetRequestedDimensions(feet, &metres, POS_TOP_LEFT);
    EXPECT_EQ(feet.units, UNIT_TYPE::METER);
    EXPECT_NEAR(map.GetRequestedDimensions().right, 3.048, 1e-9);
}

class PlanScalesTest : public Orlo::Testing::ApplicationTest {};

TEST_F(PlanScalesTest, BothAxesTakeTheLargerTickStep) {
    CPrgFont font;
    const QString text = QStringLiteral("VGrid\n\nSlice: \t0.000-0.050 m\n");
    QImage image(400, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    for (const SRectMeasure& world : {SRectMeasure(0, 10, 100, 0), SRectMeasure(0, 100, 10, 0)}) {
        CPlanViewScales scales;
        EXPECT_EQ(scales.Draw(painter), -1) << "nothing before Init";
        EXPECT_TRUE(IsEmptyRect(scales.GetPlotRect(painter, SFrameRect{0, 0, 400, 200}, world)));
        scales.Init(&font, &text);
        ASSERT_TRUE(scales.IsInitialised());
        CPlanViewScales::SLayout layout;
        layout.showScale = true;
        layout.showLegend = true;
        layout.draw = SFrameRect{0, 0, 400, 200};
        layout.world = world;
        scales.SetLayout(layout, painter);
        const SFrameRect plot = scales.GetPlotRect(painter, layout.draw, world);
        ASSERT_FALSE(IsEmptyRect(plot));
        EXPECT_GT(plot.top, 0) << "room for the scale along the top";
        EXPECT_GT(plot.left, 0) << "room for the scale along the left";
        EXPECT_LT(plot.right, 400) << "room for the legend at the right";
        layout.plot = plot;
        scales.SetLayout(layout, painter);
        EXPECT_GT(scales.Horizontal().Layout().dStep, 0.0);
        EXPECT_EQ(scales.Horizontal().Layout().dStep, scales.Vertical().Layout().dStep);
        EXPECT_EQ(scales.Horizontal().Layout().nPrecision, scales.Vertical().Layout().nPrecision);
        EXPECT_EQ(scales.Draw(painter), 0);
        // Without scale and legend the plot area is the whole draw area.
        layout.showScale = layout.showLegend = false;
        scales.SetLayout(layout, painter);
        const SFrameRect whole = scales.GetPlotRect(painter, layout.draw, world);
        EXPECT_EQ(whole, layout.draw);
    }
}

}  // namespace
}  // namespace Orlo::Kordel
