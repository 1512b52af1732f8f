#pragma once
// Picker buttons: a push button that shows its current choice (a line style, a line width, a marker
// shape) and, when clicked, opens a small grid of all choices under it.
//
// A choice is one cell of the grid packed in 32 bits: the column in the low 16 bits, the row in the high
// 16 bits, each read as a signed word; -1 (both words all ones) is "no choice".

#include <QPen>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <cstdint>

class QPainter;

namespace Orlo {

class CGenericPickerPopup;

/// The packed choice of a cell.
constexpr int32_t PickerChoice(int column, int row) {
    return static_cast<int32_t>((static_cast<uint32_t>(row) << 16) |
                                (static_cast<uint32_t>(column) & 0xFFFFu));
}
/// The column of a packed choice (signed: -1 for no choice).
constexpr int PickerColumn(int32_t choice) {
    return static_cast<int16_t>(static_cast<uint32_t>(choice) & 0xFFFFu);
}
/// The row of a packed choice (signed: -1 for no choice).
constexpr int PickerRow(int32_t choice) {
    return static_cast<int16_t>(static_cast<uint32_t>(choice) >> 16);
}

/// What DrawCell is handed: where to draw one choice and with what.
struct SPickerCell {
    QRect rect;
    QPainter* painter = nullptr;
    int row = 0;
    int column = 0;
    bool enabled = true;
};

/// The picker button. Its kinds say how big a cell is, how many columns and rows the grid has and how
/// one choice is drawn; the button draws the current choice beside a drop arrow.
class CGenericPicker : public QPushButton {
    Q_OBJECT
public:
    /// The notification codes the picker sends its owner through `notified`.
    enum ENotify {
        kChanged = 1,         ///< the choice changed (a new cell, or SelectValue)
        kPopupClosed = 8,     ///< the grid closed, whichever way
        kPopupChosen = 9,     ///< the grid closed with a cell chosen (the current one too)
        kPopupDismissed = 10  ///< the grid closed without a choice
    };

    explicit CGenericPicker(QWidget* parent = nullptr);
    ~CGenericPicker() override;

    /// The packed choice; -1 when there is none.
    int32_t GetValue() const { return value_; }
    /// Takes the choice and repaints, without notifying.
    void SetValue(int32_t choice);
    /// Takes the choice and notifies kChanged, as a choice made by the owner on the user's behalf.
    void SelectValue(int32_t choice);

    /// Rows of the grid, for the kinds that take them from the owner.
    int RowCount() const { return rowCount_; }
    void SetRowCount(int rows) { rowCount_ = rows; }
    bool ShowsArrow() const { return showArrow_; }
    void SetShowArrow(bool show);
    /// Where the drop arrow is drawn (empty until the button is laid out).
    QRect ArrowRect() const { return arrowRect_; }
    /// True while the grid is open.
    bool IsPopupOpen() const { return popupOpen_; }
    /// The open grid, or none.
    CGenericPickerPopup* Popup() const { return popup_; }

    /// The system's edge sizes and the size of the drop arrow (the larger of five edges and the scroll
    /// bar's arrow), in device-independent pixels.
    int EdgeWidth() const;
    int EdgeHeight() const;
    int ArrowSize() const;

    /// The size of one cell of the grid: starts as the button's size, each kind adjusts it.
    virtual void GetCellSize(QSize& size) const = 0;
    /// Draws one choice in the cell's rectangle.
    virtual void DrawCell(const SPickerCell& cell) const = 0;
    virtual int GetColumnCount() const = 0;
    virtual int GetRowCount() const = 0;
    virtual bool IsCellValid(int column, int row) const = 0;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// The grid reports how it closed: `chosen` with the cell picked, else with the choice unchanged.
    void OnPopupClosed(int32_t choice, bool chosen);

signals:
    /// A notification code (ENotify).
    void notified(int code);
    /// The grid has been opened for this choice.
    void popupOpened(int32_t choice);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    /// The pen colour of every drawing: the button text's.
    QColor TextColor() const;

private:
    void OpenPopup();
    void LayOut();

    QRect arrowRect_;
    bool popupOpen_ = false;
    int32_t value_ = -1;
    int rowCount_ = 0;
    bool showArrow_ = true;
    QPointer<CGenericPickerPopup> popup_;
};

/// The grid of choices a picker opens under itself. It grabs the mouse while open and deletes itself once
/// closed, telling its picker how: a cell chosen, or dismissed (a click outside, Escape, the application
/// losing activation).
class CGenericPickerPopup : public QWidget {
    Q_OBJECT
public:
    /// A grid for `picker` starting from `choice`, placed by Place under the picker; shown at once.
    CGenericPickerPopup(CGenericPicker& picker, int32_t choice);
    ~CGenericPickerPopup() override;

    /// Where a grid of `size` opens under a button at `button` (screen coordinates) on `screen`: at the
    /// button's bottom-left corner, moved left or right to stay on the screen, and above the button when
    /// it would pass the screen's bottom.
    static QRect Place(QSize size, const QRect& button, const QRect& screen);

    int32_t Choice() const { return choice_; }
    QSize CellSize() const { return cell_; }
    /// The cell under a point of the grid (its own coordinates): the packed choice, or -1 outside the
    /// grid or on an invalid cell.
    int32_t CellAt(QPoint point) const;
    /// The rectangle of a cell, edges included.
    QRect CellRect(int column, int row) const;

    /// Closes the grid with `choice` chosen.
    void Choose(int32_t choice);
    /// Closes the grid leaving the choice as it was.
    void Dismiss();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Finish(bool chosen);

    QPointer<CGenericPicker> picker_;
    int32_t choice_;
    QSize cell_;
    int edgeX_;
    int edgeY_;
    bool finished_ = false;
};

/// The pen of a stored line style: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 no line; any
/// other value draws solid.
Qt::PenStyle PenStyleOf(int style);

/// A line style: one column of dash styles (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot; 5 and
/// above draw nothing), as many rows as the owner sets.
class CPickerLineStyle : public CGenericPicker {
    Q_OBJECT
public:
    explicit CPickerLineStyle(QWidget* parent = nullptr);
    int GetStyle() const { return PickerRow(GetValue()); }
    void SetStyle(int style) { SetValue(PickerChoice(0, style)); }

    void GetCellSize(QSize& size) const override;
    void DrawCell(const SPickerCell& cell) const override;
    int GetColumnCount() const override { return 1; }
    int GetRowCount() const override { return RowCount(); }
    bool IsCellValid(int, int) const override { return true; }
};

/// A line width of 0 to 19: two columns of ten rows, the width being column * 10 + row.
class CPickerLineWidth : public CGenericPicker {
    Q_OBJECT
public:
    explicit CPickerLineWidth(QWidget* parent = nullptr);
    /// column * 10 + row; -1 without a choice.
    float GetWidth() const;
    /// The whole part n of `width` becomes the cell (n / 10, n % 10).
    void SetWidth(float width);

    void GetCellSize(QSize& size) const override;
    void DrawCell(const SPickerCell& cell) const override;
    int GetColumnCount() const override { return 2; }
    int GetRowCount() const override { return 10; }
    bool IsCellValid(int, int) const override { return true; }
};

/// A marker shape (0 square, 1 circle, 2 diamond, 3 cross, 4 plus, 5 triangle up, 6 triangle down,
/// 7 star; 8 and above draw nothing): one column, as many rows as the owner sets.
class CPickerMarkerStyle : public CGenericPicker {
    Q_OBJECT
public:
    explicit CPickerMarkerStyle(QWidget* parent = nullptr);
    /// The row, limited to 0 to 8 (no choice gives 0).
    int GetMarker() const;
    /// A negative marker is taken as 0.
    void SetMarker(int marker);

    void GetCellSize(QSize& size) const override;
    void DrawCell(const SPickerCell& cell) const override;
    int GetColumnCount() const override { return 1; }
    int GetRowCount() const override { return RowCount(); }
    bool IsCellValid(int, int) const override { return true; }
};

}  // namespace Orlo
