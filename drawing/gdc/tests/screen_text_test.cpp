/*
 * Checks how a screen text is measured, laid out, framed and placed beside a leader. A layout
 * exists once there is text, and measuring and drawing share it, which LayoutCount makes visible.
 * The tests that look for a box or ink take the text's extent from TextBound, draw into the
 * fixture's image, call Finish and then probe pixels at positions computed from that extent, so
 * they do not depend on exact font metrics. Annotation placement is plain arithmetic, checked on
 * numbers first and then against painted pixels.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QTextLayout>
#include <cmath>

#include "drawing/gdc/d2d_resource.h"
#include "drawing/gdc/gdc_text_d2d.h"
#include "drawing/gdc/tests/screen_fixture_p.h"

namespace {

using Orlo::Gdc::WinDirect2D::GdcTextD2D;
using Orlo::Testing::ScreenTest;
using ScreenText = ScreenTest;

// The cast gives the tests the concrete class, whose Layout(), LayoutCount() and DeviceFontSize()
// they inspect; it would be null for any other type.
std::shared_ptr<GdcTextD2D> MakeText(Orlo::Gdc::WinDirect2D::D2DResource& r) {
    return std::dynamic_pointer_cast<GdcTextD2D>(r.CreateText());
}

TEST_F(ScreenText, LaidOutOnceAtTheDeviceFontSize) {
    auto text = MakeText(*resource_);
    // Both start at -1, so the zeros below show that TextBound writes its results even when there
    // is no layout.
    float w = -1, h = -1;
    text->TextBound(w, h);
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(text->Layout(), nullptr);
    text->Draw(50, 50, true, true);  // no text: nothing
    text->Text("abc");
    // The default 8 points at 96 dots per inch: 8 * 96 / 72 = 10.6667 pixels.
    EXPECT_NEAR(text->DeviceFontSize(), 10.6667, 1e-3);
    ASSERT_NE(text->Layout(), nullptr);
    EXPECT_NEAR(QFontInfo(text->Layout()->font()).pixelSize(), 11, 1);
    text->TextBound(w, h);
    EXPECT_GT(w, 10);
    EXPECT_LT(w, 30);
    EXPECT_GT(h, 8);
    EXPECT_LT(h, 20);
    // Fifty positions, x from 20 to 216: moving the text must not lay it out again, so the count
    // stays at the one made for "abc".
    for (int i = 0; i < 50; ++i) text->Draw(20 + 4 * i, 80, false, false);
    EXPECT_EQ(text->LayoutCount(), 1);
    Finish();
    EXPECT_EQ(image_.pixelColor(0, 0), QColor(Qt::white));
}

TEST_F(ScreenText, SizeOfZeroOrLessChangesNothing) {
    auto text = MakeText(*resource_);
    text->Text("abc");
    const int layouts = text->LayoutCount();
    float w0, h0;
    text->TextBound(w0, h0);
    // A refused size must leave the old 8 points in force and must not cost a new layout either.
    for (float bad : {0.0f, -3.0f}) {
        text->Size(bad);
        EXPECT_FLOAT_EQ(text->Size(), 8.0f);
        EXPECT_EQ(text->LayoutCount(), layouts);
        EXPECT_NEAR(text->DeviceFontSize(), 10.6667, 1e-3);
    }
    text->Size(16);
    float w1, h1;
    text->TextBound(w1, h1);
    // Going from 8 to 16 points should about double the extent; 1.7 leaves room for rounding in
    // the font's metrics.
    EXPECT_GT(w1, 1.7f * w0);
    EXPECT_GT(h1, 1.7f * h0);
}

TEST_F(ScreenText, FontSetBeforeTheTextCarriesOver) {
    auto text = MakeText(*resource_);
    Orlo::DB::LOGFONTA font;
    std::strcpy(font.lfFaceName, "DejaVu Sans");
    font.lfWeight = 700;
    font.lfItalic = 1;
    // With no text yet there is nothing to lay out, so the font has to be remembered until Text()
    // builds the layout.
    text->Font(font);
    EXPECT_EQ(text->Layout(), nullptr);
    text->Text("abc");
    ASSERT_NE(text->Layout(), nullptr);
    const QFont used = text->Layout()->font();
    EXPECT_EQ(used.family(), "DejaVu Sans");
    EXPECT_EQ(used.weight(), QFont::Bold);
    EXPECT_EQ(used.style(), QFont::StyleOblique);
    // QFont repeats the name it was asked for, while QFontInfo tells which font was matched, so
    // this line needs DejaVu Sans to be installed.
    EXPECT_EQ(QFontInfo(used).family(), "DejaVu Sans");

    // Weight 0 keeps the normal weight; a face name without its terminator stays inside its field.
    Orlo::DB::LOGFONTA unterminated;
    std::memset(unterminated.lfFaceName, 'A', sizeof unterminated.lfFaceName);
    // Text is already set, so the new font must reach the layout without another call to Text().
    text->Font(unterminated);
    EXPECT_EQ(text->Layout()->font().weight(), QFont::Normal);
    EXPECT_EQ(text->Layout()->font().family().size(), 31);
}

TEST_F(ScreenText, EmptyingTheTextKeepsTheLayoutButDrawsNothing) {
    auto text = MakeText(*resource_);
    text->Text("WWW");
    float w0, h0;
    text->TextBound(w0, h0);
    // Null counts as empty text. Unlike a text that was never set, which measures 0 by 0, this one
    // keeps the extent of "WWW".
    text->Text(nullptr);
    EXPECT_STREQ(text->Text(), "");
    float w1, h1;
    text->TextBound(w1, h1);
    EXPECT_EQ(w0, w1);
    EXPECT_EQ(h0, h1);
    text->Draw(100, 50, true, true);
    Finish();
    EXPECT_EQ(image_.pixelColor(100, 50), QColor(Qt::white));
}

// The box of a framed text, from the layout's measured extent W x H: (x - W/2 - 5, y - H/2 - 5) to
// (x + W/2 + 5, y + H/2 + 5), filled and outlined; a filled one reaches 1 beyond the text.
TEST_F(ScreenText, FramedAndFilledBoxes) {
    auto text = MakeText(*resource_);
    text->Text("Hello");
    text->FillColor(1, 0, 0);
    text->BorderColor(0, 0, 1);
    float W, H;
    text->TextBound(W, H);
    text->Draw(100, 50, true, false);
    text->Draw(100, 120, false, true);
    Finish();
    // With W = 30, for example, left is 80 and right is 120. The probes 2.5 inside fall on 82 and
    // 117, in the 5 pixel margin between frame and text, where there is neither ink nor outline;
    // those 2 outside fall on 78 and 122.
    const double left = 100 - W / 2 - 5, right = 100 + W / 2 + 5, top = 50 - H / 2 - 5,
                 bottom = 50 + H / 2 + 5;
    auto px = [&](double x, double y) { return At(int(std::floor(x)), int(std::floor(y))); };
    EXPECT_TRUE(Near(px(left + 2.5, 50), 255, 0, 0, 10));
    EXPECT_TRUE(Near(px(right - 2.5, 50), 255, 0, 0, 10));
    EXPECT_TRUE(Near(px(100, top + 2.5), 255, 0, 0, 10));
    EXPECT_TRUE(Near(px(100, bottom - 2.5), 255, 0, 0, 10));
    EXPECT_TRUE(Near(px(left - 2, 50), 255, 255, 255, 0));
    EXPECT_TRUE(Near(px(right + 2, 50), 255, 255, 255, 0));
    EXPECT_TRUE(Near(px(100, top - 2), 255, 255, 255, 0));
    EXPECT_TRUE(Near(px(100, bottom + 2), 255, 255, 255, 0));
    // W / 2 may be fractional, so the frame can share its pixel with the fill or the background;
    // hence limits here and not an exact blue.
    EXPECT_GT(px(left, 50).blue(), 100) << "the frame";
    EXPECT_LT(px(left, 50).red(), 200) << "the frame";
    // Some ink of the text inside the box.
    int ink = 0;
    // The fill is pure red and the frame lies 5 pixels outside this range, so a pixel low in red
    // must be ink.
    for (int y = int(50 - H / 2); y < int(50 + H / 2); ++y)
        for (int x = int(100 - W / 2); x < int(100 + W / 2); ++x) ink += At(x, y).red() < 128;
    EXPECT_GT(ink, 10);
    // Filled only: red up to 1 beyond the text, no frame.
    const double filledLeft = 100 - W / 2 - 1;
    // With W = 30.5 the fill starts at 83.75: pixel 84 is the first one wholly inside, 83 is
    // partly covered, and 82 must still be white.
    const QColor inside = At(int(std::ceil(filledLeft)), 120);
    EXPECT_EQ(inside.red(), 255);
    EXPECT_LT(inside.green(), 128);
    EXPECT_TRUE(Near(At(int(std::floor(filledLeft)) - 1, 120), 255, 255, 255, 0));
}

TEST(ScreenTextPlacement, AnnotationBesideTheAnchorByTheLeadersDirection) {
    struct Case {
        double x1, y1, x2, y2;
        QRectF box;
        QPointF text;
    };
    // The box is the text's rectangle widened by 5 on every side. In the first case the text
    // starts at the anchor, x = 10, and is centred on y = 0: it spans 10 to 50 by -6 to 6, so the
    // box spans 5 to 55 by -11 to 11.
    const double W = 40, H = 12;
    const Case cases[] = {
        // The examples: leaders from the left and from above.
        {0, 0, 10, 0, QRectF(QPointF(5, -11), QPointF(55, 11)), QPointF(10, -6)},
        {0, 0, 0, 10, QRectF(QPointF(-25, -7), QPointF(25, 15)), QPointF(-20, -2)},
        // Downwards on the screen (dy > |dx|): the box sits above the anchor.
        {0, 0, 3, 10, QRectF(QPointF(-22, -7), QPointF(28, 15)), QPointF(-17, -2)},
        // From the left, the diagonal included.
        {0, 0, 10, 10, QRectF(QPointF(5, -1), QPointF(55, 21)), QPointF(10, 4)},
        {0, 0, 10, -10, QRectF(QPointF(5, -21), QPointF(55, 1)), QPointF(10, -16)},
        // Upwards: the box below the anchor.
        {0, 0, 0, -10, QRectF(QPointF(-25, -15), QPointF(25, 7)), QPointF(-20, -10)},
        // From the right, and a leader of no length: the box to the left.
        {20, 0, 10, 0, QRectF(QPointF(-35, -11), QPointF(15, 11)), QPointF(-30, -6)},
        {10, 0, 10, 0, QRectF(QPointF(-35, -11), QPointF(15, 11)), QPointF(-30, -6)},
        {10, 10, 0, 0, QRectF(QPointF(-45, -11), QPointF(5, 11)), QPointF(-40, -6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << ',' << c.y1 << " -> " << c.x2 << ',' << c.y2);
        QRectF box;
        QPointF at;
        GdcTextD2D::AnnotationPlacement(c.x1, c.y1, c.x2, c.y2, W, H, box, at);
        EXPECT_EQ(box, c.box);
        EXPECT_EQ(at, c.text);
    }
}

TEST_F(ScreenText, AnnotationIsDrawnWhereItsPlacementSays) {
    auto text = MakeText(*resource_);
    text->Text("Label");
    text->FillColor(0, 1, 0);
    float W, H;
    text->TextBound(W, H);
    text->DrawAnnotation(60, 80, 100, 80);  // from the left: box to the right of the anchor
    Finish();
    QRectF box;
    QPointF at;
    GdcTextD2D::AnnotationPlacement(60, 80, 100, 80, W, H, box, at);
    // The text starts at x = 100 and the box at 95, so 97 shows the fill clear of the ink.
    EXPECT_TRUE(Near(At(int(box.left() + 2), 80), 0, 255, 0, 10));
    EXPECT_TRUE(Near(At(int(box.right() - 3), 80), 0, 255, 0, 10));
    // This is x = 92, on the leader's own path from 60 to 100; white here shows that
    // DrawAnnotation leaves the leader line to its caller.
    EXPECT_TRUE(Near(At(int(box.left() - 3), 80), 255, 255, 255, 0));
    EXPECT_TRUE(Near(At(int(box.right() + 2), 80), 255, 255, 255, 0));
}

}  // namespace
