// The cross-section's marker strip: fiducials and skipped traces placed within the displayed range, its
// edges included, in either unit and whichever way the range runs.

#include "apps/slice_viewer/views/marker_strip.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include "testing/ui/modal_script.h"

namespace Orlo::Kordel {
namespace {

class MarkerStripTest : public Orlo::Testing::ApplicationTest {};

TEST_F(MarkerStripTest, MarksInsideTheRangeEdgesIncludedAreDrawn) {
    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    CMarkerStrip::SLineMarks marks;
    marks.fileStart = 0.0;
    marks.fileEnd = 4.0;
    marks.traces = 5;  // one trace a metre
    marks.fiducials = {
        {0.0, "edge"}, {4.0, "far edge"}, {-0.001, "before"}, {4.001, "after"}, {2.0, "middle"}};
    struct Case {
        const char* name;
        S2DMeasure range;
        Enum<UNIT_TYPE> unit;
        std::vector<int> fiducials;
    };
    const double feet = CMeasure::ConvertTo(4.0, UNIT_TYPE::METER, UNIT_TYPE::FOOT);
    const Case cases[] = {
        {"metres", {0.0, 4.0, UNIT_TYPE::METER}, UNIT_TYPE::METER, {0, 400, 200}},
        // Tested after their conversion, the marks land where they land in metres.
        {"feet", {0.0, feet, UNIT_TYPE::FOOT}, UNIT_TYPE::FOOT, {0, 400, 200}},
        {"descending", {4.0, 0.0, UNIT_TYPE::METER}, UNIT_TYPE::METER, {400, 0, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMarkerStrip strip;
        strip.SetFlags(true, true, true);
        strip.SetArea(QRect(0, 0, 400, 40), c.range);
        const CMarkerStrip::SDrawn drawn = strip.Draw(painter, false, Qt::red, c.unit, marks, {0, 2});
        EXPECT_EQ(drawn.fiducials, c.fiducials);
        // Traces 1 and 3 (counted from one) at 1 m and 3 m, between the edges either way.
        ASSERT_EQ(drawn.skipped.size(), 2u);
        EXPECT_EQ(drawn.skipped[0], c.range.x < c.range.y ? 100 : 300);
        EXPECT_EQ(drawn.skipped[1], c.range.x < c.range.y ? 300 : 100);
    }
}

TEST_F(MarkerStripTest, TheSwitchesDecideWhatIsDrawn) {
    CMarkerStrip strip;
    strip.SetFlags(false, true, false);
    EXPECT_FALSE(strip.ShowFiducialText()) << "no text while the fiducials are hidden";
    strip.SetArea(QRect(0, 0, 400, 40), S2DMeasure(0.0, 4.0, UNIT_TYPE::METER));
    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QImage blank = image;
    QPainter painter(&image);
    CMarkerStrip::SLineMarks marks;
    marks.traces = 5;
    marks.fileEnd = 4.0;
    marks.fiducials = {{2.0, "middle"}};
    const QFont font;
    strip.SetFont(&font);
    const CMarkerStrip::SDrawn drawn = strip.Draw(painter, false, Qt::red, UNIT_TYPE::METER, marks, {1});
    painter.end();
    EXPECT_TRUE(drawn.fiducials.empty());
    EXPECT_TRUE(drawn.skipped.empty());
    EXPECT_EQ(image, blank);
    // Fiducials without a font: the triangles, no comment.
    strip.SetFlags(true, true, false);
    strip.SetFont(nullptr);
    QPainter again(&image);
    EXPECT_EQ(strip.Draw(again, false, Qt::red, UNIT_TYPE::METER, marks, {}).fiducials,
              std::vector<int>{200});
}

}  // namespace
}  // namespace Orlo::Kordel
