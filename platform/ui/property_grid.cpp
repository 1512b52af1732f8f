#include "platform/ui/property_grid.h"

#include <QLabel>
#include <QTreeWidget>

namespace Orlo::Ui {

// Stub bodies: filled by the property grid's owner.
PropertyGridProperty::PropertyGridProperty(const QString& groupName, std::uintptr_t data)
    : name_(groupName), data_(data), group_(true) {}
PropertyGridProperty::PropertyGridProperty(const QString& name, const QVariant& value,
                                           const QString& description, std::uintptr_t data)
    : name_(name), value_(value), description_(description), data_(data) {}
PropertyGridProperty::~PropertyGridProperty() = default;
QString PropertyGridProperty::FormatProperty() const {
    return value_.toString();
}
void PropertyGridProperty::SetName(const QString& name) {
    name_ = name;
}
void PropertyGridProperty::SetValue(const QVariant& value) {
    value_ = value;
}
void PropertyGridProperty::SetDescription(const QString& description) {
    description_ = description;
}
void PropertyGridProperty::Enable(bool enabled) {
    enabled_ = enabled;
}
void PropertyGridProperty::AllowEdit(bool allow) {
    allowEdit_ = allow;
}
void PropertyGridProperty::AddOption(const QString& option, bool) {
    options_.push_back(option);
}
void PropertyGridProperty::RemoveAllOptions() {
    options_.clear();
}
void PropertyGridProperty::SetFilePick(const QString& filter) {
    filePick_ = true;
    fileFilter_ = filter;
}
void PropertyGridProperty::AddSubItem(std::unique_ptr<PropertyGridProperty> item) {
    item->parent_ = this;
    subItems_.push_back(std::move(item));
}
PropertyGridProperty* PropertyGridProperty::SubItem(int index) const {
    return index >= 0 && index < SubItemsCount() ? subItems_[index].get() : nullptr;
}
void PropertyGridProperty::Expand(bool expand) {
    expanded_ = expand;
}
void PropertyGridProperty::Show(bool show) {
    visible_ = show;
}
PropertyGridProperty* PropertyGridProperty::FindSubItemByData(std::uintptr_t data) {
    if (data_ == data) return this;
    for (auto& item : subItems_)
        if (PropertyGridProperty* found = item->FindSubItemByData(data)) return found;
    return nullptr;
}

PropertyGrid::PropertyGrid(QWidget* parent) : QWidget(parent) {}
PropertyGrid::~PropertyGrid() = default;
int PropertyGrid::AddProperty(std::unique_ptr<PropertyGridProperty> property, bool) {
    properties_.push_back(std::move(property));
    return GetPropertyCount() - 1;
}
bool PropertyGrid::DeleteProperty(PropertyGridProperty*, bool) {
    return false;
}
void PropertyGrid::RemoveAll() {
    properties_.clear();
}
PropertyGridProperty* PropertyGrid::GetProperty(int index) const {
    return index >= 0 && index < GetPropertyCount() ? properties_[index].get() : nullptr;
}
PropertyGridProperty* PropertyGrid::FindItemByData(std::uintptr_t data) const {
    for (auto& property : properties_)
        if (PropertyGridProperty* found = property->FindSubItemByData(data)) return found;
    return nullptr;
}
void PropertyGrid::ExpandAll(bool) {}
PropertyGridProperty* PropertyGrid::CurrentProperty() const {
    return nullptr;
}
void PropertyGrid::SetCurrentProperty(PropertyGridProperty*) {}
void PropertyGrid::EnableHeaderCtrl(bool, const QString&, const QString&) {}
void PropertyGrid::EnableDescriptionArea(bool) {}
void PropertyGrid::MarkModifiedProperties(bool) {}
void PropertyGrid::UpdateProperty(PropertyGridProperty*) {}

}  // namespace Orlo::Ui
