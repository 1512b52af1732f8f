/*
 * Checks how a decoration takes its strip from a frame and how a scale picks its step, places its
 * ticks and labels, and converts between values and points. FitInFrame narrows an inner rectangle
 * in place and reports the outcome as a code. The scale tests build a scale, set its layout and
 * then call AutoScale, Draw or ValueToPoint, reading the outcome from the layout, the grid points
 * or the ink on a white image. The last test does the same for a depth scale, whose ticks lie
 * along a time edge.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <vector>

#include "apps/viewer_common/decorations/frame_decoration.h"
#include "apps/viewer_common/decorations/scale.h"
#include "apps/viewer_common/decorations/tests/decoration_test_support.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/nice_number.h"

namespace {

using namespace Orlo;
using Orlo::Testing::InkIn;
using Orlo::Testing::TestFont;
using Orlo::Testing::WhiteImage;

// Result codes as the table shows them: 0 when nothing changed, 1 when the inner rectangle
// changed, -1 when it was left empty, and 2 when the decoration is too long for the free space
// along its edge.
TEST(FrameDecoration, FitInFrameMovesTheEdgesFacingThePosition) {
    const SFrameRect outer{0, 0, 400, 300};
    const CDeviceUnits units{QPainter()};
    struct SCase {
        const char* what;
        int32_t position;
        QSize size;
        SFrameRect inner;
        int result;
        SFrameRect after;
    };
    // Worked from the outer 400 by 300: top right moves the top to 20 and the right to 400 - 30 =
    // 370, and bottom gives 300 - 20 = 280. A height of 320 pushes the top past the bottom at 300,
    // hence -1. A left edge already at 50 has room for a decoration 30 wide, so it stays.
    const SCase cases[] = {
        {"centre moves nothing", POS_CENTRE, {50, 50}, {10, 10, 390, 290}, 0, {10, 10, 390, 290}},
        {"centre normalises a reversed rectangle",
         POS_CENTRE,
         {50, 50},
         {390, 10, 10, 290},
         1,
         {10, 10, 390, 290}},
        {"top taller than the free height empties it",
         POS_TOP,
         {50, 320},
         {0, 0, 400, 300},
         -1,
         {0, 320, 400, 300}},
        {"left, taller than free but narrow: does not fit",
         POS_LEFT,
         {40, 500},
         {0, 0, 400, 300},
         2,
         {40, 0, 400, 300}},
        {"top right corner moves two edges", POS_TOP_RIGHT, {30, 20}, {0, 0, 400, 300}, 1, {0, 20, 370, 300}},
        {"bottom", POS_BOTTOM, {30, 20}, {0, 0, 400, 300}, 1, {0, 0, 400, 280}},
        {"an edge already inside stays", POS_LEFT, {30, 20}, {50, 0, 400, 300}, 0, {50, 0, 400, 300}},
    };
    for (const SCase& c : cases) {
        SFrameRect inner = c.inner;
        EXPECT_EQ(CFrameDecoration::FitInFrame(c.position, c.size, inner, outer, units, false), c.result)
            << c.what;
        EXPECT_TRUE(inner == c.after)
            << c.what << ": " << inner.left << "," << inner.top << "," << inner.right << "," << inner.bottom;
    }
}

TEST(FrameDecoration, RepeatedLayoutsWithResetDoNotAccumulate) {
    const SFrameRect outer{0, 0, 400, 300};
    const CDeviceUnits units{QPainter()};
    SFrameRect inner = outer;
    EXPECT_EQ(CFrameDecoration::FitInFrame(POS_LEFT, {40, 10}, inner, outer, units, true), 1);
    const SFrameRect first = inner;
    // Reset measures again from the outer edge, 0 + 40, so the second layout lands on the same 40
    // and not on 80, and reports no change.
    EXPECT_EQ(CFrameDecoration::FitInFrame(POS_LEFT, {40, 10}, inner, outer, units, true), 0);
    EXPECT_TRUE(inner == first);
    // A narrower decoration with reset gives the edge back; without reset an edge only moves inward.
    EXPECT_EQ(CFrameDecoration::FitInFrame(POS_LEFT, {25, 10}, inner, outer, units, false), 0);
    EXPECT_EQ(inner.left, 40);
    EXPECT_EQ(CFrameDecoration::FitInFrame(POS_LEFT, {25, 10}, inner, outer, units, true), 1);
    EXPECT_EQ(inner.left, 25);
}

// The layout is done in device units: under a painter scaled by 2, a 40-unit strip is still 40 units.
TEST(FrameDecoration, FitInFrameHoldsUnderAScaledPainter) {
    QImage image = WhiteImage(800, 600);
    QPainter painter(&image);
    painter.scale(2, 2);
    const SFrameRect outer{0, 0, 400, 300};
    SFrameRect inner = outer;
    // 400 - 40 gives 360. If the scale of 2 were applied to the strip but not to the frame, the
    // edge would land at 380 or 320.
    EXPECT_EQ(CFrameDecoration::FitInFrame(POS_RIGHT, {40, 10}, inner, outer, CDeviceUnits(painter), true),
              1);
    EXPECT_EQ(inner.right, 360);
}

TEST(FrameDecoration, TextEstimateFollowsTheAlignment) {
    const SFrameRect margin{1, 2, 3, 4};
    struct SCase {
        int32_t align;
        QSize extent;
        const SFrameRect* margin;
        SFrameRect expected;
    };
    // Centred, 7 / 2 truncates to 3, so the text runs from 97 to 104; on the baseline, 7 of the 10
    // units lie above the anchor and 3 below. A margin moves each side outward by its own amount:
    // 1 left, 2 up, 3 right, 4 down.
    const SCase cases[] = {
        {TA_CENTER | TA_BASELINE, {7, 10}, nullptr, {97, 43, 104, 53}},
        {TA_LEFT | TA_TOP, {7, 10}, nullptr, {100, 50, 107, 60}},
        {TA_RIGHT | TA_BOTTOM, {7, 10}, nullptr, {93, 40, 100, 50}},
        {TA_LEFT | TA_TOP, {0, 0}, nullptr, {100, 50, 100, 50}},
        {TA_LEFT | TA_TOP, {0, 0}, &margin, {99, 48, 103, 54}},
    };
    for (const SCase& c : cases) {
        const SFrameRect r =
            CFrameDecoration::GetTextPosEstimate(c.align, QPoint(100, 50), c.extent, c.margin);
        EXPECT_TRUE(r == c.expected) << c.align << ": " << r.left << "," << r.top << "," << r.right << ","
                                     << r.bottom;
    }
}

class Scale : public Orlo::Testing::ApplicationTest {};

/// A scale at `position` with the test font, the range and step given, on the data rectangle.
CScale MakeScale(const CPrgFont& font, int32_t position, SFrameRect rc, double from, double to, double step) {
    CScale scale;
    CScale::SScaleDef def;
    def.position = position;
    scale.Init(def, &font);
    scale.Layout() = {rc, from, to, step, 0, nullptr};
    return scale;
}

TEST_F(Scale, AutomaticStepIsOneLabelRoundedUp) {
    const CPrgFont font = TestFont();
    QImage image = WhiteImage(400, 300);
    QPainter painter(&image);
    CScale scale = MakeScale(font, POS_TOP, {0, 0, 200, 100}, 0, 100, 0);
    CScale::SDrawParam layout = scale.Layout();
    scale.AutoScale(layout, painter, nullptr, false);
    // Measured with the layout that AutoScale has just filled in, since the label text depends on
    // its step and decimals.
    const int labelWidth = scale.GetMaxTxtSize(painter, layout).width();
    EXPECT_DOUBLE_EQ(layout.dStep, CScale::AutoStep(100, labelWidth, 200));
    // 0..100 over 200 units with labels 40 units long: one label spans 20, which is already nice.
    const struct {
        double range;
        int label, length;
        double step;
    } cases[] = {{100, 40, 200, 20}, {100, 30, 200, 20}, {1, 40, 200, 0.2}, {100, 40, 0, 0}, {0, 40, 200, 0}};
    // The raw step is range * label / length: 100 * 30 / 200 = 15 is rounded up to 20, while 1 *
    // 40 / 200 = 0.2 stays. A zero length or range gives step 0, for which Draw makes no ticks.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CScale::AutoStep(c.range, c.label, c.length), c.step) << c.range << " " << c.label;
    // A kept step stays, and the labels get the decimals it needs.
    layout.dStep = 0.25;
    scale.AutoScale(layout, painter, nullptr, true);
    EXPECT_DOUBLE_EQ(layout.dStep, 0.25);
    EXPECT_EQ(layout.nPrecision, 2);
}

TEST_F(Scale, AutoScaleWithAFrameTakesItsStrip) {
    const CPrgFont font = TestFont();
    QImage image = WhiteImage(400, 300);
    QPainter painter(&image);
    CScale scale = MakeScale(font, POS_LEFT, {0, 0, 400, 300}, 0, 50, 0);
    CScale::SDrawParam layout = scale.Layout();
    const SFrameRect frame{0, 0, 400, 300};
    scale.AutoScale(layout, painter, &frame, false);
    // The frame starts at x = 0, so the new left edge equals the width of the strip taken.
    EXPECT_EQ(layout.rc.left, scale.GetSize(painter).width());
    EXPECT_GT(layout.rc.left, 0);
    EXPECT_EQ(layout.rc.right, 400);
}

TEST_F(Scale, DrawsTicksOnlyForAPositiveStep) {
    const CPrgFont font = TestFont();
    // Neither step can advance through a range, so Draw must return 1 without painting. Each pass
    // gets its own image, which ties any ink to one step.
    for (const double step : {0.0, -5.0}) {
        QImage image = WhiteImage(300, 200);
        QPainter painter(&image);
        CScale scale = MakeScale(font, POS_TOP, {20, 60, 280, 180}, 0, 0, step);
        EXPECT_EQ(scale.Draw(painter, nullptr, -1), 1) << step;
        painter.end();
        EXPECT_EQ(InkIn(image, {0, 0, 300, 200}), 0) << step;
    }
}

TEST_F(Scale, OneTickPastARangeWithoutMultiples) {
    const CPrgFont font = TestFont();
    QImage image = WhiteImage(300, 200);
    QPainter painter(&image);
    CScale scale = MakeScale(font, POS_TOP, {20, 60, 260, 180}, 0.2, 0.8, 1);
    std::vector<QPoint> grid;
    scale.Draw(painter, &grid, 1);
    // Each tick adds two points: its place on the scale and the one across the data rectangle.
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_EQ(grid[0], scale.ValueToPoint(1, scale.Layout()));
    // No multiple of 1 lies in 0.2 to 0.8, so the next one, 1, is used: (1 - 0.2) / 0.6 = 8/6 of
    // 240 is 320, which gives x = 340, beyond the edge at 260.
    EXPECT_EQ(grid[0].x(), 20 + 240 * 8 / 6);  // past the right edge
    EXPECT_EQ(grid[1], QPoint(grid[0].x(), 180));
}

TEST_F(Scale, CrowdedLabelsAreSkippedAndReported) {
    const CPrgFont font = TestFont();
    QImage image = WhiteImage(300, 200);
    QPainter painter(&image);
    CScale crowded = MakeScale(font, POS_TOP, {20, 60, 280, 180}, 0, 1000, 10);
    std::vector<QPoint> grid;
    // Steps of 10 over 260 units put the labels 2.6 units apart, so they collide. With -1 as third
    // argument Draw still returns 0; the plain call below reports the crowding as -1.
    EXPECT_EQ(crowded.Draw(painter, &grid, -1), 0);
    EXPECT_EQ(crowded.Draw(painter), -1);
    // 0, 10, ... 1000 makes 101 ticks of two points each; the second Draw was given no grid and
    // adds none.
    EXPECT_EQ(grid.size(), 2u * 101);  // every labelled tick is still drawn
    CScale roomy = MakeScale(font, POS_TOP, {20, 60, 280, 180}, 0, 1000, 500);
    EXPECT_EQ(roomy.Draw(painter), 0);
}

TEST_F(Scale, TicksPointAwayFromTheDataAndLabelsSitOutside) {
    const CPrgFont font = TestFont();
    QImage image = WhiteImage(300, 300);
    QPainter painter(&image);
    CScale scale = MakeScale(font, POS_LEFT, {100, 20, 280, 280}, 0, 10, 5);
    scale.Draw(painter, nullptr, -1);
    painter.end();
    // Column 100 is the edge of the data rectangle, where the scale itself lies, and belongs to
    // neither region.
    EXPECT_GT(InkIn(image, {0, 0, 100, 300}), 0);
    EXPECT_EQ(InkIn(image, {101, 0, 300, 300}), 0);
}

TEST_F(Scale, MinorTicksFallBetweenLabelledOnes) {
    const CPrgFont font = TestFont();
    QImage image = WhiteImage(400, 200);
    QPainter painter(&image);
    CScale scale = MakeScale(font, POS_BOTTOM, {0, 20, 400, 100}, 0, 100, 50);
    scale.Draw(painter, nullptr, 1);
    painter.end();
    // Length of a major tick, one and a half plus signs in integer arithmetic: a plus 7 wide gives
    // 21 / 2 = 10.
    const int major = 3 * QFontMetrics(font.Font(), &image).horizontalAdvance('+') / 2;
    // The major ticks at 0, 200 and 400 ... and minor ones halfway between at least.
    EXPECT_GT(InkIn(image, {99, 101, 102, 103}), 0);
    // ... shorter than the major ones.
    EXPECT_EQ(InkIn(image, {95, 100 + major - 1, 105, 100 + major + 1}), 0);
    // The last pixel row of the major tick at x = 200, which the minor tick at x = 100 does not
    // reach.
    EXPECT_GT(InkIn(image, {199, 100 + major - 1, 202, 100 + major}), 0);
}

TEST_F(Scale, WithoutUnitTextNeitherUnitNorTitleIsDrawn) {
    const CPrgFont font = TestFont();
    // The title and bShowUnit are set in both passes, so the unit text alone makes the difference.
    for (const bool withUnit : {false, true}) {
        QImage image = WhiteImage(300, 300);
        QPainter painter(&image);
        CScale scale;
        CScale::SScaleDef def;
        def.position = POS_LEFT;
        def.szTitle = QStringLiteral("Depth");
        def.szUnit = withUnit ? QStringLiteral("m") : QString();
        def.bShowUnit = true;
        scale.Init(def, &font);
        scale.Layout() = {{150, 20, 280, 280}, 0, 10, 0, 0, nullptr};
        scale.Draw(painter, nullptr, 1);
        painter.end();
        // No ticks (step 0): ink is only the title (left of the labels) and the unit (top-left corner).
        EXPECT_EQ(InkIn(image, {0, 0, 150, 300}) > 0, withUnit) << withUnit;
    }
}

TEST_F(Scale, LongTitlesAndUnitsAreCut) {
    const CPrgFont font = TestFont();
    CScale scale;
    CScale::SScaleDef def;
    def.szTitle = QString(50, 'T');
    def.szUnit = QStringLiteral("metresXX");
    scale.Init(def, &font);
    EXPECT_EQ(scale.Def().szTitle.size(), kMaxScaleTitleChars);
    // Init keeps seven characters of the unit, dropping the last of eight.
    EXPECT_EQ(scale.Def().szUnit, QStringLiteral("metresX"));
}

TEST_F(Scale, DepthTicksAreUnevenlySpacedAlongATimeEdge) {
    CDepthScale scale;
    CScale::SScaleDef def;
    def.position = POS_LEFT;
    def.dMinLimit = 0;
    scale.Init(def, nullptr);
    scale.SetGeometry(SMeasure(0.1, Enum<UNIT_TYPE>(65544)), SMeasure(1.0, UNIT_TYPE::METER));
    const CScale::SDrawParam layout{{0, 0, 100, 1000}, 0, 100, 1, 0, nullptr};
    const int y0 = scale.ValueToPoint(0, layout).y(), y1 = scale.ValueToPoint(1, layout).y(),
              y2 = scale.ValueToPoint(2, layout).y();
    // Depth 0 lies where the ground wave arrives after the air wave: 1 m at 0.1 m/ns less 1 m at c.
    EXPECT_EQ(y0, static_cast<int>(std::floor(10 * (1 / 0.1 - 1 / 0.299792458) + 0.5)));
    EXPECT_GT(y1 - y0, 0);
    EXPECT_GT(y2 - y1, 0);
    // A linear link between time and depth would space the ticks evenly, apart from rounding.
    EXPECT_NE(y2 - y1, y1 - y0);
    // Times before the direct wave have no depth: the range starts at 0.
    const auto [low, high] = scale.GetLimitedRange({{0, 0, 100, 1000}, -10, 100, 1, 0, nullptr});
    EXPECT_EQ(low, 0);
    double depth = 0;
    ASSERT_TRUE(scale.TimeToDepth(100, depth));
    // The upper limit is the depth reached at time 100, the end of the range, while the start at
    // -10 has no depth and is replaced by 0.
    EXPECT_DOUBLE_EQ(high, depth);
    double time = 0;
    ASSERT_TRUE(scale.DepthToTime(depth, time));
    EXPECT_NEAR(time, 100, 1e-9);
}

}  // namespace
