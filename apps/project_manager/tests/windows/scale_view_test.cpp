// The rulers: the step chooser's worked cases, tick generation and label snapping, the range record's
// checks, the depth ruler's conversions, and what a ruler paints.

#include <gtest/gtest.h>
#include <algorithm>

#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include "apps/project_manager/views/scale_view.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/measure.h"

namespace Orlo::ProjectManager {
namespace {

/// Every label measures the same, as the worked cases give it.
auto FixedLabels(int width, int height) {
    return [width, height](const std::string&) { return QSize(width, height); };
}

// The step chooser's worked cases: the step, the minor step, the decimals and the labels that follow
// from the range, the pixel span and the label size.
TEST(ScaleTics, ChoosesAReadableStep) {
    struct SCase {
        double min, max;
        int pixels, labelWidth;
        bool horizontal;
        double step, minorStep;
        int precision;
        std::vector<std::string> labels;
    };
    const SCase cases[] = {
        {0,
         10,
         500,
         20,
         true,
         1.0,
         0.1,
         1,
         {"0.0", "1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "7.0", "8.0", "9.0", "10.0"}},
        {0, 100, 300, 30, true, 20, 2, 0, {"0", "20", "40", "60", "80", "100"}},
        // A vertical ruler whose values fall down the screen: the step runs from min towards max, the
        // labels from the smaller value up; labels 16 pixels high need more than 16 pixels each.
        {100,
         0,
         300,
         30,
         false,
         -10,
         -2,
         0,
         {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        CScaleTics tics(nullptr);
        tics.SetRangeNoTicks({c.min, c.max, 0, 0, 0, c.pixels, 0});
        tics.ChooseStep(FixedLabels(c.labelWidth, 16), c.horizontal);
        EXPECT_DOUBLE_EQ(tics.GetRange().step, c.step);
        EXPECT_DOUBLE_EQ(tics.GetRange().minorStep, c.minorStep);
        EXPECT_EQ(tics.GetRange().precision, c.precision);
        EXPECT_EQ(tics.Labels(), c.labels);
        ASSERT_EQ(tics.MajorTicks().size(), c.labels.size());
        // The labels' values sit at their pixels: the smaller end at its own edge.
        EXPECT_EQ(tics.MajorTicks().front(), c.min < c.max ? 0 : c.pixels);
        EXPECT_EQ(tics.StripSize(), c.horizontal ? 2 * 16 + 8 : c.labelWidth + 8 + 16 + 8);
    }
}

// Zero is zero on a label, whatever rounding the walk along the axis left in it.
TEST(ScaleTics, LabelsSnapToZero) {
    struct SCase {
        double value;
        int precision;
        const char* text;
    };
    const SCase cases[] = {{-0.0004, 0, "0"},    {-0.0004, 1, "0.0"},    {-0.0, 2, "0.00"},
                           {0.0004, 3, "0.000"}, {-0.0006, 3, "-0.001"}, {2.5, 1, "2.5"}};
    for (const SCase& c : cases) EXPECT_EQ(TickLabel(c.value, c.precision), c.text) << c.value;

    // Steps of 0.1 from -0.7 reach zero with a rounding remainder: it is labelled 0.0, never -0.0.
    CScaleTics tics(nullptr);
    ASSERT_EQ(tics.SetRange({-0.7, 0.7, 0.1, 0.05, 0, 140, 1}), 1);
    const auto& labels = tics.Labels();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "0.0"), labels.end());
    EXPECT_EQ(std::find(labels.begin(), labels.end(), "-0.0"), labels.end());
}

// SetRange tells what it did: new ticks, nothing for the same record, an empty ruler for a record that
// cannot be drawn; minor ticks next to a major one are dropped.
TEST(ScaleTics, SetRangeChecksTheRecord) {
    CScaleTics tics(nullptr);
    const ScaleRange good{0, 10, 1, 0.1, 0, 100, 0};
    ASSERT_EQ(tics.SetRange(good), 1);
    EXPECT_EQ(tics.MajorTicks().size(), 11u);
    for (const int minor : tics.MinorTicks())
        for (const int major : tics.MajorTicks()) EXPECT_GE(std::abs(minor - major), 2) << minor;
    EXPECT_NE(std::find(tics.MinorTicks().begin(), tics.MinorTicks().end(), 12), tics.MinorTicks().end());
    EXPECT_EQ(tics.SetRange(good), -1);
    // Pixel p reads p / 10.
    EXPECT_DOUBLE_EQ(tics.ValueAt(35), 3.5);

    const ScaleRange invalid[] = {
        {0, 10, 1, 0.1, 50, 50, 0},    // no pixels
        {5, 5, 1, 0.1, 0, 100, 0},     // no values
        {0, 10, 1, -0.1, 0, 100, 0},   // minor step against the step
        {0, 10, -1, -0.1, 0, 100, 0},  // step against the range
        {0, 1, 21, 1, 0, 100, 0},      // step over twenty ranges
        {0, 2000, 1, 1, 0, 100, 0},    // over a thousand steps
    };
    for (const ScaleRange& r : invalid) {
        SCOPED_TRACE(std::to_string(r.min) + ".." + std::to_string(r.max) + " step " +
                     std::to_string(r.step));
        EXPECT_FALSE(tics.IsValid(r));
        EXPECT_EQ(tics.SetRange(r), 0);
        EXPECT_TRUE(tics.MajorTicks().empty());
        EXPECT_TRUE(tics.MinorTicks().empty());
        EXPECT_TRUE(tics.Labels().empty());
    }
}

TEST(ScaleTics, NiceNumbers) {
    const std::pair<double, double> cases[] = {{0, 1},  {0.7, 1}, {1, 1},   {1.5, 2},    {3, 5},
                                               {7, 10}, {20, 20}, {-3, -5}, {0.03, 0.05}};
    for (const auto& [x, nice] : cases) EXPECT_DOUBLE_EQ(NiceNumber(x), nice) << x;
}

// The depth ruler runs two-way time along its pixels, counted from the direct wave, and shows depths.
TEST(DepthScaleTics, ConvertsBetweenDepthAndTime) {
    constexpr double c = 0.299792458;
    struct SCase {
        int unit;
        double velocity, separation, depth;
    };
    const SCase cases[] = {{UNIT_TYPE::METER, 0.1, 0.0, 1.0},
                           {UNIT_TYPE::METER, 0.1, 1.0, 2.5},
                           {UNIT_TYPE::FOOT, 0.12, 0.5, 3.0}};
    for (const SCase& s : cases) {
        SCOPED_TRACE(std::to_string(s.unit) + " " + std::to_string(s.separation));
        CDepthScaleTics tics(nullptr);
        ASSERT_TRUE(tics.SetDepthParameters(Enum<UNIT_TYPE>(s.unit), s.velocity, s.separation, 0, 100));
        const double metres = Convert(s.depth, Enum<UNIT_TYPE>(s.unit), Enum<UNIT_TYPE>(UNIT_TYPE::METER));
        const double slant = 2 * std::hypot(metres, s.separation / 2);
        EXPECT_NEAR(tics.ToAxis(s.depth), slant / s.velocity - s.separation / c, 1e-9);
        EXPECT_NEAR(tics.FromAxis(tics.ToAxis(s.depth)), s.depth, 1e-9);
        // The direct wave and anything before it are at depth 0.
        EXPECT_EQ(tics.FromAxis(0), 0);
        EXPECT_EQ(tics.FromAxis(-5), 0);
    }
}

// A depth ruler over 0..40 ns at 0.1 m/ns puts 1 m at 20 ns, half-way down; depth 0 is its first pixel;
// the same parameters again change nothing, new ones make new ticks from the same record.
TEST(DepthScaleTics, TicksFollowTheDepthParameters) {
    CDepthScaleTics tics(nullptr);
    const Enum<UNIT_TYPE> metres(UNIT_TYPE::METER);
    ASSERT_TRUE(tics.SetDepthParameters(metres, 0.1, 0.0, 0, 40));
    ASSERT_EQ(tics.SetRange({0, 2, 0.5, 0.1, 0, 400, 1}), 1);
    const std::vector<std::string> labels{"0.0", "0.5", "1.0", "1.5", "2.0"};
    EXPECT_EQ(tics.Labels(), labels);
    EXPECT_EQ(tics.MajorTicks(), (std::vector<int>{0, 100, 200, 300, 400}));
    EXPECT_EQ(tics.ValueAt(0), 0);
    EXPECT_NEAR(tics.ValueAt(200), 1.0, 1e-12);

    EXPECT_FALSE(tics.SetDepthParameters(metres, 0.1, 0.0, 0, 40));
    EXPECT_EQ(tics.SetRange(tics.GetRange()), -1);
    // Twice the speed: 1 m now lies at 10 ns, a quarter of the way.
    ASSERT_TRUE(tics.SetDepthParameters(metres, 0.2, 0.0, 0, 40));
    EXPECT_EQ(tics.MajorTicks()[2], 100);
}

class ScaleViewPaint : public Testing::ApplicationTest {
protected:
    static QImage Render(CScaleView& ruler) {
        QImage image(ruler.size(), QImage::Format_RGB32);
        image.fill(Qt::green);
        ruler.render(&image);
        return image;
    }
};

// Ticks hang from the edge the placement names; the rest of a tick's column is paper. A ruler with
// nothing to show is grey.
TEST_F(ScaleViewPaint, TicksHangFromThePlacementsEdge) {
    for (const int placement : {CScaleView::kAbove, CScaleView::kBelow, CScaleView::kLeft}) {
        SCOPED_TRACE(placement);
        CScaleView ruler;
        ruler.SetPlacement(placement);
        const bool horizontal = placement != CScaleView::kLeft;
        ruler.resize(horizontal ? QSize(500, 50) : QSize(90, 500));
        ruler.Tics().SetRangeNoTicks({0, 10, 0, 0, 0, 499, 0});
        const QImage image = Render(ruler);
        ASSERT_GE(ruler.Tics().MajorTicks().size(), 3u);
        const int p = ruler.Tics().MajorTicks()[1];
        const QPoint edge = placement == CScaleView::kAbove   ? QPoint(p, 49)
                            : placement == CScaleView::kBelow ? QPoint(p, 0)
                                                              : QPoint(89, p);
        const QPoint far = placement == CScaleView::kAbove   ? QPoint(p, 1)
                           : placement == CScaleView::kBelow ? QPoint(p, 48)
                                                             : QPoint(1, p);
        EXPECT_EQ(image.pixelColor(edge), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(far), QColor(Qt::white));
    }
    CScaleView grey;
    grey.resize(100, 30);
    grey.SetValid(false);
    EXPECT_EQ(Render(grey).pixelColor(50, 15), QColor(127, 127, 127));
}

// A label the ruler's end would cut is left out: the first tick of a range starting at the edge has none,
// the next one has.
TEST_F(ScaleViewPaint, LabelsTheEndsWouldCutAreLeftOut) {
    CScaleView ruler;
    ruler.SetPlacement(CScaleView::kBelow);
    ruler.resize(500, 50);
    ruler.Tics().SetRangeNoTicks({0, 10, 0, 0, 0, 499, 0});
    const QImage image = Render(ruler);
    const auto& ticks = ruler.Tics().MajorTicks();
    ASSERT_GE(ticks.size(), 3u);
    ASSERT_EQ(ticks.front(), 0);
    const auto inked = [&image](int from, int to) {
        for (int x = std::max(from, 0); x < std::min(to, image.width()); ++x)
            for (int y = 20; y < 40; ++y)
                if (image.pixelColor(x, y) == QColor(Qt::black)) return true;
        return false;
    };
    EXPECT_FALSE(inked(0, 4));
    EXPECT_TRUE(inked(ticks[1] - 4, ticks[1] + 4));
}

// The cursor mark is one inverted line across the ruler, moved with the pointer and hidden outside.
TEST_F(ScaleViewPaint, CursorMarkFollowsThePointer) {
    CScaleView ruler;
    ruler.SetPlacement(CScaleView::kBelow);
    ruler.resize(500, 50);
    ruler.Tics().SetRangeNoTicks({0, 10, 0, 0, 0, 499, 0});
    Render(ruler);
    const auto& majors = ruler.Tics().MajorTicks();
    ASSERT_GE(majors.size(), 2u);
    // Half-way between two labels, below the minor ticks: paper under the mark.
    const int x = (majors[0] + majors[1]) / 2 + 1;
    EXPECT_EQ(Render(ruler).pixelColor(x, 45), QColor(Qt::white));
    ruler.ShowCursorMark(x, 7);
    EXPECT_EQ(ruler.CursorMark(), QPoint(x, 0));
    EXPECT_EQ(Render(ruler).pixelColor(x, 45), QColor(Qt::black));
    EXPECT_EQ(Render(ruler).pixelColor(x + 1, 45), QColor(Qt::white));
    ruler.ShowCursorMark(-1, -1);
    EXPECT_EQ(Render(ruler).pixelColor(x, 45), QColor(Qt::white));
}

}  // namespace
}  // namespace Orlo::ProjectManager
