#pragma once
// A property grid (Qt has none): a tree of named properties with values, in groups, each row editable
// through a delegate that fits its value (text, number, a list of options, a file pick), a description
// line under the grid for the current row, and an optional header with two captions. Properties carry a
// data word by which their owners find them again.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace Orlo::Ui {

class PropertyGrid;

class PropertyGridProperty {
public:
    /// A group: it has sub-items, no value.
    PropertyGridProperty(const QString& groupName, std::uintptr_t data = 0);
    /// A value row.
    PropertyGridProperty(const QString& name, const QVariant& value, const QString& description,
                         std::uintptr_t data = 0);
    virtual ~PropertyGridProperty();
    PropertyGridProperty(const PropertyGridProperty&) = delete;
    PropertyGridProperty& operator=(const PropertyGridProperty&) = delete;

    /// The text shown for the value; derived properties print numbers their own way.
    virtual QString FormatProperty() const;

    const QString& Name() const { return name_; }
    void SetName(const QString& name);
    const QVariant& Value() const { return value_; }
    void SetValue(const QVariant& value);
    const QString& Description() const { return description_; }
    void SetDescription(const QString& description);
    std::uintptr_t Data() const { return data_; }
    void SetData(std::uintptr_t data) { data_ = data; }
    bool IsGroup() const { return group_; }
    bool IsEnabled() const { return enabled_; }
    void Enable(bool enabled);
    bool AllowEdit() const { return allowEdit_; }
    void AllowEdit(bool allow);
    bool IsModified() const { return modified_; }

    // A list of options: the value is one of them.
    void AddOption(const QString& option, bool insert = true);
    void RemoveAllOptions();
    const QStringList& Options() const { return options_; }
    /// A file pick: the value is a path chosen in a file dialog with `filter`.
    void SetFilePick(const QString& filter);
    bool IsFilePick() const { return filePick_; }
    const QString& FileFilter() const { return fileFilter_; }

    // Sub-items (groups, and values with parts).
    void AddSubItem(std::unique_ptr<PropertyGridProperty> item);
    int SubItemsCount() const { return static_cast<int>(subItems_.size()); }
    PropertyGridProperty* SubItem(int index) const;
    PropertyGridProperty* Parent() const { return parent_; }
    bool IsExpanded() const { return expanded_; }
    void Expand(bool expand = true);
    void Show(bool show);
    bool IsVisible() const { return visible_; }

    /// This property or a sub-item (depth first, each before its sub-items) with the data word.
    PropertyGridProperty* FindSubItemByData(std::uintptr_t data);

private:
    friend class PropertyGrid;
    /// Shows the change in the grid that holds this property, if any.
    void Refresh();
    QString name_;
    QVariant value_;
    QString description_;
    std::uintptr_t data_ = 0;
    bool group_ = false;
    bool enabled_ = true;
    bool allowEdit_ = true;
    bool modified_ = false;
    bool expanded_ = true;
    bool visible_ = true;
    bool filePick_ = false;
    QString fileFilter_;
    QStringList options_;
    std::vector<std::unique_ptr<PropertyGridProperty>> subItems_;
    PropertyGridProperty* parent_ = nullptr;
    PropertyGrid* grid_ = nullptr;
    QTreeWidgetItem* item_ = nullptr;
};

class PropertyGrid : public QWidget {
    Q_OBJECT
public:
    explicit PropertyGrid(QWidget* parent = nullptr);
    ~PropertyGrid() override;

    /// Adds a top-level property; returns its position.
    int AddProperty(std::unique_ptr<PropertyGridProperty> property, bool redraw = true);
    /// Removes (and frees) a top-level property; false when it is not one.
    bool DeleteProperty(PropertyGridProperty* property, bool redraw = true);
    void RemoveAll();
    int GetPropertyCount() const { return static_cast<int>(properties_.size()); }
    PropertyGridProperty* GetProperty(int index) const;
    /// The first property in grid order (depth first) with the data word; none when nothing has it.
    PropertyGridProperty* FindItemByData(std::uintptr_t data) const;
    void ExpandAll(bool expand);
    PropertyGridProperty* CurrentProperty() const;
    void SetCurrentProperty(PropertyGridProperty* property);

    void EnableHeaderCtrl(bool show, const QString& left = QStringLiteral("Property"),
                          const QString& right = QStringLiteral("Value"));
    void EnableDescriptionArea(bool show);
    /// Rows edited by the user show their value in bold.
    void MarkModifiedProperties(bool mark);
    /// Refreshes the rows of `property` (name, value text, enabled state) after a change.
    void UpdateProperty(PropertyGridProperty* property);

    /// Asks for a file for a file-pick row: parent, current path, filter; an empty answer keeps the value.
    using FilePicker = std::function<QString(QWidget*, const QString&, const QString&)>;
    /// Replaces the file dialog of file-pick rows (an owner that runs its dialogs through its own seam).
    void SetFilePicker(FilePicker picker);
    const FilePicker& GetFilePicker() const { return filePicker_; }
    /// Takes `value` as the user's edit of `property` (converted to the type of its value): marks it
    /// modified and signals propertyChanged when it differs; false when the text does not convert.
    bool CommitValue(PropertyGridProperty* property, const QVariant& value);
    QTreeWidget* Tree() const { return tree_; }
    QLabel* DescriptionArea() const { return description_; }
    /// The property a row of the tree shows.
    static PropertyGridProperty* PropertyOf(const QTreeWidgetItem* item);

signals:
    /// The user changed a value (edited, picked an option or a file).
    void propertyChanged(Orlo::Ui::PropertyGridProperty* property);
    void currentPropertyChanged(Orlo::Ui::PropertyGridProperty* property);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PropertyGridProperty;
    /// Makes the rows of `property` and its sub-items under `parent` (top level when null).
    void AttachItems(PropertyGridProperty& property, QTreeWidgetItem* parent);
    static void DetachItems(PropertyGridProperty& property);
    void ShowDescription(const PropertyGridProperty* property);
    void SplitColumns();

    std::vector<std::unique_ptr<PropertyGridProperty>> properties_;
    QTreeWidget* tree_ = nullptr;
    QLabel* description_ = nullptr;
    FilePicker filePicker_;
    bool markModified_ = false;
    /// The name column takes half the width until the user moves the divider.
    bool userSplit_ = false;
    bool splitting_ = false;
    bool splitPending_ = false;
};

}  // namespace Orlo::Ui
