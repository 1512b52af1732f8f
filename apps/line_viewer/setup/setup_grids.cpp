/*
 * Shows and edits the cells of the two settings grids and tells the page by signals when something
 * happened in them. The legend grid passes mouse and key events to Qt first and signals
 * afterwards, so selection and check marks are already up to date. In the processing grid SetCell
 * stores each cell's kind, number marker and choices in the item's data roles, and the delegate
 * reads these to pick an editor. A change is reported through CellChanged, from closeEditor for
 * edited text and from the delegate's editorEvent for a toggled check box.
 */
#include "apps/line_viewer/setup/setup_grids.h"

#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolTip>

namespace Trevan {

namespace {

/// What both grids share: white cells, one column width, no top heading and no side heading.
void SetUpGrid(QTableWidget& grid) {
    grid.horizontalHeader()->setDefaultSectionSize(60);
    grid.horizontalHeader()->hide();
    grid.verticalHeader()->hide();
    grid.setAcceptDrops(false);
    QPalette palette = grid.palette();
    palette.setColor(QPalette::Base, Qt::white);
    grid.setPalette(palette);
}

// Built once, on first use. Every part is optional, so an empty text, "." and ".5" match as well
// as "12.5", which lets a number be cleared and typed step by step. "1.2.3", a minus sign and an
// exponent do not match.
const QRegularExpression& NumericPattern() {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]*\\.?[0-9]*$"));
    return pattern;
}

}  // namespace

// The new item belongs to the caller until it is put into a table, which then owns it.
QTableWidgetItem* MakeCheckCell(const QString& label, bool checked, bool readOnly) {
    auto* item = new QTableWidgetItem(label);
    item->setData(kCellTypeRole, kCellCheckBox);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Without this flag Qt draws the check mark but ignores clicks and the space key on it. The
    // cell stays enabled, so its row can still be selected and moved.
    if (!readOnly) flags |= Qt::ItemIsUserCheckable;
    item->setFlags(flags);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setForeground(Qt::black);
    return item;
}

bool IsNumericCellText(const QString& text) {
    return NumericPattern().match(text).hasMatch();
}

// Clicks select whole rows, several with Ctrl or Shift. Switching off the edit triggers stops text
// editing only; Qt still toggles check boxes, because that goes through the delegate's event
// handling.
MyCug::MyCug(QWidget* parent) : QTableWidget(parent) {
    SetUpGrid(*this);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Rows are tested from the top down, so the first entry is the topmost selected row, whichever was
// clicked first.
std::vector<int> MyCug::SelectedRows() const {
    std::vector<int> rows;
    for (int r = 0; r < rowCount(); ++r)
        if (selectionModel()->isRowSelected(r, QModelIndex())) rows.push_back(r);
    return rows;
}

void MyCug::mousePressEvent(QMouseEvent* event) {
    // The base class must run first, so that the selection already includes this click when
    // RowClicked is emitted.
    QTableWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const int row = rowAt(static_cast<int>(event->position().y()));
    if (row >= 0) emit RowClicked(row);
}

// Qt toggles a check box as the button comes up, so this second signal of a click is the one after
// which the new check state can be read. Below the last row rowAt gives -1 and nothing is sent.
void MyCug::mouseReleaseEvent(QMouseEvent* event) {
    QTableWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const int row = rowAt(static_cast<int>(event->position().y()));
    if (row >= 0) emit RowClicked(row);
}

void MyCug::keyPressEvent(QKeyEvent* event) {
    QTableWidget::keyPressEvent(event);
    emit KeyPressed(event->key());
}

MyPCug::MyPCug(QWidget* parent) : QTableWidget(parent) {
    SetUpGrid(*this);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // A view does not take ownership of its delegate; this one is freed with the grid because its
    // constructor makes the grid its parent.
    setItemDelegate(new CSetupCellDelegate(*this));
}

void MyPCug::SetCell(int row, int column, ESetupCellType type, const QString& text, bool numeric,
                     const QStringList& choices) {
    // An existing item is reused and its roles are overwritten, so a cell can be given another
    // kind by a second call.
    auto* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row, column, cell);
    }
    cell->setData(kCellTypeRole, type);
    cell->setData(kCellParamRole, numeric ? kNumericCellMarker : 0);
    cell->setData(kCellChoicesRole, choices);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (type == kCellCheckBox) {
        flags |= Qt::ItemIsUserCheckable;
        cell->setText(QString());
        // The text of a check cell is its state, not a label: "True", "t" and "1" check it, while
        // "False", "0" and an empty text do not, as toInt gives 0 for anything that is not a
        // number.
        cell->setCheckState(text.startsWith(QLatin1Char('T'), Qt::CaseInsensitive) || text.toInt() > 0
                                ? Qt::Checked
                                : Qt::Unchecked);
    } else {
        flags |= Qt::ItemIsEditable;
        cell->setText(text);
        cell->setTextAlignment(numeric ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                                       : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    cell->setFlags(flags);
}

// A cell without an item counts as plain, and so does an item without the role, since an unset
// value reads as 0.
ESetupCellType MyPCug::CellType(int row, int column) const {
    const auto* cell = item(row, column);
    return cell ? static_cast<ESetupCellType>(cell->data(kCellTypeRole).toInt()) : kCellPlain;
}

bool MyPCug::IsNumeric(int row, int column) const {
    const auto* cell = item(row, column);
    return cell && cell->data(kCellParamRole).toInt() == kNumericCellMarker;
}

// For a check box the trigger is replaced by none, yet the event still goes to the base class,
// which offers it to the delegate's editorEvent, and that does the toggling.
bool MyPCug::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // A check box is toggled, never edited as text.
    if (index.isValid() && CellType(index.row(), index.column()) == kCellCheckBox &&
        trigger != AllEditTriggers)
        return QTableWidget::edit(index, NoEditTriggers, event);
    return QTableWidget::edit(index, trigger, event);
}

void MyPCug::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Taken before the base call, because closing with Tab moves the current cell on; the signal
    // must name the row that was edited.
    const QModelIndex index = currentIndex();
    QTableWidget::closeEditor(editor, hint);
    if (!index.isValid()) return;
    const ESetupCellType type = CellType(index.row(), index.column());
    // A drop list of fixed choices tells only of a finished selection; a text or number field tells of
    // every ended edit, a cancelled one included.
    if (type == kCellDropList && !IsNumeric(index.row(), index.column()) &&
        hint == QAbstractItemDelegate::RevertModelCache)
        return;
    emit CellChanged(index.row());
}

bool MyPCug::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip && hints_) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        // The hint source takes the column first and the row second, the reverse of SetCell and
        // CellType.
        const QString text = index.isValid() ? hints_(index.column(), index.row()) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QTableWidget::viewportEvent(event);
}

// Picks the editor from the cell's roles. A numeric drop list is editable, so the user may pick a
// choice or type another number; a plain one allows only its choices. A check box gets no editor.
QWidget* CSetupCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                          const QModelIndex& index) const {
    const auto type = static_cast<ESetupCellType>(index.data(kCellTypeRole).toInt());
    const bool numeric = index.data(kCellParamRole).toInt() == kNumericCellMarker;
    if (type == kCellCheckBox) return nullptr;
    if (type == kCellDropList) {
        auto* combo = new QComboBox(parent);
        combo->addItems(index.data(kCellChoicesRole).toStringList());
        combo->setEditable(numeric);
        // Must follow setEditable: a combo box without a line edit has nothing to put the
        // validator on.
        if (numeric) combo->setValidator(new QRegularExpressionValidator(NumericPattern(), combo));
        // createEditor is const, but the delegate's signals are not, hence the cast.
        auto* self = const_cast<CSetupCellDelegate*>(this);
        // Picking a choice ends the edit at once. The value is committed before the editor closes,
        // otherwise the choice would be lost.
        connect(combo, &QComboBox::activated, self, [self, combo] {
            emit self->commitData(combo);
            emit self->closeEditor(combo, QAbstractItemDelegate::SubmitModelCache);
        });
        return combo;
    }
    auto* edit = new QLineEdit(parent);
    if (numeric) edit->setValidator(new QRegularExpressionValidator(NumericPattern(), edit));
    return edit;
}

void CSetupCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A text that is not among the choices is kept as typed text in an editable list; a fixed
        // list stays on its first choice.
        const int at = combo->findText(text);
        if (at >= 0)
            combo->setCurrentIndex(at);
        else if (combo->isEditable())
            combo->setEditText(text);
        return;
    }
    // Editing a number keeps its text only when that text is a number as it may be typed.
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setText(text);
}

void CSetupCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QString text = combo->currentText();
        // An empty choice is refused.
        if (text.isEmpty()) return;
        model->setData(index, text, Qt::DisplayRole);
        return;
    }
    // Unlike a drop list, a line edit that was cleared does store an empty text.
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) model->setData(index, edit->text(), Qt::DisplayRole);
}

// Qt also reports an event as handled when nothing was toggled, such as the press on a check box
// before its release. Comparing the state before and after gives one CellChanged for each real
// toggle.
bool CSetupCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QVariant before = index.data(Qt::CheckStateRole);
    const bool handled = QStyledItemDelegate::editorEvent(event, model, option, index);
    if (handled && index.data(kCellTypeRole).toInt() == kCellCheckBox &&
        index.data(Qt::CheckStateRole) != before)
        emit grid_.CellChanged(index.row());
    return handled;
}

}  // namespace Trevan
