// The frame around the cross-section picture: its layout, grid lines, legend text and PCD bar, and its
// depth and time conversions.

#include "apps/slice_viewer/views/cross_section_view_scales.h"

#include <gtest/gtest.h>

#include "apps/slice_viewer/views/cross_section.h"
#include "apps/viewer_common/decorations/tests/decoration_test_support.h"
#include "dialogs/bars/pcd_bar.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel {
namespace {

const Enum<UNIT_TYPE> kMetresPerNs(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND));

class CrossSectionViewScales : public Orlo::Testing::ApplicationTest {
protected:
    CrossSectionViewScales() : image_(Orlo::Testing::WhiteImage(800, 500)), font_(Orlo::Testing::TestFont()) {
        legend_ = QStringLiteral("Line: X1, Level: Gain");
        scales_.SetPcdReader([this](const std::string& path, std::vector<double>& values) {
            reads_.push_back(path);
            values = pcd_;
        });
        scales_.Init(&font_, &legend_);
        p_.frame = {0, 0, 800, 500};
        p_.visible = S2DMeasure(0, 20, UNIT_TYPE::METER);
        p_.top = SMeasure(0.0, UNIT_TYPE::NANOSECOND);
        p_.bottom = SMeasure(3.0, UNIT_TYPE::METER);
        p_.velocity = SMeasure(0.1, kMetresPerNs);
        p_.separation = SMeasure(0.25, UNIT_TYPE::METER);
        p_.showScales = true;
        p_.showLegend = true;
        p_.lineStart = 0;
        p_.lineEnd = 20;
        p_.traceSpacing = 0.05;
        p_.path = "grid/X1";
    }
    void Lay() {
        QPainter painter(&image_);
        scales_.SetParams(p_, painter);
    }
    int Draw() {
        QPainter painter(&image_);
        return scales_.Draw(painter);
    }

    QImage image_;
    CPrgFont font_;
    QString legend_;
    std::vector<double> pcd_;
    std::vector<std::string> reads_;
    CCrossSectionViewScales scales_;
    CCrossSectionViewScales::SParam p_;
};

TEST_F(CrossSectionViewScales, LaysTheScalesAroundThePicture) {
    Lay();
    const SFrameRect& d = scales_.DataRect();
    EXPECT_GT(d.left, 0);
    EXPECT_GT(d.top, 0);
    EXPECT_LT(d.right, 800);
    EXPECT_LT(d.bottom, 500);
    EXPECT_EQ(scales_.Legend().LegendRect(), (SFrameRect{d.left, scales_.ImageRect().bottom, d.right, 500}));
    EXPECT_GT(scales_.GetDistanceStep(), 0);
    // The time scale runs to the bottom depth's time.
    EXPECT_NEAR(scales_.TimeScale().Layout().dTo, DepthToTime(3, 0.1, 0.25) - 0.25 / kAirWaveSpeed, 1e-9);
    EXPECT_GT(scales_.DepthScale().Layout().dStep, 0);
    EXPECT_EQ(Draw(), 0);
    EXPECT_GT(Orlo::Testing::InkIn(image_, {0, 0, 800, d.top}), 0);

    // Without scales the picture takes the frame less the legend, and the legend still runs from the
    // picture's bottom to the frame's.
    p_.showScales = false;
    Lay();
    const SFrameRect& bare = scales_.DataRect();
    EXPECT_EQ(bare.left, 0);
    EXPECT_EQ(bare.top, 0);
    EXPECT_EQ(bare.right, 800);
    EXPECT_LT(bare.bottom, 500);
    EXPECT_EQ(scales_.Legend().LegendRect(), (SFrameRect{0, bare.bottom, 800, 500}));
}

TEST_F(CrossSectionViewScales, GridLinesFollowTheOption) {
    std::vector<std::vector<QPoint>> grids;
    for (int option : {CCrossSectionViewScales::kGridNone, CCrossSectionViewScales::kGridDepth,
                       CCrossSectionViewScales::kGridTime}) {
        SCOPED_TRACE(option);
        p_.gridOption = option;
        Lay();
        ASSERT_EQ(Draw(), 0);
        grids.push_back(scales_.GridPoints());
    }
    EXPECT_TRUE(grids[0].empty());
    EXPECT_FALSE(grids[1].empty());
    EXPECT_FALSE(grids[2].empty());
    // From the time scale instead of the depth scale: other horizontal lines.
    EXPECT_NE(grids[1], grids[2]);
}

TEST_F(CrossSectionViewScales, APcdBarTakesItsStripAndNamesItselfOnce) {
    // No readings: no bar, the legend as it was.
    Lay();
    EXPECT_FALSE(scales_.HasPcdBar());
    EXPECT_EQ(legend_, QStringLiteral("Line: X1, Level: Gain"));
    const int withoutBar = scales_.DataRect().bottom;

    pcd_ = {100, 900, 1500, 400};
    p_.path = "grid/X2";
    Lay();
    ASSERT_TRUE(scales_.HasPcdBar());
    EXPECT_EQ(scales_.DataRect().bottom, scales_.ImageRect().bottom - CPCDBar::GetHeight());
    EXPECT_EQ(scales_.ImageRect().bottom, withoutBar);
    EXPECT_TRUE(legend_.endsWith(QStringLiteral(" PCD: 2K"))) << legend_.toStdString();
    EXPECT_EQ(Draw(), 0);

    // The same parameters again change nothing: no second reading, no second legend entry.
    const QString once = legend_;
    const size_t readCount = reads_.size();
    Lay();
    EXPECT_EQ(reads_.size(), readCount);
    EXPECT_EQ(legend_, once);
    // Another layout of the same line reads nothing again and keeps the legend as it is.
    p_.frame.right = 700;
    Lay();
    EXPECT_EQ(reads_.size(), readCount);
    EXPECT_EQ(legend_, once);
}

TEST_F(CrossSectionViewScales, ConvertsForTheView) {
    Lay();
    SMeasure t(2.0, UNIT_TYPE::PICOSECOND);
    EXPECT_EQ(scales_.ConvertToTime(t), 1);
    EXPECT_EQ(t.units, UNIT_TYPE::NANOSECOND);
    EXPECT_DOUBLE_EQ(t.value, 0.002);

    SMeasure depth(1.0, UNIT_TYPE::METER);
    ASSERT_EQ(scales_.ConvertToTime(depth), 1);
    EXPECT_EQ(depth.units, UNIT_TYPE::NANOSECOND);
    ASSERT_EQ(scales_.ConvertToDepth(depth), 1);
    EXPECT_NEAR(depth.value, 1.0, 1e-12);
    EXPECT_EQ(depth.units, UNIT_TYPE::METER);

    // Above depth zero: no depth, the value kept.
    SMeasure early(0.1, UNIT_TYPE::NANOSECOND);
    EXPECT_EQ(scales_.ConvertToDepth(early), 0);
    EXPECT_DOUBLE_EQ(early.value, 0.1);

    CCrossSectionViewScales bare;
    QPainter painter(&image_);
    EXPECT_EQ(bare.Draw(painter), -1);
}

}  // namespace
}  // namespace Orlo::Kordel
