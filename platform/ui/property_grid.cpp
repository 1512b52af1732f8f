/*
 * Shows named properties as a tree with a name and a value column, and a description panel below
 * that is hidden at first. The property objects hold the data; a row stores the address of its
 * property, and a shown property points back to its row and grid. An edit runs from the delegate's
 * editor to CommitValue, which converts the text to the type of the present value, stores it,
 * redraws the row and emits propertyChanged. Setters called from code redraw without that signal.
 * Rows have to go before the properties they point to.
 */
#include "platform/ui/property_grid.h"

#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <optional>

namespace Orlo::Ui {

namespace {

constexpr int kNameColumn = 0;
constexpr int kValueColumn = 1;
// The role under which a row's name column holds the address of its property; PropertyOf reads it
// back.
constexpr int kPropertyRole = Qt::UserRole + 1;

// Decides whether the editor gets the printed value without the spaces around it. Bool is not
// counted as a number.
bool IsNumber(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Float:
        case QMetaType::Double:
            return true;
        default:
            return false;
    }
}

// Checks the bounds before narrowing: 70000 for a Short gives none instead of wrapping to 4464. T
// must be a type whose limits fit in qlonglong; the largest qulonglong would turn into -1 here and
// refuse good numbers, so that type has its own case in Convert.
template <class T>
std::optional<QVariant> InRange(qlonglong number) {
    if (number < static_cast<qlonglong>(std::numeric_limits<T>::min()) ||
        number > static_cast<qlonglong>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return QVariant::fromValue(static_cast<T>(number));
}

/// The user's text as a value of the type `like` holds; none when it does not convert. Numbers are
/// read in the "C" notation the grid prints them in, and in the user's locale.
std::optional<QVariant> Convert(const QString& text, const QVariant& like) {
    const QString trimmed = text.trimmed();
    // The "C" notation is tried first, so "1.234" is read as 1.234 even where the user's locale
    // takes the dot as a thousands mark. The locale is asked only when the first reading fails.
    const auto read = [](auto parse) {
        bool ok = false;
        auto value = parse(QLocale::c(), ok);
        if (!ok) value = parse(QLocale(), ok);
        return ok ? std::optional(value) : std::nullopt;
    };
    switch (like.typeId()) {
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: {
            const auto number =
                read([&trimmed](const QLocale& locale, bool& ok) { return locale.toLongLong(trimmed, &ok); });
            if (!number) return std::nullopt;
            switch (like.typeId()) {
                case QMetaType::Short:
                    return InRange<qint16>(*number);
                case QMetaType::UShort:
                    return InRange<quint16>(*number);
                case QMetaType::Int:
                // A Long is kept to the 32-bit range whatever the platform's long is, and the
                // result is held as an Int: 3000000000 is refused.
                case QMetaType::Long:
                    return InRange<qint32>(*number);
                case QMetaType::UInt:
                case QMetaType::ULong:
                    return InRange<quint32>(*number);
                case QMetaType::ULongLong:
                    return *number < 0 ? std::nullopt
                                       : std::optional(QVariant::fromValue(static_cast<qulonglong>(*number)));
                default:
                    return QVariant::fromValue(*number);
            }
        }
        case QMetaType::Float:
        case QMetaType::Double: {
            const auto number =
                read([&trimmed](const QLocale& locale, bool& ok) { return locale.toDouble(trimmed, &ok); });
            if (!number) return std::nullopt;
            if (like.typeId() == QMetaType::Float) return QVariant::fromValue(static_cast<float>(*number));
            return QVariant::fromValue(*number);
        }
        case QMetaType::Bool:
            // The words FormatProperty prints, in upper or lower case; other texts such as "1" or
            // "yes" are refused.
            if (trimmed.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return QVariant(true);
            if (trimmed.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return QVariant(false);
            return std::nullopt;
        default:
            // Other types take the text untrimmed, as a string, so spaces the user typed at either
            // end are kept.
            return QVariant(text);
    }
}

/// A path field with a button that opens the grid's file picker.
class FilePickEditor : public QWidget {
public:
    FilePickEditor(QWidget* parent, const PropertyGrid& grid, const QString& filter, bool editable)
        : QWidget(parent), edit_(new QLineEdit(this)) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Without free editing the path cannot be typed, but the button can still change it.
        edit_->setReadOnly(!editable);
        edit_->setFrame(false);
        auto* browse = new QToolButton(this);
        browse->setText(QStringLiteral("..."));
        browse->setObjectName(QStringLiteral("browse"));
        layout->addWidget(edit_, 1);
        layout->addWidget(browse);
        // The view gives focus to the editor as a whole; the proxy passes it on to the line, so
        // typing can start at once.
        setFocusProxy(edit_);
        // The picker is looked up at the click, so one set after the editor opened is used. The
        // chosen path only fills the line and reaches the property when the delegate commits the
        // editor; an empty path, as after a cancel, leaves the line alone.
        connect(browse, &QToolButton::clicked, this, [this, &grid, filter] {
            const auto& picker = grid.GetFilePicker();
            const QString path = picker ? picker(this, edit_->text(), filter) : QString();
            if (!path.isEmpty()) edit_->setText(path);
        });
    }
    QLineEdit* Edit() const { return edit_; }

private:
    QLineEdit* edit_;
};

/// Edits the value column with the editor the property's value asks for.
class PropertyDelegate : public QStyledItemDelegate {
public:
    explicit PropertyDelegate(PropertyGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    // Picks the editor in a fixed order: a combo when there are options, then the file field, then
    // a plain line; a null result means the cell is not edited. AllowEdit(false) rules out only
    // the plain line: a combo can then still be picked from, and a file field still has its
    // button.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        const PropertyGridProperty* property = At(index);
        if (!property || index.column() != kValueColumn || property->IsGroup() || !property->IsEnabled())
            return nullptr;
        if (!property->Options().isEmpty()) {
            auto* combo = new QComboBox(parent);
            combo->addItems(property->Options());
            combo->setEditable(property->AllowEdit());
            combo->setFrame(false);
            return combo;
        }
        if (property->IsFilePick())
            return new FilePickEditor(parent, grid_, property->FileFilter(), property->AllowEdit());
        if (!property->AllowEdit()) return nullptr;
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const PropertyGridProperty* property = At(index);
        if (!property) return;
        // setModelData builds the same text to see whether the user changed anything. The two
        // expressions must stay alike, or closing an untouched editor would count as an edit.
        const QString text =
            IsNumber(property->Value()) ? property->FormatProperty().trimmed() : property->FormatProperty();
        // FilePickEditor has no Q_OBJECT, so it is told apart by dynamic_cast, while the Qt
        // widgets can use qobject_cast.
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const int at = combo->findText(text);
            if (at >= 0) combo->setCurrentIndex(at);
            // An editable combo can also show a value that is not among its options.
            if (combo->isEditable()) combo->setEditText(text);
        } else if (auto* pick = dynamic_cast<FilePickEditor*>(editor)) {
            pick->Edit()->setText(text);
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(text);
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        PropertyGridProperty* property = At(index);
        if (!property) return;
        QString text;
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            text = combo->currentText();
        else if (auto* pick = dynamic_cast<FilePickEditor*>(editor))
            text = pick->Edit()->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            text = edit->text();
        else
            return;
        // An unchanged text leaves the value (and its print form) as it was.
        const QString shown =
            IsNumber(property->Value()) ? property->FormatProperty().trimmed() : property->FormatProperty();
        if (text == shown) return;
        // The answer is not needed: a text that does not convert leaves the property as it was,
        // and the row still shows the old value.
        grid_.CommitValue(property, text);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        // The editor takes the whole cell, where the base class would give it the style's text
        // area.
        editor->setGeometry(option.rect);
    }

private:
    // Only the name column carries the property's address, so an index in the value column is
    // first moved there.
    PropertyGridProperty* At(const QModelIndex& index) const {
        return PropertyGrid::PropertyOf(grid_.Tree()->itemFromIndex(index.siblingAtColumn(kNameColumn)));
    }
    PropertyGrid& grid_;
};

QString DefaultFilePick(QWidget* parent, const QString& current, const QString& filter) {
    QFileDialog dialog(parent, QString(), current, filter);
    // AnyFile also accepts the name of a file that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!current.isEmpty()) dialog.selectFile(current);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
}

}  // namespace

// A group carries no value: the delegate makes no editor for it and CommitValue refuses it.
PropertyGridProperty::PropertyGridProperty(const QString& groupName, std::uintptr_t data)
    : name_(groupName), data_(data), group_(true) {}

PropertyGridProperty::PropertyGridProperty(const QString& name, const QVariant& value,
                                           const QString& description, std::uintptr_t data)
    : name_(name), value_(value), description_(description), data_(data) {}

PropertyGridProperty::~PropertyGridProperty() = default;

// Gives the text for both the row and the editor, so Convert has to be able to read it back. Bool
// is spelled out here because QVariant would print it in lower case.
QString PropertyGridProperty::FormatProperty() const {
    if (value_.typeId() == QMetaType::Bool)
        return value_.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value_.toString();
}

// Before the property is in a grid there is no row to redraw; the setters then only store, and
// AttachItems draws the result later.
void PropertyGridProperty::Refresh() {
    if (grid_ && item_) grid_->UpdateProperty(this);
}

void PropertyGridProperty::SetName(const QString& name) {
    name_ = name;
    Refresh();
}

// Takes a value of whatever type as it is, without marking the property modified or emitting
// propertyChanged. The type given here is the one later edits are converted to.
void PropertyGridProperty::SetValue(const QVariant& value) {
    value_ = value;
    Refresh();
}

void PropertyGridProperty::SetDescription(const QString& description) {
    description_ = description;
    // The description is not part of the row, so only the panel can need a redraw, and only while
    // it shows this property.
    if (grid_ && grid_->CurrentProperty() == this) grid_->ShowDescription(this);
}

void PropertyGridProperty::Enable(bool enabled) {
    enabled_ = enabled;
    Refresh();
}

void PropertyGridProperty::AllowEdit(bool allow) {
    // Read when an editor is made, so there is no row to redraw; an editor already open stays as
    // it is.
    allowEdit_ = allow;
}

void PropertyGridProperty::AddOption(const QString& option, bool) {
    // The flag says whether the option may be picked; every option given here can be.
    options_.push_back(option);
}

void PropertyGridProperty::RemoveAllOptions() {
    options_.clear();
}

void PropertyGridProperty::SetFilePick(const QString& filter) {
    filePick_ = true;
    fileFilter_ = filter;
}

// Takes ownership of the item, which must not be null. Under a property already shown, the new
// rows are made at once; otherwise they come when AttachItems walks down from the parent.
void PropertyGridProperty::AddSubItem(std::unique_ptr<PropertyGridProperty> item) {
    item->parent_ = this;
    PropertyGridProperty& added = *item;
    subItems_.push_back(std::move(item));
    if (grid_ && item_) grid_->AttachItems(added, item_);
}

PropertyGridProperty* PropertyGridProperty::SubItem(int index) const {
    return index >= 0 && index < SubItemsCount() ? subItems_[index].get() : nullptr;
}

void PropertyGridProperty::Expand(bool expand) {
    // Kept in the property too, so a value set before there is a row is applied by AttachItems.
    // Show does the same for visibility.
    expanded_ = expand;
    if (item_) item_->setExpanded(expand);
}

void PropertyGridProperty::Show(bool show) {
    visible_ = show;
    if (item_) item_->setHidden(!show);
}

// Searches depth first, starting with this property itself; when several hold the same data, the
// first one met is returned.
PropertyGridProperty* PropertyGridProperty::FindSubItemByData(std::uintptr_t data) {
    if (data_ == data) return this;
    for (auto& item : subItems_)
        if (PropertyGridProperty* found = item->FindSubItemByData(data)) return found;
    return nullptr;
}

PropertyGrid::PropertyGrid(QWidget* parent)
    : QWidget(parent),
      tree_(new QTreeWidget(this)),
      description_(new QLabel(this)),
      filePicker_(DefaultFilePick) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    tree_->setObjectName(QStringLiteral("propertyTree"));
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    tree_->setAllColumnsShowFocus(true);
    tree_->setIndentation(tree_->fontMetrics().height());
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed);
    // A view does not own its delegate; this one is a child of the grid and is freed with it.
    tree_->setItemDelegate(new PropertyDelegate(*this));
    tree_->header()->setStretchLastSection(true);
    tree_->header()->setSectionResizeMode(kNameColumn, QHeaderView::Interactive);
    description_->setObjectName(QStringLiteral("propertyDescription"));
    description_->setWordWrap(true);
    description_->setTextFormat(Qt::RichText);
    description_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    description_->setFrameShape(QFrame::StyledPanel);
    description_->setMargin(3);
    description_->setMinimumHeight(description_->fontMetrics().lineSpacing() * 3 + 8);
    // The width hint is ignored, so a long description wraps instead of forcing the grid wider.
    description_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    description_->setHidden(true);
    layout->addWidget(tree_, 1);
    layout->addWidget(description_);

    // Folding done by the user is written back, so the property's own flag keeps agreeing with the
    // tree.
    connect(tree_, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* item) {
        if (PropertyGridProperty* property = PropertyOf(item)) property->expanded_ = true;
    });
    connect(tree_, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) {
        if (PropertyGridProperty* property = PropertyOf(item)) property->expanded_ = false;
    });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        PropertyGridProperty* property = PropertyOf(current);
        ShowDescription(property);
        emit currentPropertyChanged(property);
    });
    tree_->viewport()->installEventFilter(this);
    // The signal also comes from the grid's own setColumnWidth, which splitting_ marks. A resize
    // of the name column without that mark counts as the user's, and from then on SplitColumns
    // leaves the columns alone.
    connect(tree_->header(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section == kNameColumn && !splitting_) userSplit_ = true;
    });
}

PropertyGrid::~PropertyGrid() {
    // The rows go first: nothing may reach a property through a row while the properties are freed.
    tree_->clear();
}

// A row without a stored address gives 0 and so a null property, the same answer as for no row.
PropertyGridProperty* PropertyGrid::PropertyOf(const QTreeWidgetItem* item) {
    if (!item) return nullptr;
    return reinterpret_cast<PropertyGridProperty*>(item->data(kNameColumn, kPropertyRole).value<quintptr>());
}

void PropertyGrid::AttachItems(PropertyGridProperty& property, QTreeWidgetItem* parent) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setData(kNameColumn, kPropertyRole, QVariant::fromValue(reinterpret_cast<quintptr>(&property)));
    // Both pointers must be set before UpdateProperty, which returns without drawing when either
    // does not match.
    property.grid_ = this;
    property.item_ = item;
    if (property.group_) {
        item->setFirstColumnSpanned(true);
        QFont bold = item->font(kNameColumn);
        bold.setBold(true);
        item->setFont(kNameColumn, bold);
        item->setBackground(kNameColumn, palette().button());
    }
    UpdateProperty(&property);
    for (auto& sub : property.subItems_) AttachItems(*sub, item);
    // The tree holds these two states for rows it already contains, so they are applied after the
    // row was added, here once its children are there as well.
    item->setHidden(!property.visible_);
    item->setExpanded(property.expanded_);
}

// Clears the back pointers of the whole branch, so that a setter called afterwards stores its
// value without touching a deleted row.
void PropertyGrid::DetachItems(PropertyGridProperty& property) {
    property.grid_ = nullptr;
    property.item_ = nullptr;
    for (auto& sub : property.subItems_) DetachItems(*sub);
}

int PropertyGrid::AddProperty(std::unique_ptr<PropertyGridProperty> property, bool) {
    // A null property adds nothing and gives -1; otherwise the result is the index of the new
    // top-level property.
    if (!property) return -1;
    PropertyGridProperty& added = *property;
    properties_.push_back(std::move(property));
    AttachItems(added, nullptr);
    // The split follows the names once the caller has added them all.
    if (!splitPending_) {
        // Twenty properties added in a row queue one call, which runs when control is back in the
        // event loop and clears the flag.
        splitPending_ = true;
        QMetaObject::invokeMethod(this, &PropertyGrid::SplitColumns, Qt::QueuedConnection);
    }
    return GetPropertyCount() - 1;
}

// Finds top-level properties only; for a sub item the answer is false and nothing changes.
bool PropertyGrid::DeleteProperty(PropertyGridProperty* property, bool) {
    const auto at = std::find_if(properties_.begin(), properties_.end(),
                                 [property](const auto& held) { return held.get() == property; });
    if (!property || at == properties_.end()) return false;
    // Asked before the row is taken out, since that makes another row current.
    const bool wasCurrent = CurrentProperty() == property;
    // The order matters: the row is taken out while item_ still points to it, the branch forgets
    // its rows, the rows are deleted, and the property is freed last.
    std::unique_ptr<QTreeWidgetItem> rows(
        tree_->takeTopLevelItem(tree_->indexOfTopLevelItem(property->item_)));
    DetachItems(*property);
    rows.reset();
    properties_.erase(at);
    if (wasCurrent) ShowDescription(CurrentProperty());
    return true;
}

void PropertyGrid::RemoveAll() {
    // Rows first, as in the destructor, because each holds the address of a property freed on the
    // next line.
    tree_->clear();
    properties_.clear();
    ShowDescription(nullptr);
}

PropertyGridProperty* PropertyGrid::GetProperty(int index) const {
    return index >= 0 && index < GetPropertyCount() ? properties_[index].get() : nullptr;
}

PropertyGridProperty* PropertyGrid::FindItemByData(std::uintptr_t data) const {
    for (auto& property : properties_)
        if (PropertyGridProperty* found = property->FindSubItemByData(data)) return found;
    return nullptr;
}

void PropertyGrid::ExpandAll(bool expand) {
    // A std::function, because the lambda has to call itself for the sub items.
    const std::function<void(PropertyGridProperty&)> apply = [&](PropertyGridProperty& property) {
        if (property.SubItemsCount() > 0) property.Expand(expand);
        for (auto& sub : property.subItems_) apply(*sub);
    };
    for (auto& property : properties_) apply(*property);
}

PropertyGridProperty* PropertyGrid::CurrentProperty() const {
    return PropertyOf(tree_->currentItem());
}

void PropertyGrid::SetCurrentProperty(PropertyGridProperty* property) {
    // Null, a property of another grid or one not in a grid leaves no row current.
    tree_->setCurrentItem(property && property->grid_ == this ? property->item_ : nullptr);
}

void PropertyGrid::EnableHeaderCtrl(bool show, const QString& left, const QString& right) {
    tree_->setHeaderLabels({left, right});
    tree_->setHeaderHidden(!show);
}

void PropertyGrid::EnableDescriptionArea(bool show) {
    description_->setHidden(!show);
}

void PropertyGrid::MarkModifiedProperties(bool mark) {
    // Edits are recorded in modified_ whether or not they are marked, so switching this on also
    // shows earlier ones in bold.
    markModified_ = mark;
    for (auto& property : properties_) {
        const std::function<void(PropertyGridProperty&)> apply = [&](PropertyGridProperty& p) {
            UpdateProperty(&p);
            for (auto& sub : p.subItems_) apply(*sub);
        };
        apply(*property);
    }
}

// Copies a property's name, value, font and enabled state to its row. It does nothing for a
// property of another grid or without a row.
void PropertyGrid::UpdateProperty(PropertyGridProperty* property) {
    if (!property || property->grid_ != this || !property->item_) return;
    QTreeWidgetItem& item = *property->item_;
    item.setText(kNameColumn, property->name_);
    item.setToolTip(kNameColumn, property->name_);
    if (!property->group_) {
        const QString text = property->FormatProperty();
        item.setText(kValueColumn, text);
        // The whole value on hover, where the column cuts it short.
        item.setToolTip(kValueColumn, text);
        QFont font = item.font(kValueColumn);
        font.setBold(markModified_ && property->modified_);
        item.setFont(kValueColumn, font);
    }
    // setFlags replaces the whole set, so the flags are built anew each time. A group gets the
    // editable flag too, but createEditor gives it no editor.
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    if (property->enabled_) flags |= Qt::ItemIsEnabled | Qt::ItemIsEditable;
    item.setFlags(flags);
    if (CurrentProperty() == property) ShowDescription(property);
}

void PropertyGrid::SetFilePicker(FilePicker picker) {
    filePicker_ = std::move(picker);
}

// Text is converted to the type of the present value; other variants are stored as they are. For a
// property holding the Int 5, "7" is stored and signalled, "5" answers true without a signal, and
// "abc" answers false and changes nothing.
bool PropertyGrid::CommitValue(PropertyGridProperty* property, const QVariant& value) {
    if (!property || property->group_) return false;
    const auto converted = value.typeId() == QMetaType::QString ? Convert(value.toString(), property->value_)
                                                                : std::optional(value);
    if (!converted) return false;
    // The types are compared as well because QVariant finds the Int 5 and the Double 5.0 equal,
    // though storing the Double would change how later text is converted.
    if (*converted == property->value_ && converted->typeId() == property->value_.typeId()) return true;
    property->value_ = *converted;
    property->modified_ = true;
    UpdateProperty(property);
    // Emitted last, when the value, the modified mark and the row already agree.
    emit propertyChanged(property);
    return true;
}

// The panel shows rich text, so the name and description are escaped and a "<" in them stays
// visible. The line breaks are turned into markup after the escaping, which would otherwise show
// them as text. Both go in through one arg call, so a "%2" inside a name is not taken for a place
// to fill.
void PropertyGrid::ShowDescription(const PropertyGridProperty* property) {
    if (!property) {
        description_->clear();
        return;
    }
    // A description's own line breaks are kept.
    description_->setText(
        QStringLiteral("<b>%1</b><br>%2")
            .arg(property->name_.toHtmlEscaped(),
                 property->description_.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))));
}

bool PropertyGrid::eventFilter(QObject* watched, QEvent* event) {
    // The tree's viewport gets its width after the grid's own resize: the split follows the viewport.
    if (watched == tree_->viewport() && event->type() == QEvent::Resize) SplitColumns();
    // The event is passed on, so the tree still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void PropertyGrid::SplitColumns() {
    // Cleared even when the user's split is kept, so that a later AddProperty can queue a call
    // again.
    splitPending_ = false;
    if (userSplit_) return;
    // Half each, unless the names need more and the values still fit beside them.
    const int width = tree_->viewport()->width();
    int name = width / 2;
    const QAbstractItemView& view = *tree_;  // the content widths are public there
    const int names = view.sizeHintForColumn(kNameColumn);
    // With a width of 300 and names needing 200, values needing 80 leave room for 220, so the
    // names get their 200. Values needing 180 leave only 120, less than half, so the split stays
    // at 150.
    if (names > name) name = std::max(name, std::min(names, width - view.sizeHintForColumn(kValueColumn)));
    // The resize signal arrives during setColumnWidth; without this mark the grid's first split
    // would be taken for the user's and would be the last.
    splitting_ = true;
    // At least one pixel, since the viewport may have no width yet.
    tree_->setColumnWidth(kNameColumn, std::max(name, 1));
    splitting_ = false;
}

}  // namespace Orlo::Ui
