/*
 * Paints markers, handles, lines and text boxes onto a small white picture and checks single
 * pixels to prove size, place and colour. A test changes a copy of the common style, hands it to
 * the drawing context, draws, and then ends the painter to get the picture. Sizes in the style are
 * points and become pixels at 96 dpi, so the expected positions follow from that conversion.
 * Measuring, colours and fonts are checked without pixels.
 */
#include "apps/line_viewer/interp/i_draw.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstring>

#include "testing/ui/modal_script.h"

namespace Trevan {
namespace {

using Orlo::POINT;
using Orlo::DB::SLineSettings;

constexpr QRgb kWhite = 0xFFFFFFFF;

// Line, marker edge and marker fill each get a pure colour of their own, so one pixel tells which
// part was drawn there. Colours hold red in the lowest byte, which makes 0x0000FF red.
SLineSettings Style() {
    SLineSettings s;
    s.line_color = 0x0000FF;  // red
    s.line_weight = 3;
    s.line_type = 2;
    s.marker_style = 0;
    s.marker_color = 0x00FF00;    // green
    s.marker_bgcolor = 0xFF0000;  // blue
    s.marker_size = 5;
    s.marker_type = 2;
    std::strcpy(s.font_name, "Arial");
    // The size is in tenths of a point with a minus sign, so -98 means 9.8 points.
    s.font_size = -98;
    s.font_color = 0;
    s.font_background_color = 0xFFFFFF;
    return s;
}

/// A white picture painted through a drawing context at 96 dpi.
struct Canvas {
    // The picture is declared before the painter so that it is destroyed after it; a painter must
    // not outlive what it paints on.
    QImage image{120, 120, QImage::Format_ARGB32};
    QPainter painter;
    CIDraw draw{96, 96};
    Canvas() {
        image.fill(Qt::white);
        painter.begin(&image);
        draw.Attach(&painter);
    }
    // The painter is ended before the picture is handed out, so the drawing is complete when
    // pixels are read. Nothing can be drawn afterwards.
    QImage Done() {
        painter.end();
        return image;
    }
};

bool Blank(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kWhite) return false;
    return true;
}

class IDrawTest : public Orlo::Testing::ApplicationTest {};

TEST_F(IDrawTest, ColoursAreOpaqueAndHandlesTakeTheContrastOfTheMarkerColour) {
    EXPECT_EQ(CIDraw::ColourOf(0x00332211), QColor(0x11, 0x22, 0x33, 255));
    const struct {
        int r, g, b;
        int cr, cg, cb;
    } cases[] = {
        {128, 128, 128, 0, 0, 0},      // grey turns black
        {100, 200, 50, 255, 55, 205},  // a middle channel below 128 goes to 255, the others invert
        {97, 161, 0, 158, 94, 255},    // just outside the middle band: inverted
        {98, 160, 127, 255, 0, 255},   // the band's ends
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        // Packs the channels with red lowest, the layout the colour functions expect: 100, 200, 50
        // becomes 0x32C864.
        const uint32_t reference = static_cast<uint32_t>(c.r | (c.g << 8) | (c.b << 16));
        EXPECT_EQ(CIDraw::ContrastColour(reference), QColor(c.cr, c.cg, c.cb));
    }
}

TEST_F(IDrawTest, ASelectedMarkerOfFivePointsAt96DpiHasASelectionSquareOfHalfExtentFive) {
    SLineSettings style = Style();
    // Middle grey is chosen because its contrast colour is black, which can be told from the
    // marker's own grey edge and blue fill.
    style.marker_color = 128 | (128 << 8) | (128 << 16);
    Canvas c;
    c.draw.SetLineSettings(&style);
    c.draw.DrawMarker({60, 60}, true, false);
    const QImage image = c.Done();
    // The selection square's edge is drawn in the handle colour (black for grey) five pixels out.
    EXPECT_EQ(QColor(image.pixel(55, 60)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(65, 60)), QColor(Qt::black));
    // The pixels just beyond the edge are checked too, which fixes the half extent at exactly five
    // and not merely at least five.
    EXPECT_EQ(image.pixel(54, 60), kWhite);
    EXPECT_EQ(image.pixel(66, 60), kWhite);
    // The marker itself: half extent round(5 * 96 / 144) = 3, filled with the background colour.
    EXPECT_EQ(QColor(image.pixel(57, 60)), QColor(128, 128, 128));
    EXPECT_EQ(QColor(image.pixel(60, 60)), QColor(0, 0, 255));
    EXPECT_EQ(image.pixel(56, 60), kWhite);
}

TEST_F(IDrawTest, WithoutMarkersNothingIsDrawnAndHandlesTakeTheLineWeightOrFivePixels) {
    SLineSettings style = Style();
    style.marker_type = 0;
    {
        Canvas c;
        c.draw.SetLineSettings(&style);
        // Even with both flags set, a style without markers leaves the picture untouched.
        c.draw.DrawMarker({60, 60}, true, true);
        EXPECT_TRUE(Blank(c.Done()));
    }
    const struct {
        const char* name;
        int lineType, weight;
        int reach;
    } cases[] = {
        {"line weight 6: round(96 * 6 / 144) + 2", 2, 6, 6},
        {"line weight 3: round(2) + 2", 2, 3, 4},
        {"no line: 5 pixels", 0, 6, 5},
        {"weight 0: 5 pixels", 2, 0, 5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        style.line_type = k.lineType;
        style.line_weight = k.weight;
        Canvas c;
        c.draw.SetLineSettings(&style);
        EXPECT_EQ(c.draw.HandleReach(), k.reach);
        c.draw.DrawHandle({60, 60}, 0);
        const QImage image = c.Done();
        // The corner strokes start at the corners of the reach square, in the marker colour.
        EXPECT_EQ(QColor(image.pixel(60 - k.reach, 60 - k.reach)), QColor(0, 255, 0));
        EXPECT_EQ(QColor(image.pixel(60 + k.reach, 60 + k.reach)), QColor(0, 255, 0));
        // One pixel further out along the diagonal is still white, so the reach is not larger than
        // stated.
        EXPECT_EQ(image.pixel(60 - k.reach - 1, 60 - k.reach - 1), kWhite);
        EXPECT_EQ(image.pixel(60, 60), kWhite);  // the middle stays clear
    }
}

TEST_F(IDrawTest, WithoutALineTypePolylinesAreSkippedButBoxesAndTextBoxesAreOutlined) {
    SLineSettings style = Style();
    style.line_type = 0;
    style.line_weight = 1;
    {
        Canvas c;
        c.draw.SetLineSettings(&style);
        // Three points would give two visible lines, so a blank picture shows that the whole
        // polyline was skipped.
        c.draw.DrawPolyline({{10, 10}, {100, 100}, {10, 100}}, false, 0, false, false);
        EXPECT_TRUE(Blank(c.Done()));
    }
    {
        Canvas c;
        c.draw.SetLineSettings(&style);
        c.draw.DrawRect({{10, 10}, {50, 40}}, false, false);
        const QImage image = c.Done();
        EXPECT_EQ(QColor(image.pixel(30, 10)), QColor(255, 0, 0));
        EXPECT_EQ(QColor(image.pixel(50, 25)), QColor(255, 0, 0));
        // The rectangle is just outlined; its inside keeps the white of the picture.
        EXPECT_EQ(image.pixel(30, 25), kWhite);
    }
    {
        Canvas c;
        style.font_background_color = 0x00FFFF;  // yellow
        c.draw.SetLineSettings(&style);
        c.draw.DrawTextBox({}, {10, 10, 60, 30}, "", false, false);
        const QImage image = c.Done();
        EXPECT_EQ(QColor(image.pixel(40, 10)), QColor(255, 0, 0));
        // Unlike the plain rectangle, the text box is filled, with the font's background colour,
        // even when its text is empty.
        EXPECT_EQ(QColor(image.pixel(40, 25)), QColor(255, 255, 0));
    }
    // The counterpart to the first block: with a line type set a polyline does appear, so the
    // blank picture there came from the missing type.
    style.line_type = 2;
    Canvas c;
    c.draw.SetLineSettings(&style);
    c.draw.DrawPolyline({{10, 10}, {100, 10}}, false, 0, false, false);
    EXPECT_EQ(QColor(c.Done().pixel(50, 10)), QColor(255, 0, 0));
}

TEST_F(IDrawTest, EveryMarkerFigureDrawsWithinItsSquareAndTheUnknownOnesDrawNothing) {
    SLineSettings style = Style();
    // 12 points at 96 dpi give 12 * 96 / 144 = 8 pixels to each side of the centre.
    style.marker_size = 12;  // half extent 8
    for (int figure = 0; figure <= 8; ++figure) {
        SCOPED_TRACE(figure);
        style.marker_style = figure;
        Canvas c;
        c.draw.SetLineSettings(&style);
        c.draw.DrawMarker({60, 60}, false, false);
        const QImage image = c.Done();
        int inside = 0;
        bool outside = false;
        // Each pixel is visited, and one that differs from white even slightly counts as drawn.
        // Figures 0 to 7 must leave some inside the square and none outside; 8 is unknown and must
        // leave none at all.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) == kWhite) continue;
                if (std::abs(x - 60) <= 8 && std::abs(y - 60) <= 8)
                    ++inside;
                else
                    outside = true;
            }
        EXPECT_FALSE(outside);
        EXPECT_EQ(inside > 0, figure < 8);
    }
}

TEST_F(IDrawTest, TextBoxesAreMeasuredAndPlacedBesideThePointerAndStylesAreBuiltOncePerChange) {
    SLineSettings style = Style();
    Canvas c;
    c.draw.SetLineSettings(&style);
    // The same settings given twice must not build the pens and fonts again, so the count stays at
    // one. The changed font style further down raises it to two.
    c.draw.SetLineSettings(&style);
    EXPECT_EQ(c.draw.StyleBuilds(), 1);
    Orlo::DB::Rect box;
    // The second point is the pointer's tip. The box starts at its x of 40 and is centred on its
    // height of 50, with half the height rounded down.
    c.draw.MeasureTextBox("Text", {{10, 50}, {40, 50}}, box);
    EXPECT_GT(box.Width, 4);
    EXPECT_GT(box.Height, 4);
    EXPECT_EQ(box.X, 40);  // to the right of a pointer that points right
    EXPECT_EQ(box.Y, 50 - box.Height / 2);
    Orlo::DB::Rect wider;
    c.draw.MeasureTextBox("Text Text", {{10, 50}, {40, 50}}, wider);
    EXPECT_GT(wider.Width, box.Width);
    SLineSettings bold = style;
    // The style is a set of bits: 1 is bold and 8 is struck out. Italic is not set and must stay
    // off.
    bold.font_style = 1 | 8;
    c.draw.SetLineSettings(&bold);
    EXPECT_EQ(c.draw.StyleBuilds(), 2);
    const QFont font = CIDraw::FontOf(bold, 96);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.strikeOut());
    EXPECT_FALSE(font.italic());
    // A point is 1/72 inch, so 9.8 * 96 / 72 = 13.07, which rounds to 13 pixels.
    EXPECT_EQ(font.pixelSize(), 13);  // 9.8 points at 96 dpi
    c.Done();
}

}  // namespace
}  // namespace Trevan
