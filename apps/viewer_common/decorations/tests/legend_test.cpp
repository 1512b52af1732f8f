/*
 * Checks how a legend text is broken into rows, measured and painted, and how that text is built
 * from the user's items. The fixture keeps a white image, an open painter and a legend that was
 * given the address of the text, so a test can change the text or the rectangle and ask the legend
 * again. Row widths are read after GetSize or Draw, and the painter is ended before ink is
 * counted. The text tests need no painter: they compare the string and the switches that the call
 * writes back.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "apps/viewer_common/decorations/legend.h"
#include "apps/viewer_common/decorations/legend_text.h"
#include "apps/viewer_common/decorations/tests/decoration_test_support.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "testing/ui/modal_script.h"

namespace {

using namespace Orlo;
using Orlo::Testing::InkIn;
using Orlo::Testing::TestFont;
using Orlo::Testing::WhiteImage;

// Member order matters: the painter is declared after the image and so is destroyed before it, as
// Qt requires, and the legend goes before the font and text whose addresses it was given.
class Legend : public Orlo::Testing::ApplicationTest {
protected:
    void SetUp() override {
        image_ = WhiteImage(600, 400);
        painter_.begin(&image_);
        legend_.Init(&font_, &text_, POS_BOTTOM);
        legend_.SetTextColour(Qt::black);
    }

    int TextHeight() { return DeviceFontMetrics(font_.Font(), painter_).height(); }
    int Width(const QString& s) { return DeviceFontMetrics(font_.Font(), painter_).horizontalAdvance(s); }
    /// One millimetre on the 96-dpi image.
    static int Margin() { return 4; }

    CPrgFont font_ = TestFont();
    QString text_;
    QImage image_;
    QPainter painter_;
    CLegend legend_;
};

TEST_F(Legend, RowsWrapCentredEachAddingATextLine) {
    text_ = QStringLiteral("\tFreq: \t250 MHz \tVel: \t0.100 m/ns \tPalette: \tgrey");
    legend_.SetLegendRect({0, 0, 600, 100});
    const int oneRow = legend_.GetSize(painter_).height();
    // A margin of 4 above and below the text; 1 mm at 96 dpi is 96 / 25.4 = 3.78, rounded to 4.
    EXPECT_EQ(oneRow, TextHeight() + 2 * Margin());
    ASSERT_EQ(legend_.RowWidths().size(), 1u);

    // Narrow enough for one pair a row: three rows, each adding the text height + 3.
    const int pair = Width(QStringLiteral("Vel: 0.100 m/ns"));
    // Taking off both margins leaves pair + 10 inside, too little for a second pair beside the
    // first.
    legend_.SetLegendRect({100, 0, 100 + pair + 2 * Margin() + 10, 100});
    EXPECT_EQ(legend_.GetSize(painter_).height(), oneRow + 2 * (TextHeight() + 3));
    ASSERT_EQ(legend_.RowWidths().size(), 3u);

    // Each row is centred on its own width.
    legend_.SetLegendRect({100, 0, 100 + pair + 2 * Margin() + 10, 200});
    legend_.Draw(painter_);
    painter_.end();
    const int innerLeft = 100 + Margin(), innerRight = 100 + pair + Margin() + 10;
    const int rowTop = Margin() + 2 * (TextHeight() + 3);  // the short "Palette: grey" row
    int first = -1, last = -1;
    for (int x = innerLeft; x < innerRight; ++x)
        if (InkIn(image_, {x, rowTop, x + 1, rowTop + TextHeight()}) > 0) {
            if (first < 0) first = x;
            last = x;
        }
    ASSERT_GE(first, 0);
    // Left blank against right blank. The tolerance of 4 allows for rounding and for glyphs that
    // do not fill their advance width.
    EXPECT_NEAR((first - innerLeft) - (innerRight - 1 - last), 0, 4);
    // The inside is 10 wider than the Vel pair, so a row of that width would start about 5 in. The
    // shorter row must start further right, which shows that it is not simply aligned with the
    // wider one.
    EXPECT_GT(first - innerLeft, 5);
}

TEST_F(Legend, StyleLettersAndEmptyLinesAreDropped) {
    // The V stands before the first tab, outside any label, and the double newline encloses an
    // empty line that must not become a third row.
    text_ = QStringLiteral("V\tVel: \t1\n\n\tS%: \t50");
    legend_.SetLegendRect({0, 0, 600, 100});
    legend_.Draw(painter_);
    // Two lines, each a row of its own; the V went.
    ASSERT_EQ(legend_.RowWidths().size(), 2u);
    EXPECT_EQ(legend_.RowWidths()[0], Width(QStringLiteral("Vel: 1")));
}

TEST_F(Legend, AnEmptyTextIsAFrameOneLineHigh) {
    legend_.SetLegendRect({0, 0, 600, 100});
    EXPECT_EQ(legend_.GetSize(painter_), QSize(600, TextHeight() + 2 * Margin()));
}

TEST_F(Legend, AColourBarWithoutRoomMovesDown) {
    const auto red = [](ORLOCBitmap* bitmap) { bitmap->GetBitmap()->fill(Qt::red); };
    ASSERT_TRUE(legend_.SetColourBar(red, nullptr, 0, 0, 40, 20));
    const QString pair = QStringLiteral("\tPalette: \tgrey");
    // Label and value are measured apart, each with its blank.
    const int pairWidth = Width(QStringLiteral("Palette: ")) + Width(QStringLiteral("grey "));
    struct SCase {
        int room;  // left in the row after the pair
        std::vector<int> rows;
    };
    // The bar is 40 wide. With 19 left it moves to a second row at its full width; with 20 left it
    // stays on the row and is narrowed to those 20.
    for (const SCase& c : {SCase{19, {pairWidth, 40}}, SCase{20, {pairWidth + 20}}}) {
        const int inner = pairWidth + c.room;
        text_ = pair + QStringLiteral(" \t \tcolbar");
        legend_.SetLegendRect({0, 0, inner + 2 * Margin(), 200});
        legend_.GetSize(painter_);
        EXPECT_EQ(legend_.RowWidths(), c.rows) << c.room;
    }
    // No colour map: the bar takes no room.
    EXPECT_FALSE(legend_.SetColourBar({}, nullptr, 0, 0, 100, 20));
    // Text and rectangle are left from the last pass, with 20 free for a bar, so the missing bar
    // alone explains the narrower row.
    legend_.GetSize(painter_);
    EXPECT_EQ(legend_.RowWidths(), std::vector<int>{pairWidth});
    // A bar that fits goes on the row.
    ASSERT_TRUE(legend_.SetColourBar(red, nullptr, 0, 0, 40, 20));
    legend_.SetLegendRect({0, 0, 600, 200});
    legend_.GetSize(painter_);
    EXPECT_EQ(legend_.RowWidths(), std::vector<int>{pairWidth + 40});
}

TEST_F(Legend, ManyRowsStayInTheBox) {
    for (int i = 0; i < 40; ++i) text_ += QStringLiteral("\tItem %1: \tsome value %1").arg(i);
    legend_.SetLegendRect({50, 300, 250, 360});
    legend_.GetSize(painter_);
    // The 3 units added between rows alone come to 39 * 3 = 117, so the rows cannot fit the box
    // height of 60 and drawing has to stop at its edges.
    EXPECT_GE(legend_.RowWidths().size(), 40u);
    legend_.Draw(painter_);
    painter_.end();
    // One pixel inside the box, so the frame line does not count as text.
    EXPECT_GT(InkIn(image_, {51, 301, 249, 359}), 0);
    EXPECT_EQ(InkIn(image_, {0, 0, 600, 300}), 0);
    EXPECT_EQ(InkIn(image_, {0, 360, 600, 400}), 0);
    EXPECT_EQ(InkIn(image_, {250, 0, 600, 400}), 0);
}

TEST_F(Legend, APairWiderThanTheBoxTakesARowAlone) {
    text_ = QStringLiteral("\tA very long label: \tand a very long value indeed \tS%: \t5");
    legend_.SetLegendRect({0, 0, 120, 200});
    legend_.GetSize(painter_);
    const int inner = 120 - 2 * Margin();
    // The wide pair is recorded with the inner width, 120 - 8 = 112, instead of its own, and the
    // next pair starts a new row.
    EXPECT_EQ(legend_.RowWidths(), (std::vector<int>{inner, Width(QStringLiteral("S%: 5"))}));
    legend_.Draw(painter_);
    painter_.end();
    EXPECT_EQ(InkIn(image_, {121, 0, 600, 400}), 0);
}

// The text from the user's items, in the order of their positions.
TEST(LegendText, ItemsInTheirOrder) {
    SLegendTextInput in;
    in.legendDisplay = true;
    in.frequencyMHz = 249.6;
    in.velocity = SMeasure(0.1, Enum<UNIT_TYPE>(65544));
    in.sensitivity = 50;
    in.contrast = 70;
    in.collectionDate = QStringLiteral("2024-05-01");
    in.paletteName = QStringLiteral("grey");
    in.gainDescription = QStringLiteral("AGC");
    // 3.048 / 0.3048 gives the 10.000 ft expected below.
    in.backgroundWidthMetres = 3.048;
    in.displayUnit = UNIT_TYPE::FOOT;
    in.linePositions = true;
    in.gpsStart = QStringLiteral("N1");
    in.gpsEnd = QStringLiteral("N2");
    struct SCase {
        const char* what;
        std::vector<std::pair<int, int>> on;  // item, position
        bool dewow, background;
        const char* text;
    };
    // The position decides the order, not the item: in the first case the collection date at 1
    // comes before the frequency at 3, and the gap up to 12 adds nothing.
    const SCase cases[] = {
        {"positions 1, 3, 12",
         {{LEGEND_FREQUENCY, 3}, {LEGEND_COLLECTED, 1}, {LEGEND_SENSITIVITY_CONTRAST, 12}},
         false,
         false,
         "\tCol: \t2024-05-01 \tFreq: \t250 MHz \tS%: \t50 \tC%: \t70"},
        {"velocity and palette",
         {{LEGEND_VELOCITY, 2}, {LEGEND_PALETTE, 5}},
         false,
         false,
         "\tVel: \t0.100 m/ns \tPalette: \tgrey"},
        {"gain without dewow", {{LEGEND_GAIN_FILTER, 1}}, false, false, "\tGain/Filter: \tAGC"},
        {"gain after dewow", {{LEGEND_GAIN_FILTER, 1}}, true, false, "\tGain/Filter: \tDewow + AGC"},
        {"colour bar and GPS",
         {{LEGEND_COLOUR_BAR, 1}, {LEGEND_GPS, 2}},
         false,
         false,
         "\t \tcolbar \tGPS Start: \tN1 \tGPS End: \tN2 "},
        {"background off adds nothing",
         {{LEGEND_BACKGROUND, 1}, {LEGEND_FREQUENCY, 2}},
         false,
         false,
         "\tFreq: \t250 MHz"},
        {"background width in the display unit",
         {{LEGEND_BACKGROUND, 1}},
         false,
         true,
         "\tBackground Subtraction \t(Filter Width(ft): 10.000)"},
    };
    for (const SCase& c : cases) {
        // A fresh copy for each case, because SetLegendString can switch items and the legend off
        // in its argument.
        SLegendTextInput input = in;
        // Gives the items distinct positions from 1 up; the 20 added next makes that 21 up, above
        // the highest case position of 12, so no two items tie.
        for (int i = 0; i < LEGEND_ITEM_COUNT; ++i) input.items[std::size_t(i)] = {false, i + 1};
        // Move the items out of the way of the positions the case uses.
        for (auto& item : input.items) item.position += 20;
        for (const auto& [item, position] : c.on) input.items[std::size_t(item)] = {true, position};
        input.dewow = c.dewow;
        input.backgroundSubtraction = c.background;
        EXPECT_EQ(SetLegendString(input), QString::fromUtf8(c.text)) << c.what;
        EXPECT_TRUE(input.legendDisplay) << c.what;
    }
}

TEST(LegendText, NothingToShowSwitchesTheLegendOff) {
    SLegendTextInput in;
    in.legendDisplay = true;
    EXPECT_EQ(SetLegendString(in), QString());
    EXPECT_FALSE(in.legendDisplay);

    // The GPS item alone on a line without positions: it goes off, and the legend with it.
    in.legendDisplay = true;
    // linePositions is not set here, which is what turns the item off.
    in.items[LEGEND_GPS] = {true, 1};
    in.gpsStart = QStringLiteral("N1");
    EXPECT_EQ(SetLegendString(in), QString());
    EXPECT_FALSE(in.items[LEGEND_GPS].on);
    EXPECT_FALSE(in.legendDisplay);

    // Legend display off: nothing, and the items stay as they are.
    SLegendTextInput off;
    off.items[LEGEND_FREQUENCY] = {true, 1};
    EXPECT_EQ(SetLegendString(off), QString());
    EXPECT_TRUE(off.items[LEGEND_FREQUENCY].on);
    // HasLegendItems goes by the items and not by legendDisplay, so it still reports the
    // frequency.
    EXPECT_TRUE(HasLegendItems(off, false));
    EXPECT_FALSE(off.legendDisplay);
}

}  // namespace
