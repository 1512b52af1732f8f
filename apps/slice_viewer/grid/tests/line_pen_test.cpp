// The grid's line pens draw each stored line style as the style picker of the settings dialogs shows it:
// the grid keeps its own table so that it draws without the widget library.
#include <gtest/gtest.h>

#include "apps/slice_viewer/grid/grid_lines.h"
#include "dialogs/widgets/picker_buttons.h"

namespace Orlo::Kordel {
namespace {

TEST(KordelLinePen, EveryStoredStyleDrawsAsThePickerShowsIt) {
    for (int style = -1; style <= 7; ++style) {
        const QPen pen = PenOf(0x0000FF, style, 3);
        EXPECT_EQ(pen.style(), Orlo::PenStyleOf(style)) << style;
        EXPECT_EQ(pen.width(), 3);
        EXPECT_EQ(pen.color(), QColor(255, 0, 0));
    }
    EXPECT_EQ(PenOf(0, 5, 1).style(), Qt::NoPen);
}

}  // namespace
}  // namespace Orlo::Kordel
