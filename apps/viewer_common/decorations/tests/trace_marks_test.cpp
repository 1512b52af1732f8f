/*
 * Checks where trace marks and measured distances end up on the screen. Traces get their positions
 * from a line header, and CTraceMarks maps those in the shown range to pixels; bars and fiducial
 * comments are then looked for as ink on a white image. The measuring tests replay a mouse drag as
 * calls of DrawMeasureLine: the line structure carries the state from one call to the next, and a
 * fake host supplies the data positions and keeps the last message.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstring>
#include <vector>

#include "apps/viewer_common/decorations/measure_line.h"
#include "apps/viewer_common/decorations/tests/decoration_test_support.h"
#include "apps/viewer_common/decorations/trace_marks.h"
#include "testing/ui/modal_script.h"
#include "utils/gpr/dt1_file.h"

namespace {

using namespace Orlo;
using Orlo::Testing::InkIn;
using Orlo::Testing::TestFont;
using Orlo::Testing::WhiteImage;

/// A trace file of `traces` traces with the skipped traces and commented fiducials given.
void MakeLine(CDT1File& dt1, int32_t traces, const std::vector<int32_t>& skipped,
              const std::vector<std::pair<int32_t, const char*>>& fiducials) {
    // A failing ASSERT only leaves this helper, so the calling test goes on; such asserts also
    // need a function that returns void.
    ASSERT_TRUE(dt1.AllocateBuffer(2, traces, 8));
    for (const int32_t t : skipped) dt1.GetTraceHdrPtr(t)->Flags = 4;
    for (const auto& [t, comment] : fiducials) {
        SDT1TraceHeader* h = dt1.GetTraceHdrPtr(t);
        h->CommentFlag = 1;
        std::strncpy(h->Comment, comment, sizeof(h->Comment) - 1);
    }
    dt1.ImportFiducials();
}

Trevan::SHDHeader Header(int32_t traces, double start, double step) {
    Trevan::SHDHeader h;
    h.numberOfTraces = traces;
    h.startPosition = SMeasure(start, UNIT_TYPE::METER);
    h.stepSize = SMeasure(step, UNIT_TYPE::METER);
    return h;
}

// The position tests have a suite name of their own, because googletest does not let TEST and
// TEST_F share one.
class TraceMarks : public Orlo::Testing::ApplicationTest {
protected:
    CPrgFont font_ = TestFont();
};

TEST(TraceMarksPositions, LineEndPosition) {
    // 2 plus 100 steps of 0.5 is 52; a single trace ends half a step after its start, at 2.25.
    EXPECT_DOUBLE_EQ(CTraceMarks::GetLineEndPosition(Header(101, 2, 0.5)), 52);
    EXPECT_DOUBLE_EQ(CTraceMarks::GetLineEndPosition(Header(1, 2, 0.5)), 2.25);
}

// Traces 0..100 at 0, 0.1, ... 10 m; the window shows 2 m to 4 m on 200 pixels from x = 100.
TEST(TraceMarksPositions, OnlyTracesInTheRangeEndsIncludedAreMarked) {
    const Trevan::SHDHeader h = Header(101, 0, 0.1);
    CTraceMarks marks;
    marks.SetFiles(nullptr, &h);
    // 200 pixels for 2 m are 100 per metre: trace 20 at 2.0 m lands on 100 and trace 40 at 4.0 m
    // on 300, while trace 19 at 1.9 m is outside.
    marks.SetRange(100, 0, 300, 200, 2, 4, UNIT_TYPE::METER);
    double x = 0;
    EXPECT_FALSE(marks.TraceX(19, x));  // just outside
    ASSERT_TRUE(marks.TraceX(20, x));   // on the left edge
    EXPECT_NEAR(x, 100, 1e-9);
    ASSERT_TRUE(marks.TraceX(40, x));
    EXPECT_NEAR(x, 300, 1e-9);
    EXPECT_FALSE(marks.TraceX(41, x));
    const auto [first, last] = marks.CandidateTraces();
    // The candidates may run a little past the range, here by up to four traces over the span of
    // 20; TraceX decides about each one.
    EXPECT_LE(first, 20);
    EXPECT_GE(last, 40);
    EXPECT_LE(last - first, 24);
    // The range in another unit, and reversed.
    marks.SetRange(100, 0, 300, 200, 4 / 0.3048, 2 / 0.3048, UNIT_TYPE::FOOT);
    // With the range reversed the 4 m end is on the left, so trace 20 at 2 m moves to the right
    // edge.
    ASSERT_TRUE(marks.TraceX(20, x));
    EXPECT_NEAR(x, 300, 1e-6);
}

TEST(TraceMarksPositions, NoMappingMarksNothing) {
    const Trevan::SHDHeader one = Header(1, 0, 0.1);
    const Trevan::SHDHeader line = Header(101, 0, 0.1);
    CTraceMarks marks;
    double x = 0;
    marks.SetFiles(nullptr, &one);
    // Position 0 lies inside -1 to 1, so it is the single trace that rules out a mapping. Further
    // down, trace 20 sits exactly at 2 m, but the range has no width.
    marks.SetRange(100, 0, 300, 200, -1, 1, UNIT_TYPE::METER);
    EXPECT_FALSE(marks.TraceX(0, x));
    marks.SetFiles(nullptr, &line);
    marks.SetRange(100, 0, 300, 200, 2, 2, UNIT_TYPE::METER);
    EXPECT_FALSE(marks.TraceX(20, x));
    const auto [first, last] = marks.CandidateTraces();
    // With first above last, a loop over the candidates runs zero times.
    EXPECT_GT(first, last);
}

TEST_F(TraceMarks, SkippedBarsAndFiducialsWithTheirComments) {
    CDT1File dt1;
    MakeLine(dt1, 101, {19, 20, 30}, {{30, "Pipe   "}});
    const Trevan::SHDHeader h = Header(101, 0, 0.1);
    CTraceMarks marks;
    marks.SetFont(&font_);
    marks.SetFiles(&dt1, &h);
    marks.SetRange(100, 0, 300, 200, 2, 4, UNIT_TYPE::METER);
    marks.SetFlags(true, true, true);
    QImage image = WhiteImage(400, 220);
    QPainter painter(&image);
    marks.Draw(painter, Qt::red);
    painter.end();
    // Bars 4 wide and 12 high at y = 192 - 6 .. 192 + 6: at trace 20 (x = 100) and 30 (x = 200), not 19.
    EXPECT_GT(InkIn(image, {98, 186, 103, 199}), 0);
    // Trace 19 would be at x = 90, so a bar for it would show in this strip.
    EXPECT_EQ(InkIn(image, {0, 0, 95, 220}), 0);
    // The comment, without its trailing blanks, centred over the triangle at x = 200.
    const QFontMetrics metrics(font_.Font(), &image);
    // The halves w / 2 and w - w / 2 used below add up to w for odd widths too.
    const int w = metrics.horizontalAdvance(QStringLiteral("Pipe")), h0 = metrics.height();
    const int bottom = 194 - h0 / 2 - 3;
    EXPECT_GT(InkIn(image, {200 - w / 2, bottom - h0, 200 + w - w / 2, bottom}), 0);
    EXPECT_EQ(InkIn(image, {200 + w - w / 2 + 2, 0, 400, bottom}), 0);
    // Had the trailing blanks been measured, the word would sit left of centre and could reach
    // into this strip.
    EXPECT_EQ(InkIn(image, {0, 0, 200 - w / 2 - 2, bottom}), 0);
}

TEST_F(TraceMarks, FiducialsNeedTheTextSwitchAndOneTraceLinesNothing) {
    CDT1File dt1;
    MakeLine(dt1, 101, {}, {{30, "Pipe"}});
    const Trevan::SHDHeader h = Header(101, 0, 0.1);
    CTraceMarks marks;
    marks.SetFont(&font_);
    marks.SetFiles(&dt1, &h);
    marks.SetRange(100, 0, 300, 200, 2, 4, UNIT_TYPE::METER);
    marks.SetFlags(true, true, false);
    QImage image = WhiteImage(400, 220);
    QPainter painter(&image);
    // Both draws go to the same image, so the one ink check at the end covers them together.
    marks.Draw(painter, Qt::red);

    CDT1File single;
    MakeLine(single, 1, {0}, {{0, "Start"}});
    const Trevan::SHDHeader one = Header(1, 0, 0.1);
    marks.SetFiles(&single, &one);
    marks.SetFlags(true, true, true);
    marks.SetRange(100, 0, 300, 200, -1, 1, UNIT_TYPE::METER);
    marks.Draw(painter, Qt::red);
    painter.end();
    EXPECT_EQ(InkIn(image, {0, 0, 400, 220}), 0);
}

/// Pixels are data positions in tenths; the image is 100 x 100.
class FakeMeasureHost : public IMeasureHost {
public:
    bool IsInImage(QPoint p) const override { return p.x() >= 0 && p.y() >= 0 && p.x() < 100 && p.y() < 100; }
    QPointF DataPosition(QPoint p) const override { return {p.x() / 10.0, p.y() / 10.0}; }
    Enum<UNIT_TYPE> DisplayUnit() const override { return unit; }
    void ShowMessage(const QString& text) override { shown = text; }

    Enum<UNIT_TYPE> unit = UNIT_TYPE::METER;
    QString shown;
};

TEST(MeasureLine, ShowsTheDraggedDistance) {
    struct SCase {
        const char* what;
        QPoint from, to;
        UNIT_TYPE::type unit;
        const char* text;
    };
    // 30 and 40 pixels are 3 and 4 data units, hence 5. Metres get two decimals and feet one, and
    // a zero length is written as a bare 0.
    const SCase cases[] = {
        {"3-4-5", {0, 0}, {30, 40}, UNIT_TYPE::METER, "Distance=5.00 m"},
        {"feet, horizontal", {10, 10}, {40, 10}, UNIT_TYPE::FOOT, "Distance=3.0 ft"},
        {"metres, horizontal", {10, 10}, {40, 10}, UNIT_TYPE::METER, "Distance=3.00 m"},
        {"a click alone", {10, 10}, {10, 10}, UNIT_TYPE::METER, "Distance=0 m"},
    };
    for (const SCase& c : cases) {
        FakeMeasureHost host;
        host.unit = c.unit;
        SMeasureLine line;
        line.bXor = true;
        // The call with false starts the line at a point, and the one with true moves its end.
        // Without a painter only the measuring and the message remain.
        DrawMeasureLine(line, nullptr, host, &c.from, false);
        EXPECT_EQ(host.shown, QStringLiteral("Distance=0 ") + (c.unit == UNIT_TYPE::FOOT ? "ft" : "m"))
            << c.what;
        const QString text = DrawMeasureLine(line, nullptr, host, &c.to, true);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(host.shown, text) << c.what;
    }
}

TEST(MeasureLine, OutsideTheImageKeepsTheLastLine) {
    FakeMeasureHost host;
    SMeasureLine line;
    const QPoint a(0, 0), b(30, 40), outside(500, 500);
    DrawMeasureLine(line, nullptr, host, &a, false);
    DrawMeasureLine(line, nullptr, host, &b, true);
    // (500, 500) fails IsInImage, so the end point and the distance stay those of b.
    EXPECT_EQ(DrawMeasureLine(line, nullptr, host, &outside, true), QStringLiteral("Distance=5.00 m"));
    EXPECT_EQ(line.ptEnd, b);
    // A repaint draws the stored line again.
    const QPoint last = line.ptLast;
    EXPECT_EQ(DrawMeasureLine(line, nullptr, host, &last, true), QStringLiteral("Distance=5.00 m"));
    // No measurement: nothing is drawn or shown.
    host.shown.clear();
    // An x of -1 means that there is no measurement, unlike a point beyond the far edges, which
    // keeps the old line. The message was cleared first so that an earlier one cannot be mistaken
    // for a new one.
    const QPoint gone(-1, 5);
    EXPECT_EQ(DrawMeasureLine(line, nullptr, host, &gone, true), QString());
    EXPECT_TRUE(host.shown.isEmpty());
}

TEST(MeasureLine, DrawingTwiceInXorModeErases) {
    FakeMeasureHost host;
    SMeasureLine line;
    line.bXor = true;
    const QPoint a(10, 10), b(60, 50);
    QImage image = WhiteImage(100, 100);
    // The XOR line shows up against black, and a second identical XOR pass must bring the black
    // back.
    image.fill(Qt::black);
    QPainter painter(&image);
    DrawMeasureLine(line, &painter, host, &a, false);
    DrawMeasureLine(line, &painter, host, &b, true);
    painter.end();
    const QImage once = image;
    // (35, 30) is the middle of the line: halfway from 10 to 60 across and from 10 to 50 down.
    EXPECT_NE(once.pixel(35, 30), qRgb(0, 0, 0));
    const QPoint last = line.ptLast;
    painter.begin(&image);
    DrawMeasureLine(line, &painter, host, &last, true);
    painter.end();
    EXPECT_EQ(image.pixel(35, 30), qRgb(0, 0, 0));
    // In normal mode the line is drawn in its colour.
    line.bXor = false;
    line.colour = Qt::red;
    painter.begin(&image);
    // The pixel is black again after the erasing pass, so the red can only come from this draw.
    DrawMeasureLine(line, &painter, host, &last, true);
    painter.end();
    EXPECT_EQ(image.pixel(35, 30), qRgb(255, 0, 0));
}

}  // namespace
