#pragma once
// Small window classes the project manager's views and dialogs share: a split window with one-pixel
// bars, a toolbar's font combo box, and a button with its own tool tip.

#include <QPushButton>
#include <QSplitter>
#include <QWidgetAction>
#include <vector>

namespace Orlo::ProjectManager {

/// A split window of a fixed grid of panes, rows and columns of 2 to 16 each, with bars one pixel wide
/// that draw nothing. The panes of one column keep one width in every row. A derived class makes each pane.
class CThinSplitterWnd : public QSplitter {
public:
    static constexpr int kMinPanes = 2;
    static constexpr int kMaxPanes = 16;

    explicit CThinSplitterWnd(QWidget* parent = nullptr);

    /// Makes the grid, row by row, each pane through CreatePane. False, with no pane left, when a count
    /// is out of range, the grid exists already, or a pane could not be made.
    bool CreatePanes(int rows, int columns);
    int RowCount() const { return static_cast<int>(rows_.size()); }
    int ColumnCount() const { return rows_.empty() ? 0 : rows_.front()->count(); }
    /// The pane at (row, column), or none.
    QWidget* Pane(int row, int column) const;

protected:
    /// The pane at (row, column), made as a child of `parent`; none when it cannot be made.
    virtual QWidget* CreatePane(int row, int column, QWidget* parent) = 0;

private:
    void KeepColumnsInStep(QSplitter* moved);

    std::vector<QSplitter*> rows_;
};

/// A toolbar's font combo box: each toolbar or menu the action is added to gets its own QFontComboBox,
/// enabled and shown with the action.
class MyCMFCToolBarComboBoxButton : public QWidgetAction {
public:
    explicit MyCMFCToolBarComboBoxButton(QObject* parent = nullptr);

protected:
    QWidget* createWidget(QWidget* parent) override;
};

/// A push button whose tool tip is set, and changed, by SetTooltip.
class CToolTipButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    void SetTooltip(const QString& text) { setToolTip(text); }
};

}  // namespace Orlo::ProjectManager
