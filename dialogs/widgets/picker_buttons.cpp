/*
 * Implements a button that shows one packed choice and opens a popup grid of the others, with
 * kinds for line styles, line widths and marker shapes. A click creates the popup, which asks the
 * picker for its cell size, its counts and the drawing of each cell. Choosing or dismissing ends
 * in the popup's Finish, which reports once to OnPopupClosed; that stores the choice and notifies
 * the owner. Both widgets draw through the same DrawCell, so a kind has to cope with the button's
 * face as well as with a grid cell.
 */
#include "dialogs/widgets/picker_buttons.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

namespace Orlo {

namespace {

// The system's edge (a sunken or raised border) is two pixels wide and high at 100%.
constexpr int kEdge = 2;

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CGenericPicker

CGenericPicker::CGenericPicker(QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this, &CGenericPicker::OpenPopup);
}

CGenericPicker::~CGenericPicker() {
    // A grid still open goes with its picker without reporting to it.
    if (popup_) delete popup_.data();
}

void CGenericPicker::SetValue(int32_t choice) {
    value_ = choice;
    update();
}

// Notifies even when the choice equals the current one, unlike a pick from the grid.
void CGenericPicker::SelectValue(int32_t choice) {
    SetValue(choice);
    emit notified(kChanged);
}

void CGenericPicker::SetShowArrow(bool show) {
    showArrow_ = show;
    LayOut();
    update();
}

int CGenericPicker::EdgeWidth() const {
    return kEdge;
}

int CGenericPicker::EdgeHeight() const {
    return kEdge;
}

int CGenericPicker::ArrowSize() const {
    // The scroll bar's arrow button is as wide as the bar is thick, in either direction.
    const int thumb = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // With edges of 2 the floor is 10, so a scroll bar 16 thick gives an arrow of 16.
    return std::max(std::max(5 * EdgeWidth(), thumb), std::max(5 * EdgeHeight(), thumb));
}

QSize CGenericPicker::minimumSizeHint() const {
    const int s = ArrowSize();
    return {2 * s + 2 * EdgeWidth(), s + 2 * EdgeHeight()};
}

QSize CGenericPicker::sizeHint() const {
    // Room for the widest choice drawn (a marker's 40 pixels) beside the arrow, and its 20 pixels high.
    const QSize least = minimumSizeHint();
    return {std::max(least.width(), 72), std::max(least.height(), 20 + 2 * EdgeHeight())};
}

void CGenericPicker::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    LayOut();
}

void CGenericPicker::LayOut() {
    const int s = ArrowSize();
    const QRect r = rect();
    // Windows' right and bottom are one past the last pixel; QRect's are the last pixel.
    const int right = r.x() + r.width(), bottom = r.y() + r.height();
    // On a 72 by 24 button with an arrow of 16, this spans x 54 to 69 and y 2 to 21, inside the
    // edge on three sides.
    arrowRect_ = QRect(QPoint(right - s - EdgeWidth(), r.y() + EdgeHeight()),
                       QPoint(right - EdgeWidth() - 1, bottom - EdgeHeight() - 1));
}

QColor CGenericPicker::TextColor() const {
    // The Active group is used for an enabled button even when its window is inactive, so the
    // drawing keeps its colour when activation moves elsewhere.
    return palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
}

void CGenericPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect r = rect();
    painter.fillRect(r, palette().color(QPalette::Button));
    if (showArrow_ && arrowRect_.isValid()) {
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = arrowRect_;
        // Both relief flags are cleared first so that exactly one is set, sunken while the button
        // is pressed or the grid is open.
        arrow.state &= ~(QStyle::State_Sunken | QStyle::State_Raised | QStyle::State_HasFocus);
        arrow.state |= (isDown() || popupOpen_) ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &arrow, &painter, this);
        arrow.rect = arrowRect_.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
    }
    if (showArrow_)
        qDrawShadePanel(&painter, r, palette(), true, EdgeWidth());
    else
        qDrawShadeRect(&painter, r, palette(), true, 1, 0);
    r.adjust(EdgeWidth(), EdgeHeight(), -EdgeWidth(), -EdgeHeight());
    // The face stops just short of the arrow: on a 72 wide button with an arrow of 16, its right
    // moves from 69 to 53.
    if (showArrow_) r.setRight(r.right() - arrowRect_.width());
    if (value_ != -1) {
        // DrawCell changes the pen, brush and render hints freely; save and restore keep those and
        // the clip from leaking into the focus rectangle.
        painter.save();
        painter.setClipRect(r);
        // The cell's fields run row then column, the reverse of PickerChoice's arguments.
        DrawCell({r, &painter, PickerRow(value_), PickerColumn(value_), true});
        painter.restore();
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = r.adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void CGenericPicker::OpenPopup() {
    // The pointer clears itself when the grid is destroyed, so a click before then opens no second
    // one.
    if (popup_) return;
    popupOpen_ = true;
    update();
    popup_ = new CGenericPickerPopup(*this, value_);
    // Emitted after popup_ is assigned, so a listener can already reach the grid through Popup().
    emit popupOpened(value_);
}

// The owner hears kPopupClosed first, then kPopupChosen or kPopupDismissed, and last kChanged if a
// different cell was picked. Picking the current cell again therefore sends 8 and 9 but not 1.
void CGenericPicker::OnPopupClosed(int32_t choice, bool chosen) {
    popupOpen_ = false;
    // Read before SetValue overwrites it, for the comparison below.
    const int32_t before = value_;
    SetValue(choice);
    emit notified(kPopupClosed);
    emit notified(chosen ? kPopupChosen : kPopupDismissed);
    if (chosen && (PickerColumn(before) != PickerColumn(choice) || PickerRow(before) != PickerRow(choice)))
        emit notified(kChanged);
}

// ---------------------------------------------------------------------------------------------------------
// CGenericPickerPopup

CGenericPickerPopup::CGenericPickerPopup(CGenericPicker& picker, int32_t choice)
    : QWidget(&picker, Qt::Popup),
      picker_(&picker),
      choice_(choice),
      cell_(picker.size()),
      edgeX_(picker.EdgeWidth()),
      edgeY_(picker.EdgeHeight()) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The click that closes the grid outside it must not reach the picker again and reopen it.
    setAttribute(Qt::WA_NoMouseReplay);
    // cell_ already holds the button's size, so a kind may change just one dimension and keep the
    // other.
    picker.GetCellSize(cell_);
    // Each cell carries its own edge on all sides, inside the grid's outer edge. Eight markers of
    // 40 by 20 with edges of 2 need 4 + 44 = 48 by 4 + 8 * 24 = 196.
    const QSize size(2 * edgeX_ + picker.GetColumnCount() * (cell_.width() + 2 * edgeX_),
                     2 * edgeY_ + picker.GetRowCount() * (cell_.height() + 2 * edgeY_));
    const QRect button(picker.mapToGlobal(QPoint(0, 0)), picker.size());
    QScreen* screen = picker.screen();
    const QRect area = screen ? screen->geometry() : QRect(QPoint(0, 0), size);
    setGeometry(Place(size, button, area));
    // Having this as context ends the connection with the grid, so the lambda cannot run on a
    // destroyed one.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) Dismiss();
    });
    show();
}

CGenericPickerPopup::~CGenericPickerPopup() = default;

QRect CGenericPickerPopup::Place(QSize size, const QRect& button, const QRect& screen) {
    QRect place(QPoint(button.left(), button.bottom() + 1), size);
    const int screenRight = screen.x() + screen.width(), screenBottom = screen.y() + screen.height();
    // A grid 48 wide at x 1900 on a 1920 wide screen overshoots by 28 and moves to 1872.
    if (place.x() + place.width() > screenRight)
        place.moveLeft(place.x() - (place.x() + place.width() - screenRight));
    // Tested after the right side, so a grid wider than the screen shows its left columns.
    if (place.left() < screen.left()) place.moveLeft(screen.left());
    // With a 1080 high screen and a button at y 1000 to 1023, a grid 196 high would end at 1220,
    // so it goes above and its last pixel is at 999.
    if (place.y() + place.height() > screenBottom) place.moveBottom(button.top() - 1);
    return place;
}

// Neighbouring cells touch without a gap. CellAt inverts this arithmetic, so the two must change
// together.
QRect CGenericPickerPopup::CellRect(int column, int row) const {
    return {edgeX_ + column * (cell_.width() + 2 * edgeX_), edgeY_ + row * (cell_.height() + 2 * edgeY_),
            cell_.width() + 2 * edgeX_, cell_.height() + 2 * edgeY_};
}

int32_t CGenericPickerPopup::CellAt(QPoint point) const {
    // Checked before dividing, because integer division rounds towards zero and would put a point
    // on the left or top edge into column or row 0.
    if (!picker_ || point.x() < edgeX_ || point.y() < edgeY_) return -1;
    const int column = (point.x() - edgeX_) / (cell_.width() + 2 * edgeX_);
    // With markers 20 high and edges of 2, y 55 gives (55 - 2) / 24 = row 2. Points on the far
    // edge divide to the count itself and are refused below.
    const int row = (point.y() - edgeY_) / (cell_.height() + 2 * edgeY_);
    if (column >= picker_->GetColumnCount() || row >= picker_->GetRowCount()) return -1;
    if (!picker_->IsCellValid(column, row)) return -1;
    return PickerChoice(column, row);
}

void CGenericPickerPopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Light));
    if (picker_) {
        // The current cell is tinted, not filled solid, so its drawing in the text colour stays readable.
        QColor highlight = palette().color(QPalette::Highlight);
        highlight.setAlpha(96);
        for (int row = 0; row < picker_->GetRowCount(); ++row) {
            for (int column = 0; column < picker_->GetColumnCount(); ++column) {
                if (!picker_->IsCellValid(column, row)) continue;
                const QRect cell = CellRect(column, row);
                // Without a choice both halves are -1, which matches no cell, so nothing is
                // highlighted.
                if (PickerColumn(choice_) == column && PickerRow(choice_) == row) {
                    painter.fillRect(cell, highlight);
                    qDrawShadePanel(&painter, cell, palette(), false, 1);
                }
                const QRect inner = cell.adjusted(edgeX_, edgeY_, -edgeX_, -edgeY_);
                painter.save();
                painter.setClipRect(inner);
                picker_->DrawCell({inner, &painter, row, column, true});
                painter.restore();
            }
        }
    }
    // Drawn last so that the background and cells cannot cover the outer edge.
    qDrawShadePanel(&painter, rect(), palette(), false, edgeX_);
}

void CGenericPickerPopup::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    if (!rect().contains(at)) return Dismiss();
    const int32_t cell = CellAt(at);
    // A release on the border or on an invalid cell leaves the grid open.
    if (cell != -1) Choose(cell);
}

void CGenericPickerPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return Dismiss();
    QWidget::keyPressEvent(event);
}

void CGenericPickerPopup::closeEvent(QCloseEvent* event) {
    // Closed by Qt itself (a press outside the grid): dismissed.
    if (!finished_) Finish(false);
    event->accept();
}

void CGenericPickerPopup::Choose(int32_t choice) {
    choice_ = choice;
    Finish(true);
}

void CGenericPickerPopup::Dismiss() {
    Finish(false);
}

// Choosing, dismissing and a close by Qt all end here, and only the first call has an effect.
void CGenericPickerPopup::Finish(bool chosen) {
    if (finished_) return;
    // Set before reporting and closing, so the close event that close() sends does not report a
    // dismissal after a choice.
    finished_ = true;
    // The pointer is null once the picker is gone, and the grid then closes silently.
    if (picker_) picker_->OnPopupClosed(choice_, chosen);
    close();
}

// ---------------------------------------------------------------------------------------------------------
// The kinds

CPickerLineStyle::CPickerLineStyle(QWidget* parent) : CGenericPicker(parent) {
    SetRowCount(5);  // the styles that draw; owners set their own count
}

// The width stays that of the button, so a sample line in the grid is as long as the button is
// wide.
void CPickerLineStyle::GetCellSize(QSize& size) const {
    size.setHeight(13);
}

Qt::PenStyle PenStyleOf(int style) {
    switch (style) {
        case 1:
            return Qt::DashLine;
        case 2:
            return Qt::DotLine;
        case 3:
            return Qt::DashDotLine;
        case 4:
            return Qt::DashDotDotLine;
        case 5:
            return Qt::NoPen;
        default:
            return Qt::SolidLine;
    }
}

void CPickerLineStyle::DrawCell(const SPickerCell& cell) const {
    // PenStyleOf falls back to a solid line for unknown values, so rows outside 0 to 4 must be
    // stopped here to stay blank.
    if (cell.row < 0 || cell.row >= 5) return;
    cell.painter->setPen(QPen(TextColor(), 1, PenStyleOf(cell.row)));
    // Six down is the middle of a cell 13 high.
    const int y = cell.rect.top() + 6;
    cell.painter->drawLine(cell.rect.left(), y, cell.rect.right(), y);
}

CPickerLineWidth::CPickerLineWidth(QWidget* parent) : CGenericPicker(parent) {}

float CPickerLineWidth::GetWidth() const {
    if (GetValue() == -1) return -1;
    // Column 1, row 3 reads as 13.
    return static_cast<float>(PickerColumn(GetValue()) * 10 + PickerRow(GetValue()));
}

void CPickerLineWidth::SetWidth(float width) {
    // clamp would pass NaN through, and converting it to int is undefined.
    if (std::isnan(width)) return SetValue(-1);
    // Truncated as the cast did; limited first so that no value overflows the cast.
    const int n = static_cast<int>(std::clamp(width, -1.0f, 99999.0f));
    // 12.7 becomes 12, stored as column 1, row 2. A width of -1 or less becomes column 0, row -1:
    // not the packed "no choice", yet GetWidth still returns -1 and DrawCell draws nothing. The
    // upper limit gives column 9999, which fits the signed 16-bit half.
    SetValue(PickerChoice(n / 10, n % 10));
}

void CPickerLineWidth::GetCellSize(QSize& size) const {
    // Half the button's width for each of the two columns keeps the grid close to the button's own
    // width.
    size = QSize(size.width() / 2, 12);
}

void CPickerLineWidth::DrawCell(const SPickerCell& cell) const {
    const int n = cell.column * 10 + cell.row;
    if (n < 0) return;
    // A pen 0 wide is the thinnest line, as it is on the original device.
    QPen pen(TextColor(), n / 2);
    // A square cap would lengthen thick lines by half their width and use up the margin of 2
    // pixels left at each end.
    pen.setCapStyle(Qt::FlatCap);
    cell.painter->setPen(pen);
    const int y = cell.rect.top() + cell.rect.height() / 2;
    cell.painter->drawLine(cell.rect.left() + 2, y, cell.rect.left() + cell.rect.width() - 3, y);
}

CPickerMarkerStyle::CPickerMarkerStyle(QWidget* parent) : CGenericPicker(parent) {
    SetRowCount(8);  // the shapes that draw; owners set their own count
}

int CPickerMarkerStyle::GetMarker() const {
    return std::clamp(PickerRow(GetValue()), 0, 8);
}

void CPickerMarkerStyle::SetMarker(int marker) {
    // Only the lower end is limited here: 12 is stored as row 12 and draws nothing, while
    // GetMarker reports it as 8.
    SetValue(PickerChoice(0, std::max(marker, 0)));
}

void CPickerMarkerStyle::GetCellSize(QSize& size) const {
    size = QSize(40, 20);
}

void CPickerMarkerStyle::DrawCell(const SPickerCell& cell) const {
    QPainter& p = *cell.painter;
    const QColor colour = TextColor();
    QPen pen(colour, 2);
    p.setPen(pen);
    // The brush fills the square, circle, diamond and triangles; the shapes made of lines use the
    // pen alone.
    p.setBrush(colour);
    const int left = cell.rect.left(), top = cell.rect.top();
    const int x0 = left + 10, xm = left + 18, x1 = left + 26;
    const int y0 = top, ym = top + 8, y1 = top + 16;
    // The square and circle are centred vertically, 2 down in a cell 20 high, whereas the other
    // shapes hang from the cell's top.
    const QRect box(x0, top + (cell.rect.height() - 16) / 2, 16, 16);
    switch (cell.row) {
        case 0:
            p.drawRect(box);
            break;
        case 1:
            // Left switched on; both callers restore the painter after each cell, so the next
            // shape is not affected.
            p.setRenderHint(QPainter::Antialiasing);
            p.drawEllipse(box);
            break;
        case 2:
            p.drawPolygon(QPolygon({QPoint(x0, ym), QPoint(xm, y0), QPoint(x1, ym), QPoint(xm, y1)}));
            break;
        case 3:
            p.drawLine(x0, y0, x1, y1);
            p.drawLine(x0, y1, x1, y0);
            break;
        case 4:
            p.drawLine(x0, ym, x1, ym);
            p.drawLine(xm, y1, xm, y0);
            break;
        case 5:
            p.drawPolygon(QPolygon({QPoint(x0, y1), QPoint(xm, y0), QPoint(x1, y1)}));
            break;
        case 6:
            p.drawPolygon(QPolygon({QPoint(x0, y0), QPoint(xm, y1), QPoint(x1, y0)}));
            break;
        case 7:
            // The diagonals run from 2 to 14 down, flatter than those of the cross, and the
            // full-height vertical completes a star of three strokes.
            p.drawLine(x0, y0 + 2, x1, y0 + 14);
            p.drawLine(x0, y0 + 14, x1, y0 + 2);
            p.drawLine(xm, y1, xm, y0);
            break;
        default:
            break;
    }
}

}  // namespace Orlo
