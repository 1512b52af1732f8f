#include "apps/line_viewer/dialogs/toolbar_combo_box.h"

#include <QAction>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QWheelEvent>

namespace Trevan {

namespace {

/// Draws an item as usual, moved right to leave room for a small square in the button-text colour
/// 10 pixels from its left edge.
class CSquareItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kIndent = 10;
    static constexpr int kSquare = 8;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QRect square(option.rect.left() + kIndent, option.rect.center().y() - kSquare / 2 + 1, kSquare,
                           kSquare);
        const bool enabled = option.state.testFlag(QStyle::State_Enabled);
        painter->fillRect(square, option.palette.color(enabled ? QPalette::Active : QPalette::Disabled,
                                                       QPalette::ButtonText));
    }
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The text starts after the square.
        option->rect.adjust(kIndent + kSquare + 4, 0, 0, 0);
    }
};

}  // namespace

CToolbarComboBox::CToolbarComboBox(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new CSquareItemDelegate(this));
    setFocusPolicy(Qt::StrongFocus);
}

bool CToolbarComboBox::CreateOnToolBar(QToolBar* toolbar, int width, int controlId, QAction* replaced) {
    if (!toolbar || !replaced || !toolbar->actions().contains(replaced)) return false;
    toolbar_ = toolbar;
    controlId_ = controlId;
    setFixedWidth(width);
    // The toolbar's font, so the combo reads like the buttons around it.
    setFont(toolbar->font());
    toolbar->insertWidget(replaced, this);
    toolbar->removeAction(replaced);
    show();
    return true;
}

void CToolbarComboBox::wheelEvent(QWheelEvent* event) {
    if (wheelLocked_) {
        event->ignore();  // to the window below, which scrolls
        return;
    }
    QComboBox::wheelEvent(event);
}

}  // namespace Trevan
