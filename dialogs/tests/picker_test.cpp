// Picker buttons: packed choices and the kinds' values, the grid's size, cells and placement, how the
// grid closes and what the owner is told, and what each choice draws.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <vector>

#include "dialogs/widgets/picker_buttons.h"

namespace {

using Orlo::CGenericPicker;
using Orlo::CGenericPickerPopup;
using Orlo::CPickerLineStyle;
using Orlo::CPickerLineWidth;
using Orlo::CPickerMarkerStyle;
using Orlo::PickerChoice;
using Orlo::PickerColumn;
using Orlo::PickerRow;

// The notification codes a picker sent, in order.
std::vector<int> Codes(const QSignalSpy& spy) {
    // The code is the first argument of each recorded signal.
    std::vector<int> codes;
    for (const QList<QVariant>& call : spy) codes.push_back(call.at(0).toInt());
    return codes;
}

TEST(Picker, KindsReadAndWriteTheirChoices) {
    // -1 stands for no choice and must survive packing and unpacking, so it is not taken apart
    // into halves.
    EXPECT_EQ(-1, PickerChoice(-1, -1));
    EXPECT_EQ(-1, PickerColumn(-1));
    EXPECT_EQ(-1, PickerRow(-1));
    // The row sits in the upper 16 bits and the column in the lower 16.
    EXPECT_EQ(0x00030001, PickerChoice(1, 3));

    CPickerLineWidth width;
    EXPECT_EQ(-1, width.GetValue());
    EXPECT_TRUE(width.ShowsArrow());
    // A width is ten times the column plus the row, with the fraction dropped: 13.7 becomes 13,
    // which is column 1, row 3.
    const struct {
        float set;
        int column, row;
        float get;
    } widths[] = {{13.7f, 1, 3, 13}, {0, 0, 0, 0}, {19.99f, 1, 9, 19}, {9, 0, 9, 9}};
    for (const auto& c : widths) {
        SCOPED_TRACE(c.set);
        width.SetWidth(c.set);
        EXPECT_EQ(c.column, PickerColumn(width.GetValue()));
        EXPECT_EQ(c.row, PickerRow(width.GetValue()));
        EXPECT_EQ(c.get, width.GetWidth());
    }

    CPickerMarkerStyle marker;
    EXPECT_EQ(0, marker.GetMarker());  // no choice
    // Rows above 8 read as marker 8.
    const struct {
        int32_t value;
        int marker;
    } markers[] = {{PickerChoice(0, 12), 8}, {PickerChoice(0, 5), 5}, {PickerChoice(0, 8), 8}};
    for (const auto& c : markers) {
        marker.SetValue(c.value);
        EXPECT_EQ(c.marker, marker.GetMarker());
    }
    // A negative marker is raised to 0 rather than stored as no choice.
    marker.SetMarker(-3);
    EXPECT_EQ(PickerChoice(0, 0), marker.GetValue());
    marker.SetMarker(6);
    EXPECT_EQ(PickerChoice(0, 6), marker.GetValue());

    CPickerLineStyle style;
    style.SetStyle(3);
    EXPECT_EQ(PickerChoice(0, 3), style.GetValue());
    EXPECT_EQ(3, style.GetStyle());
}

TEST(Picker, GridSizeCellsAndPlacement) {
    QWidget window;
    CPickerLineWidth width(&window);
    width.resize(80, 24);
    window.show();
    // The drop arrow sits inside the right edge, as wide as its size, as high as the button within edges.
    const int s = width.ArrowSize();
    EXPECT_GE(s, 10);
    EXPECT_EQ(QRect(80 - s - 2, 2, s, 24 - 4), width.ArrowRect());
    EXPECT_EQ(QSize(2 * s + 4, s + 4), width.minimumSizeHint());
    QTest::mouseClick(&width, Qt::LeftButton);
    CGenericPickerPopup* popup = width.Popup();
    ASSERT_NE(nullptr, popup);
    // Cells of half the button's width and 12 high, each with an edge of 2 on every side.
    EXPECT_EQ(QSize(40, 12), popup->CellSize());
    // Two columns of 40 + 4 plus the outer edge of 2 on both sides give 92, and ten rows of 12 + 4
    // plus the same edge give 164. The placements further down use this size.
    EXPECT_EQ(QSize(2 * 2 + 2 * (40 + 4), 2 * 2 + 10 * (12 + 4)), popup->size());
    // The second point is one pixel inside column 1, row 3, which starts at (46, 50). The third is
    // the last pixel of the last cell, so one more to the right or down is already on the outer
    // edge and gives -1.
    const struct {
        QPoint at;
        int32_t cell;
    } points[] = {
        {{3, 3}, PickerChoice(0, 0)},
        {{2 + 44 + 1, 2 + 3 * 16 + 1}, PickerChoice(1, 3)},
        {{2 + 87, 2 + 159}, PickerChoice(1, 9)},
        {{1, 40}, -1},  // the outer edge
        {{2 + 88, 40}, -1},
        {{40, 2 + 160}, -1},  // past the grid
    };
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p.at.x() << "," << p.at.y());
        EXPECT_EQ(p.cell, popup->CellAt(p.at));
    }
    popup->Dismiss();

    const QRect screen(0, 0, 800, 600);
    // Below the button is preferred. At x 760 a grid 92 wide would end at 852, so it moves left to
    // 708. At y 500 it would end at 524 + 164 = 688, past 600, so it goes above and starts at 336.
    const struct {
        const char* name;
        QRect button;
        QPoint topLeft;
    } places[] = {
        {"under the button", {100, 100, 80, 24}, {100, 124}},
        {"past the right edge", {760, 100, 80, 24}, {800 - 92, 124}},
        {"left of the screen", {-30, 100, 80, 24}, {0, 124}},
        {"near the bottom: above", {100, 500, 80, 24}, {100, 500 - 164}},
    };
    for (const auto& c : places) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QRect(c.topLeft, QSize(92, 164)), CGenericPickerPopup::Place({92, 164}, c.button, screen));
    }
}

TEST(Picker, NearTheScreensBottomTheGridOpensAbove) {
    QWidget window;
    CPickerMarkerStyle marker(&window);
    marker.SetRowCount(4);
    marker.resize(72, 24);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Leaves too little room under the button for four rows.
    window.setGeometry(screen.left() + 50, screen.bottom() - 60, 120, 40);
    window.show();
    QTest::mouseClick(&marker, Qt::LeftButton);
    ASSERT_NE(nullptr, marker.Popup());
    // Read back after showing, in screen coordinates like the grid's own geometry.
    const QRect button(marker.mapToGlobal(QPoint(0, 0)), marker.size());
    // QRect's bottom is its last row inside, so a grid that touches the button from above ends one
    // less than the button's top.
    EXPECT_EQ(button.top() - 1, marker.Popup()->geometry().bottom());
    marker.Popup()->Dismiss();
}

// Each way of closing the grid: what becomes the choice and what the owner hears, in order.
TEST(Picker, ClosingTheGridTellsTheOwner) {
    enum EAct { kOutside, kSameCell, kOtherCell, kEscape, kOnTheEdge, kOwnerSelects };
    const struct {
        const char* name;
        EAct act;
        int32_t value;
        // While the grid is still open nothing has been notified, as the edge case shows, so 8
        // belongs to the closing and comes first. 9 follows when a cell was clicked and 10 when
        // the grid was left without a choice. 1 reports a changed value and comes last; it is the
        // only code when the owner selects a value without opening the grid.
        std::vector<int> codes;
        bool open;
    } cases[] = {
        {"a click outside", kOutside, PickerChoice(0, 2), {8, 10}, false},
        {"the current cell", kSameCell, PickerChoice(0, 2), {8, 9}, false},
        {"another cell", kOtherCell, PickerChoice(0, 4), {8, 9, 1}, false},
        {"Escape", kEscape, PickerChoice(0, 2), {8, 10}, false},
        {"the grid's edge", kOnTheEdge, PickerChoice(0, 2), {}, true},
        {"the owner", kOwnerSelects, PickerChoice(0, 5), {1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        CPickerLineStyle picker(&window);
        picker.SetRowCount(6);
        picker.resize(80, 24);
        // Done before the spies are attached, so this change is not among the recorded codes.
        picker.SetStyle(2);
        window.show();
        QSignalSpy notified(&picker, &CGenericPicker::notified);
        QSignalSpy opened(&picker, &CGenericPicker::popupOpened);
        if (c.act == kOwnerSelects) {
            picker.SelectValue(PickerChoice(0, 5));
        } else {
            QTest::mouseClick(&picker, Qt::LeftButton);
            ASSERT_EQ(1, opened.count());
            // The opening signal carries the choice in force at that moment.
            EXPECT_EQ(PickerChoice(0, 2), opened.at(0).at(0).toInt());
            EXPECT_TRUE(picker.IsPopupOpen());
            CGenericPickerPopup* popup = picker.Popup();
            ASSERT_NE(nullptr, popup);
            const auto centre = [&](int row) { return popup->CellRect(0, row).center(); };
            switch (c.act) {
                case kOutside:
                    // A negative x puts the click to the left of the grid, though the grid is the
                    // widget that receives it.
                    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-10, popup->height() / 2));
                    break;
                case kSameCell:
                    QTest::mouseClick(popup, Qt::LeftButton, {}, centre(2));
                    break;
                case kOtherCell:
                    QTest::mouseClick(popup, Qt::LeftButton, {}, centre(4));
                    break;
                case kEscape:
                    QTest::keyClick(popup, Qt::Key_Escape);
                    break;
                default:
                    // Within the outer edge of 2 pixels, so it hits no cell and the grid stays
                    // open.
                    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(1, 1));
                    break;
            }
        }
        EXPECT_EQ(c.value, picker.GetValue());
        EXPECT_EQ(c.codes, Codes(notified));
        EXPECT_EQ(c.open, picker.IsPopupOpen());
        if (!c.open) {
            // The grid is deleted through a posted event, which is not handled here without a
            // running event loop. Sending it by hand lets the check below see the result.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(nullptr, picker.Popup());  // the grid deleted itself
        }
    }
}

// What a choice draws in a white cell: the bounding box of its dark pixels (empty when it draws nothing)
// and how many there are.
struct SDrawn {
    QRect box;
    int pixels = 0;
};
// Paints one cell into an image of the cell's size and scans each pixel. Dark means a grey value
// under 128, so the faint rims of smoothed edges are left out of the box and the count.
SDrawn Drawn(const CGenericPicker& picker, int column, int row, QSize cell) {
    QImage image(cell, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter has its own block so that it is finished before the pixels are read.
        QPainter painter(&image);
        // The row comes before the column here, the reverse of PickerChoice.
        picker.DrawCell({QRect(QPoint(0, 0), cell), &painter, row, column, true});
    }
    SDrawn drawn;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                // Uniting with an empty rectangle gives the other one, so the first dark pixel
                // starts the box.
                drawn.box |= QRect(x, y, 1, 1);
                ++drawn.pixels;
            }
    return drawn;
}

TEST(Picker, EachChoiceDrawsItsShape) {
    CPickerLineStyle style;
    CPickerLineWidth width;
    CPickerMarkerStyle marker;
    const struct {
        const char* name;
        // A reference, so the three pickers have to be declared before the table and outlive it.
        const CGenericPicker& picker;
        int column, row;
        QSize cell;
        QRect box;    // empty: nothing drawn
        bool broken;  // a dashed line: gaps along it
    } cases[] = {
        {"solid line 6 below the top", style, 0, 0, {60, 13}, {0, 6, 60, 1}, false},
        {"dash-dot-dot line", style, 0, 4, {60, 13}, {0, 6, 60, 1}, true},
        {"style 5 draws nothing", style, 0, 5, {60, 13}, {}, false},
        {"width 0: the thinnest line", width, 0, 0, {40, 12}, {2, 6, 35, 1}, false},
        {"width 17: 8 pixels through the middle", width, 1, 7, {40, 12}, {2, 2, 35, 8}, false},
        {"filled square, centred", marker, 0, 0, {40, 20}, {9, 1, 18, 18}, false},
        {"cross", marker, 0, 3, {40, 20}, {9, -1, 18, 18}, false},
        {"triangle up", marker, 0, 5, {40, 20}, {9, -1, 18, 18}, false},
        {"marker 8 draws nothing", marker, 0, 8, {40, 20}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SDrawn drawn = Drawn(c.picker, c.column, c.row, c.cell);
        const QRect& box = drawn.box;
        if (c.box.isEmpty()) {
            EXPECT_TRUE(box.isEmpty())
                << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
            // The edges of an empty box mean nothing, so they are not compared.
            continue;
        }
        // A pen's width spreads a pixel either way of its geometric line; a dashed line may end in a gap.
        const QRect clipped = c.box & QRect(QPoint(0, 0), c.cell);
        EXPECT_NEAR(clipped.left(), box.left(), 1);
        EXPECT_NEAR(clipped.right(), box.right(), c.broken ? 4 : 1);
        EXPECT_NEAR(clipped.top(), box.top(), 1);
        EXPECT_NEAR(clipped.bottom(), box.bottom(), 1);
        if (c.box.height() == 1) {
            // In a line one pixel high, fewer dark pixels than the box is wide means there are
            // gaps. A solid line has at least one for each column.
            EXPECT_EQ(c.broken, drawn.pixels < box.width());
        }
    }
}

}  // namespace
