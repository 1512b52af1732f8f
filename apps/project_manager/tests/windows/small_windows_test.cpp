/*
 * Exercises the small window helpers through real widgets: a splitter grid that builds its panes
 * through an overridable factory, a font combo box living in a toolbar, and a button with a
 * replaceable tooltip. The grid tests use a subclass that logs each pane it makes and can decline
 * one, so creation order and the handling of a failed pane can both be observed.
 */
#include "apps/project_manager/frame/small_windows.h"

#include <gtest/gtest.h>

#include <QFontComboBox>
#include <QLabel>
#include <QToolBar>

#include "testing/ui/modal_script.h"

namespace Orlo::ProjectManager {
namespace {

/// Labels for panes; refuses the pane named in `refuse`.
class Grid : public CThinSplitterWnd {
public:
    // Row and column -1 match no pane, so a grid refuses nothing unless a test sets both.
    int refuseRow = -1, refuseColumn = -1;
    std::vector<std::pair<int, int>> made;

protected:
    QWidget* CreatePane(int row, int column, QWidget* parent) override {
        if (row == refuseRow && column == refuseColumn) return nullptr;
        made.emplace_back(row, column);
        return new QLabel(QStringLiteral("%1,%2").arg(row).arg(column), parent);
    }
};

class SmallWindows : public Testing::ApplicationTest {};

TEST_F(SmallWindows, AThinSplitterMakesOnlyWholeGridsOfTwoToSixteen) {
    const struct {
        int rows, columns;
        bool made;
    } cases[] = {{2, 2, true},  {16, 2, true},  {2, 16, true}, {1, 2, false},
                 {2, 1, false}, {17, 2, false}, {2, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
        // Each case needs a fresh grid, because one that has been made refuses a second
        // CreatePanes.
        Grid grid;
        EXPECT_EQ(grid.CreatePanes(c.rows, c.columns), c.made);
        EXPECT_EQ(grid.RowCount(), c.made ? c.rows : 0);
        EXPECT_EQ(grid.ColumnCount(), c.made ? c.columns : 0);
    }

    Grid grid;
    ASSERT_TRUE(grid.CreatePanes(2, 3));
    EXPECT_EQ((grid.made), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}))
        << "row by row";
    EXPECT_EQ(qobject_cast<QLabel*>(grid.Pane(1, 2))->text(), "1,2");
    EXPECT_EQ(grid.Pane(2, 0), nullptr);
    EXPECT_EQ(grid.handleWidth(), 1);
    EXPECT_FALSE(grid.CreatePanes(2, 3)) << "a grid is made once";

    Grid refused;
    // In row order pane (1,0) comes third, so two labels already exist when the refusal arrives.
    refused.refuseRow = 1;
    refused.refuseColumn = 0;
    EXPECT_FALSE(refused.CreatePanes(2, 2));
    EXPECT_EQ(refused.RowCount(), 0);
    EXPECT_EQ(refused.Pane(0, 0), nullptr) << "no half-made grid";
}

TEST_F(SmallWindows, TheColumnsOfEveryRowMoveTogether) {
    Grid grid;
    ASSERT_TRUE(grid.CreatePanes(2, 2));
    grid.resize(400, 300);
    grid.show();
    auto* top = qobject_cast<QSplitter*>(grid.widget(0));
    auto* bottom = qobject_cast<QSplitter*>(grid.widget(1));
    ASSERT_TRUE(top && bottom);
    // 100 + 299 leaves one pixel of the 400 for the handle. setSizes does not emit splitterMoved,
    // so the test emits it by hand as a drag would.
    top->setSizes({100, 299});
    emit top->splitterMoved(100, 1);
    EXPECT_EQ(bottom->sizes(), top->sizes());
}

TEST_F(SmallWindows, TheFontComboAndTheToolTipButtonFollowTheirOwners) {
    QToolBar bar;
    MyCMFCToolBarComboBoxButton fonts;
    bar.addAction(&fonts);
    auto* combo = qobject_cast<QFontComboBox*>(bar.widgetForAction(&fonts));
    ASSERT_NE(combo, nullptr);
    // Only the action is disabled; the combo box the toolbar holds for it must follow.
    fonts.setEnabled(false);
    EXPECT_FALSE(combo->isEnabled());

    CToolTipButton button(QStringLiteral("Apply"));
    button.SetTooltip(QStringLiteral("first"));
    button.SetTooltip(QStringLiteral("second"));
    EXPECT_EQ(button.toolTip(), "second");
}

}  // namespace
}  // namespace Orlo::ProjectManager
