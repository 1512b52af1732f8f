#pragma once
// The two grids of the view-settings pages: the legend grid (a column of check boxes whose rows the page
// reorders) and the processing grid (plain, drop-list and check-box cells, some of them numbers). Both
// tell their page of a click, a key or a finished edit by a signal that the page receives queued, so it
// sees the cell after the grid has finished with it (a check box already toggled, a drop list already
// holding its new value). The page connects with itself as the receiver, so nothing reaches it once it
// is gone.

#include <QStyledItemDelegate>
#include <QTableWidget>
#include <functional>

namespace Trevan {

/// The kinds of cell of the grids.
enum ESetupCellType : int { kCellPlain = 0, kCellDropList = 1, kCellCheckBox = 2 };

/// The per-cell integer that marks a processing cell as a number field.
inline constexpr int kNumericCellMarker = 1001;

/// Roles of a grid cell beside Qt's own.
enum ESetupCellRole : int {
    kCellTypeRole = Qt::UserRole + 1,  ///< an ESetupCellType
    kCellParamRole,                    ///< the cell's integer (kNumericCellMarker for a number)
    kCellChoicesRole,                  ///< a drop list's choices (QStringList)
};

/// Makes the check-box cell of a grid: the label and the check state; a read-only cell cannot be
/// toggled.
QTableWidgetItem* MakeCheckCell(const QString& label, bool checked, bool readOnly);

/// True for a number field's text as it may be typed: digits with at most one decimal point.
bool IsNumericCellText(const QString& text);

/// The legend grid.
class MyCug : public QTableWidget {
    Q_OBJECT
public:
    explicit MyCug(QWidget* parent = nullptr);

    /// The rows that are selected now, in order.
    std::vector<int> SelectedRows() const;

signals:
    /// A row was clicked: once as the button goes down and once as it comes up.
    void RowClicked(int row);
    /// A key went down in the grid (a Qt key code).
    void KeyPressed(int key);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

/// The processing grid.
class MyPCug : public QTableWidget {
    Q_OBJECT
public:
    explicit MyPCug(QWidget* parent = nullptr);

    /// Makes a cell of a kind; a drop list gets its choices, a number field the marker.
    void SetCell(int row, int column, ESetupCellType type, const QString& text, bool numeric = false,
                 const QStringList& choices = {});
    ESetupCellType CellType(int row, int column) const;
    bool IsNumeric(int row, int column) const;
    /// The hint shown over a cell (empty: none).
    void SetHintSource(std::function<QString(int column, int row)> source) { hints_ = std::move(source); }

signals:
    /// A cell's value was changed (or its edit ended, even when cancelled).
    void CellChanged(int row);

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    friend class CSetupCellDelegate;
    std::function<QString(int, int)> hints_;
};

/// The editors of the processing grid's cells: a line edit (numbers filtered as typed) or a drop list.
class CSetupCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CSetupCellDelegate(MyPCug& grid) : QStyledItemDelegate(&grid), grid_(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    MyPCug& grid_;
};

}  // namespace Trevan
