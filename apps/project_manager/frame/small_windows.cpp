/*
 * Builds a fixed grid of panes from nested splitters and supplies font combo boxes for toolbars.
 * The grid is a vertical splitter holding one horizontal splitter per row; the derived class makes
 * the panes, and dragging a bar in one row copies its sizes to the others. CreatePanes must
 * succeed before Pane returns anything.
 */
#include "apps/project_manager/frame/small_windows.h"

#include <QFontComboBox>

namespace Orlo::ProjectManager {

CThinSplitterWnd::CThinSplitterWnd(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
    setHandleWidth(1);
    setChildrenCollapsible(false);
}

bool CThinSplitterWnd::CreatePanes(int rows, int columns) {
    const auto inRange = [](int count) { return count >= kMinPanes && count <= kMaxPanes; };
    if (!rows_.empty() || !inRange(rows) || !inRange(columns)) return false;
    for (int row = 0; row < rows; ++row) {
        // Qt inserts a child widget into its parent splitter by itself, so the row needs no
        // addWidget call.
        auto* line = new QSplitter(Qt::Horizontal, this);
        line->setHandleWidth(1);
        line->setChildrenCollapsible(false);
        rows_.push_back(line);
        for (int column = 0; column < columns; ++column) {
            QWidget* pane = CreatePane(row, column, line);
            if (!pane) {
                // No half-made grid: a caller that is told no finds no panes either.
                for (QSplitter* made : rows_) delete made;
                rows_.clear();
                return false;
            }
            line->addWidget(pane);
        }
        connect(line, &QSplitter::splitterMoved, this, [this, line] { KeepColumnsInStep(line); });
    }
    return true;
}

QWidget* CThinSplitterWnd::Pane(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return nullptr;
    return rows_[static_cast<std::size_t>(row)]->widget(column);
}

void CThinSplitterWnd::KeepColumnsInStep(QSplitter* moved) {
    const auto sizes = moved->sizes();
    for (QSplitter* line : rows_) {
        if (line == moved || line->sizes() == sizes) continue;
        // Blocked signals keep this resize from calling back here and starting another round of
        // copying.
        const QSignalBlocker quiet(line);
        line->setSizes(sizes);
    }
}

MyCMFCToolBarComboBoxButton::MyCMFCToolBarComboBoxButton(QObject* parent) : QWidgetAction(parent) {}

QWidget* MyCMFCToolBarComboBoxButton::createWidget(QWidget* parent) {
    auto* fonts = new QFontComboBox(parent);
    fonts->setEnabled(isEnabled());
    return fonts;
}

}  // namespace Orlo::ProjectManager
