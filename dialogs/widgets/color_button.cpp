/*
 * A push button that shows a colour on its face and lets the user change it from a pop-up. A click
 * builds the menu anew from the current settings: an optional automatic entry, the grid of named
 * colours and an optional entry for the colour dialog. Whatever the user picks goes through
 * Choose, which stores it and emits colorChanged. Texts and names set while the menu is open show
 * in it only the next time it opens.
 */
#include "dialogs/widgets/color_button.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>
#include <iterator>

#include "dialogs/modal_run.h"

namespace Orlo {

namespace {

// The rgb value carries no alpha; QColor built from a QRgb ignores that byte and is opaque.
struct SNamedColor {
    QRgb rgb;
    const char* name;
};

// The grid's colours: five rows of eight, dark to light.
const SNamedColor kColors[] = {
    {0x000000, "Black"},
    {0x993300, "Brown"},
    {0x333300, "Olive Green"},
    {0x003300, "Dark Green"},
    {0x003366, "Dark Teal"},
    {0x000080, "Dark Blue"},
    {0x333399, "Indigo"},
    {0x333333, "Gray-80%"},
    {0x800000, "Dark Red"},
    {0xFF6600, "Orange"},
    {0x808000, "Dark Yellow"},
    {0x008000, "Green"},
    {0x008080, "Teal"},
    {0x0000FF, "Blue"},
    {0x666699, "Blue-Gray"},
    {0x808080, "Gray-50%"},
    {0xFF0000, "Red"},
    {0xFF9900, "Light Orange"},
    {0x99CC00, "Lime"},
    {0x339966, "Sea Green"},
    {0x33CCCC, "Aqua"},
    {0x3366FF, "Light Blue"},
    {0x800080, "Violet"},
    {0x969696, "Gray-40%"},
    {0xFF00FF, "Pink"},
    {0xFFCC00, "Gold"},
    {0xFFFF00, "Yellow"},
    {0x00FF00, "Bright Green"},
    {0x00FFFF, "Turquoise"},
    {0x00CCFF, "Sky Blue"},
    {0x993366, "Plum"},
    {0xC0C0C0, "Gray-25%"},
    {0xFF99CC, "Rose"},
    {0xFFCC99, "Tan"},
    {0xFFFF99, "Light Yellow"},
    {0xCCFFCC, "Light Green"},
    {0xCCFFFF, "Light Turquoise"},
    {0x99CCFF, "Pale Blue"},
    {0xCC99FF, "Lavender"},
    {0xFFFFFF, "White"},
};

// The outline is drawn at size - 1 because a one-pixel pen covers one pixel more than the
// rectangle's width and height. The temporary painter ends with its statement, before the pixmap
// goes into the icon.
QIcon Swatch(const QColor& color, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    QPainter(&pixmap).drawRect(0, 0, size - 1, size - 1);
    return QIcon(pixmap);
}

}  // namespace

CColorButton::CColorButton(QWidget* parent) : QPushButton(parent), color_(Qt::black) {
    connect(this, &QPushButton::clicked, this, &CColorButton::ShowMenu);
}

CColorButton::~CColorButton() = default;

// Does not emit colorChanged, so a program can set the colour without being told of its own
// change.
void CColorButton::SetColor(const QColor& color) {
    color_ = color;
    setToolTip(NameOf(color));
    update();
}

// An empty text leaves the entry out of the menu. The colour is only offered, not made current.
void CColorButton::EnableAutomaticButton(const QString& text, const QColor& color) {
    automaticText_ = text;
    automatic_ = color;
}

void CColorButton::EnableOtherButton(const QString& text) {
    otherText_ = text;
}

// Holds one name at a time; a second call replaces the first. The tooltip is worked out again
// because the current colour may be the one just named.
void CColorButton::SetColorName(const QColor& color, const QString& name) {
    namedColor_ = color;
    colorName_ = name;
    setToolTip(NameOf(color_));
}

// The name set by SetColorName wins over the grid's own. A colour found in neither gets its hex
// form, such as #123456.
QString CColorButton::NameOf(const QColor& color) const {
    if (!colorName_.isEmpty() && color == namedColor_) return colorName_;
    for (const SNamedColor& c : kColors)
        if (QColor(c.rgb) == color) return QString::fromLatin1(c.name);
    return color.name();
}

// A click on a swatch does not close the menu by itself, so it is closed here, before listeners
// hear of the colour. Picking the current colour again still emits.
void CColorButton::Choose(const QColor& color) {
    if (menu_) menu_->close();
    SetColor(color);
    emit colorChanged(color);
}

void CColorButton::ShowMenu() {
    if (menu_) return;
    auto* menu = new QMenu(this);
    // The menu is deleted once it closes. The check at the top needs menu_ to read null from then
    // on, or the button would open only once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu_ = menu;
    if (!automaticText_.isEmpty()) {
        QAction* automatic = menu->addAction(Swatch(automatic_, 12), automaticText_);
        automatic->setObjectName(QStringLiteral("automatic"));
        connect(automatic, &QAction::triggered, this, [this] { Choose(automatic_); });
    }
    auto* grid = new QWidget(menu);
    auto* layout = new QGridLayout(grid);
    layout->setSpacing(2);
    layout->setContentsMargins(4, 4, 4, 4);
    const int count = static_cast<int>(std::size(kColors));
    for (int i = 0; i < count; ++i) {
        const QColor color(kColors[i].rgb);
        auto* swatch = new QToolButton(grid);
        swatch->setAutoRaise(true);
        swatch->setIcon(Swatch(color, 14));
        swatch->setToolTip(NameOf(color));
        swatch->setCheckable(true);
        swatch->setChecked(color == color_);
        connect(swatch, &QToolButton::clicked, this, [this, color] { Choose(color); });
        // With eight columns, index 10, Dark Yellow, lands in row 1, column 2, both counted from
        // 0.
        layout->addWidget(swatch, i / columns_, i % columns_);
    }
    // A menu holds actions, not widgets, so the grid is wrapped in one, which takes ownership of
    // it.
    auto* gridAction = new QWidgetAction(menu);
    gridAction->setDefaultWidget(grid);
    menu->addAction(gridAction);
    if (!otherText_.isEmpty()) {
        QAction* other = menu->addAction(otherText_);
        other->setObjectName(QStringLiteral("other"));
        // The dialog runs once the grid has closed, so that it is not stacked over an open pop-up.
        connect(other, &QAction::triggered, this, &CColorButton::ChooseOther, Qt::QueuedConnection);
    }
    // Returns at once with the menu still open, which is why the menu lives on the heap.
    menu->popup(mapToGlobal(rect().bottomLeft()));
}

// Cancelling the dialog changes nothing and emits nothing.
void CColorButton::ChooseOther() {
    QColorDialog dialog(color_, this);
    if (RunModal(dialog) == kDialogOk) Choose(dialog.currentColor());
}

QSize CColorButton::sizeHint() const {
    const QSize hint = QPushButton::sizeHint();
    return {std::max(hint.width(), fontMetrics().horizontalAdvance(QLatin1Char('M')) * 8), hint.height()};
}

void CColorButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect inside = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // The colour fills the button's face, with room on the right for the drop arrow.
    const int arrow = inside.height();
    // With contents 80 wide and 20 high, the arrow gets 20 and the swatch is 56 by 16. The base
    // class has painted first, so the swatch lies over the button's face.
    QRect swatch = inside.adjusted(2, 2, -2 - arrow, -2);
    QPainter painter(this);
    // A disabled button hides its colour behind the palette's grey but keeps it in color_.
    painter.fillRect(swatch, isEnabled() ? color_ : palette().color(QPalette::Disabled, QPalette::Button));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    QStyleOption down;
    down.initFrom(this);
    down.rect = QRect(swatch.right() + 2, inside.top(), arrow, inside.height()).adjusted(2, 4, -2, -4);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &down, &painter, this);
}

}  // namespace Orlo
