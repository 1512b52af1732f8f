/*
 * Tests how CGraphAxis divides a window between position, time, depth and elevation scales, a
 * legend, a PCD bar and the data. The fixture holds one set of parameters; a test changes a few,
 * hands them over with SetParams and then checks the resulting rectangles and scale layouts. Where
 * the drawing itself matters, it calls Draw and counts the non-white pixels in a region where ink
 * must or must not be. Parameters changed in p_ take effect only with the next SetParams, so tests
 * with several stages call it repeatedly.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <array>
#include <fstream>
#include <vector>

#include "apps/viewer_common/decorations/graph_axis.h"
#include "apps/viewer_common/decorations/tests/decoration_test_support.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/ui/modal_script.h"

namespace {

using namespace Orlo;
using Orlo::Testing::InkIn;
using Orlo::Testing::TestFont;
using Orlo::Testing::WhiteImage;

// The same unit value that ConvertTimeDepth converts velocities to.
const Enum<UNIT_TYPE> kMetresPerNs(65544);

/// A line whose trace headers carry PCD readings; its path without extension.
std::string WritePcdLine(const Orlo::Testing::ScratchDir& dir) {
    constexpr uint32_t samples = 16, traces = 20;
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = traces;
    o.samples = samples;
    // Names field 25 of the trace header as the one with the readings; the offset written to below
    // has to agree with it.
    o.keyedLines = {"TRACEHEADERDEF_25=PCD field"};
    const auto line = Orlo::Testing::WriteSyntheticLine(dir / "line", o);
    std::fstream dt1(line.dt1, std::ios::in | std::ios::out | std::ios::binary);
    const std::array<uint8_t, 4> bytes{0, 0, 0, 200};
    for (uint32_t t = 0; t < traces; ++t) {
        // A trace is a 128-byte header followed by 2 bytes per sample, 160 bytes here. Field 25
        // starts after 24 fields of 4 bytes, so trace 3 is written at 480 + 96 = 576. The stream
        // closes on return, which puts the bytes in the file before a test reads it.
        dt1.seekp(std::streamoff(t * (128 + 2 * samples) + 4 * 24));
        dt1.write(reinterpret_cast<const char*>(bytes.data()), 4);
    }
    return (dir / "line").string();
}

// Holds an 800 x 600 white picture with an open painter and an axis set up for 50 m by 100 ns,
// position and time shown. Members are destroyed in reverse order, so the painter goes before the
// image it draws on, and the axis before the font and legend whose addresses it was given.
class GraphAxis : public Orlo::Testing::ApplicationTest {
protected:
    void SetUp() override {
        image_ = WhiteImage(800, 600);
        painter_.begin(&image_);
        axis_.Init(&font_, &legend_, Qt::blue);
        p_.rcClient = {0, 0, 800, 600};
        p_.positionRange = S2DMeasure(0, 50, UNIT_TYPE::METER);
        p_.windowTop = SMeasure(0.0, UNIT_TYPE::NANOSECOND);
        p_.windowBottom = SMeasure(100.0, UNIT_TYPE::NANOSECOND);
        // At 0.1 m/ns with no antenna separation, the window of 100 ns reaches down to 5 m.
        p_.velocity = SMeasure(0.1, kMetresPerNs);
        p_.antennaSep = SMeasure(0.0, UNIT_TYPE::METER);
        p_.nLayout = CGraphAxis::LAYOUT_DEPTH;
        p_.bAxesOn = 1;
        p_.position = {true, QStringLiteral("Position"), 0, 0, 0};
        p_.time = {true, QStringLiteral("Time"), 0, 0, 0};
        p_.depth = {false, QStringLiteral("Depth"), 0, 0, 0};
        p_.elevation = {false, QStringLiteral("Elevation"), 0, 0, 0};
    }

    CPrgFont font_ = TestFont();
    QString legend_;
    QImage image_;
    QPainter painter_;
    CGraphAxis axis_;
    CGraphAxis::SParam p_;
};

TEST_F(GraphAxis, ATimeAxisAloneMovesToTheLeftWithItsUnitBottomLeft) {
    axis_.SetParams(p_, painter_);
    EXPECT_EQ(axis_.TimeScale().Position(), POS_LEFT);
    EXPECT_EQ(axis_.TimeScale().Def().nUnitAlign, TA_LEFT | TA_BOTTOM);
    EXPECT_GT(axis_.FrameRect().left, 0);
    EXPECT_EQ(axis_.FrameRect().right, 800);
    axis_.Draw(painter_);
    // Ends painting before the pixels are read.
    painter_.end();
    // The unit text "ns" sits in the bottom-left corner of the window.
    EXPECT_GT(InkIn(image_, {0, 580, 30, 600}), 0);
    // The opposite corner must stay blank, which shows that the unit moved rather than being drawn
    // twice.
    EXPECT_EQ(InkIn(image_, {770, 580, 800, 600}), 0);

    // With the depth axis shown the time axis goes back to the right.
    p_.depth.bShown = true;
    axis_.SetParams(p_, painter_);
    EXPECT_EQ(axis_.TimeScale().Position(), POS_RIGHT);
    EXPECT_LT(axis_.FrameRect().right, 800);
    EXPECT_GT(axis_.FrameRect().left, 0);
}

TEST_F(GraphAxis, HiddenUnitsHideTheUnitTextsOnly) {
    p_.depth.bShown = true;
    p_.bHideUnits = 1;
    axis_.SetParams(p_, painter_);
    // Includes the depth and elevation scales: unit and title texts stay in the definition even
    // though only the flag is off.
    for (CScale* scale : {&axis_.PositionScale(), &axis_.TimeScale(),
                          static_cast<CScale*>(&axis_.DepthScale()), &axis_.ElevationScale()}) {
        EXPECT_FALSE(scale->Def().bShowUnit);
        EXPECT_FALSE(scale->Def().szUnit.isEmpty());
        EXPECT_FALSE(scale->Def().szTitle.isEmpty());
    }
    // The copy has pixels of its own, so image_ is still white for the second drawing and the two
    // can be compared.
    QImage hidden = image_;
    {
        QPainter p(&hidden);
        axis_.Draw(p);
    }
    p_.bHideUnits = 0;
    axis_.SetParams(p_, painter_);
    EXPECT_TRUE(axis_.TimeScale().Def().bShowUnit);
    axis_.Draw(painter_);
    painter_.end();
    // The depth unit in the bottom-left corner comes and goes; the depth title beside it stays.
    EXPECT_EQ(InkIn(hidden, {0, 585, 25, 600}), 0);
    EXPECT_GT(InkIn(image_, {0, 585, 25, 600}), 0);
    EXPECT_GT(InkIn(hidden, {0, 200, 20, 400}), 0);
}

TEST_F(GraphAxis, TheLegendAndThePcdBarTakeTheirHeightOffTheData) {
    legend_ = QStringLiteral("\tFreq: \t250 MHz");
    p_.bAxesOn = 0;
    axis_.SetParams(p_, painter_);
    const SFrameRect without = axis_.FrameRect();
    // With axes and legend off, the data gets the whole window.
    EXPECT_TRUE(without == p_.rcClient);
    p_.bLegendOn = 1;
    axis_.SetParams(p_, painter_);
    const int legendHeight = axis_.Legend().GetSize(painter_).height();
    EXPECT_GT(legendHeight, 0);
    EXPECT_EQ(axis_.FrameRect().bottom, 600 - legendHeight);

    p_.bAxesOn = 1;
    axis_.SetParams(p_, painter_);
    const int bottomWithoutBar = axis_.FrameRect().bottom;
    // Switching the axes on takes nothing off the bottom; only the legend does.
    EXPECT_EQ(bottomWithoutBar, 600 - legendHeight);
    EXPECT_EQ(axis_.PcdHeight(), 0);

    const Orlo::Testing::ScratchDir dir("graph-axis-pcd");
    p_.strPcdPath = WritePcdLine(dir);
    // A second axis gets the file, while axis_ keeps the layout without a bar for comparison. Both
    // share legend_, which the bar's text is written into.
    CGraphAxis withBar;
    withBar.Init(&font_, &legend_, Qt::blue);
    withBar.SetParams(p_, painter_);
    EXPECT_EQ(withBar.PcdHeight(), 30);
    // FrameRect ends above the bar, while DataRect still includes it.
    EXPECT_EQ(withBar.FrameRect().bottom, bottomWithoutBar - 30);
    EXPECT_EQ(withBar.DataRect().bottom, bottomWithoutBar);
    ASSERT_TRUE(legend_.contains(QStringLiteral("PCD:")));
    const QString once = legend_;
    // Repeated SetParams calls must not append the PCD text to the legend again.
    withBar.SetParams(p_, painter_);
    withBar.SetParams(p_, painter_);
    EXPECT_EQ(legend_, once);
    EXPECT_EQ(legend_.count(QStringLiteral("PCD:")), 1);
    // The bar is drawn in the strip under the data, again and again at the same place.
    withBar.Draw(painter_);
    withBar.Draw(painter_);
    EXPECT_TRUE(withBar.DataRect().bottom == bottomWithoutBar);
}

TEST_F(GraphAxis, AnAutomaticDepthStepFollowsTheTimeLabels) {
    p_.depth.bShown = true;
    axis_.SetParams(p_, painter_);
    const CScale::SDrawParam& time = axis_.TimeScale().Layout();
    // How many time labels fit one above the other in the frame.
    const int labels = (axis_.FrameRect().bottom - axis_.FrameRect().top) /
                       axis_.TimeScale().GetMaxTxtSize(painter_, time).height();
    ASSERT_GT(labels, 0);
    EXPECT_GT(axis_.DepthScale().Layout().dStep, 0);
    // The frame height was measured before the position scale took its strip; the step is still the nice
    // ceiling of the depth that one label's time spans, within one nice step.
    const double oneLabel = 0.1 * 100 / 2 / labels;
    EXPECT_GE(axis_.DepthScale().Layout().dStep, oneLabel * 0.5);
    EXPECT_LE(axis_.DepthScale().Layout().dStep, oneLabel * 5);
    // A given step stays.
    p_.depth.dStep = 0.25;
    axis_.SetParams(p_, painter_);
    EXPECT_DOUBLE_EQ(axis_.DepthScale().Layout().dStep, 0.25);
    // 0.25 needs two decimals.
    EXPECT_EQ(axis_.DepthScale().Layout().nPrecision, 2);
}

// The depth scale's layout runs in time while its ticks are depths: none may land past the data.
TEST_F(GraphAxis, NoTickPastTheEndOfTheData) {
    p_.depth.bShown = true;
    // The window ends 100 rows above the bottom of the picture, so a tick beyond the data would
    // leave ink in the empty strip. Row 500 is not checked, because a tick exactly at the end may
    // lie on it.
    p_.rcClient = {0, 0, 800, 500};
    p_.windowBottom = SMeasure(5.0, UNIT_TYPE::METER);
    axis_.SetParams(p_, painter_);
    EXPECT_EQ(axis_.FrameRect().bottom, 500);
    axis_.Draw(painter_);
    painter_.end();
    EXPECT_EQ(InkIn(image_, {0, 501, 800, 600}), 0);
}

TEST_F(GraphAxis, AFrameShorterThanOneLabelDrawsTheDepthAxisWithoutLabels) {
    p_.depth.bShown = true;
    // 40 pixels leave no room for even one time label, so there is nothing to derive a depth step
    // from. The step must then be 0, and drawing must still succeed.
    p_.rcClient = {0, 0, 800, 40};
    axis_.SetParams(p_, painter_);
    EXPECT_EQ(axis_.DepthScale().Layout().dStep, 0);
    EXPECT_EQ(axis_.Draw(painter_), 0);
}

TEST_F(GraphAxis, LongTitlesAreCut) {
    p_.time.szTitle = QString(60, 'x');
    axis_.SetParams(p_, painter_);
    EXPECT_EQ(axis_.TimeScale().Def().szTitle, QString(kMaxScaleTitleChars, 'x'));
}

TEST_F(GraphAxis, GridLinesComeFromTheAxesThatAskForThem) {
    p_.depth.bShown = true;
    // Only the position axis asks for a grid, so each pair of points has to be a vertical line
    // even though the depth scale is drawn too.
    p_.position.bGrid = 1;
    axis_.SetParams(p_, painter_);
    axis_.Draw(painter_);
    ASSERT_FALSE(axis_.GridPoints().empty());
    // Vertical lines across the data from the position scale.
    for (std::size_t i = 0; i + 1 < axis_.GridPoints().size(); i += 2) {
        EXPECT_EQ(axis_.GridPoints()[i].x(), axis_.GridPoints()[i + 1].x());
        // The first point of a pair lies on the scale's edge, the second on the opposite one, here
        // the bottom of the frame.
        EXPECT_EQ(axis_.GridPoints()[i + 1].y(), axis_.FrameRect().bottom);
    }
}

TEST_F(GraphAxis, WithoutAFontNothingIsDrawn) {
    CGraphAxis bare;
    bare.Init(nullptr, &legend_, Qt::blue);
    // SetParams has to cope with a missing font too; the lack of one is reported by Draw as -1.
    bare.SetParams(p_, painter_);
    EXPECT_EQ(bare.Draw(painter_), -1);
    painter_.end();
    EXPECT_EQ(InkIn(image_, {0, 0, 800, 600}), 0);
}

TEST_F(GraphAxis, CursorConversionsBetweenTimeAndDepth) {
    p_.windowBottom = SMeasure(5.0, UNIT_TYPE::METER);
    axis_.SetParams(p_, painter_);
    SMeasure v(100.0, UNIT_TYPE::NANOSECOND);
    ASSERT_TRUE(axis_.ToDepthAxisUnit(v));
    // 100 ns x 0.1 m/ns / 2 = 5 m, as the wave travels down and back.
    EXPECT_NEAR(v.value, 5.0, 1e-9);
    EXPECT_EQ(v.units, Enum<UNIT_TYPE>(UNIT_TYPE::METER));
    ASSERT_TRUE(axis_.ToTimeAxisUnit(v));
    EXPECT_NEAR(v.value, 100.0, 1e-9);

    // A bottom in feet gives feet; a bottom in time gives the velocity's distance unit.
    p_.windowBottom = SMeasure(10.0, UNIT_TYPE::FOOT);
    axis_.SetParams(p_, painter_);
    v = SMeasure(100.0, UNIT_TYPE::NANOSECOND);
    ASSERT_TRUE(axis_.ToDepthAxisUnit(v));
    // The same 5 m expressed in feet, about 16.4.
    EXPECT_NEAR(v.value, 5.0 / 0.3048, 1e-9);
    p_.windowBottom = SMeasure(100.0, UNIT_TYPE::NANOSECOND);
    axis_.SetParams(p_, painter_);
    v = SMeasure(100.0, UNIT_TYPE::NANOSECOND);
    ASSERT_TRUE(axis_.ToDepthAxisUnit(v));
    EXPECT_EQ(v.units, Enum<UNIT_TYPE>(UNIT_TYPE::METER));
    // A time before the direct wave has no depth.
    v = SMeasure(-10.0, UNIT_TYPE::NANOSECOND);
    EXPECT_FALSE(axis_.ToDepthAxisUnit(v));
}

}  // namespace
