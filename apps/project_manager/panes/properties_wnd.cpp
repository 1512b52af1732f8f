#include "apps/project_manager/panes/properties_wnd.h"

#include <QEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include "apps/project_manager/vadro_project_doc.h"

namespace Orlo::ProjectManager {

// Stub bodies: filled by the properties pane's owner.
CORLOPropertyGridProperty::CORLOPropertyGridProperty(const QString& name, const QVariant& value,
                                                     const QString& description, int widthOrPrecision,
                                                     std::uintptr_t data)
    : Ui::PropertyGridProperty(name, value, description, data), widthOrPrecision_(widthOrPrecision) {}
QString CORLOPropertyGridProperty::FormatProperty() const {
    return Ui::PropertyGridProperty::FormatProperty();
}

CPropertiesWnd::CPropertiesWnd(QWidget* parent) : QWidget(parent), grid_(new Ui::PropertyGrid(this)) {}
CPropertiesWnd::~CPropertiesWnd() = default;
bool CPropertiesWnd::CreatePane() {
    return true;
}
void CPropertiesWnd::SaveGroupStates() {}
std::unique_ptr<CORLOPropertyGridProperty> CPropertiesWnd::MakeReadOnlyNumber(const QString& name,
                                                                              const QVariant& value,
                                                                              const QString& description,
                                                                              int widthOrPrecision) {
    return std::make_unique<CORLOPropertyGridProperty>(name, value, description, widthOrPrecision);
}
std::unique_ptr<Ui::PropertyGridProperty> CPropertiesWnd::MakeReadOnlyProperty(const QString& name,
                                                                               const QVariant& value,
                                                                               const QString& description) {
    return std::make_unique<Ui::PropertyGridProperty>(name, value, description);
}
std::unique_ptr<CORLOPropertyGridProperty> CPropertiesWnd::MakeNumber(const QString& name,
                                                                      const QVariant& value,
                                                                      const QString& description,
                                                                      int widthOrPrecision) {
    return std::make_unique<CORLOPropertyGridProperty>(name, value, description, widthOrPrecision);
}
bool CPropertiesWnd::FindOrMakeGroup(Ui::PropertyGridProperty*&, std::unique_ptr<Ui::PropertyGridProperty>&,
                                     std::uintptr_t, const QString&, const QString&) {
    return false;
}
bool CPropertiesWnd::FindOrMakeNumber(Ui::PropertyGridProperty*&, std::unique_ptr<Ui::PropertyGridProperty>&,
                                      std::uintptr_t, const QString&, const QVariant&, const QString&, int) {
    return false;
}
bool CPropertiesWnd::FindOrMakeOptionList(Ui::PropertyGridProperty*&,
                                          std::unique_ptr<Ui::PropertyGridProperty>&, std::uintptr_t,
                                          const QString&, const QString&, const QStringList&, int) {
    return false;
}
void CPropertiesWnd::SetOptions(Ui::PropertyGridProperty&, const QString&, const QString&, const QStringList&,
                                int) {}
void CPropertiesWnd::ShowLineHeader(const QString&) {}
void CPropertiesWnd::HideHeader() {}
void CPropertiesWnd::ShowHeader(const QString&, const QString&) {}
bool CPropertiesWnd::DeleteProperty(int&, bool, bool) {
    return false;
}
void CPropertiesWnd::ClearProperties() {
    grid_->RemoveAll();
}
CVADRO_ProjectDoc* CPropertiesWnd::FrameDocument() {
    return nullptr;
}
void CPropertiesWnd::EnableTextLabels(bool) {}
void CPropertiesWnd::ToggleExpandAll() {}
bool CPropertiesWnd::GroupState(const QString&, bool* recorded) const {
    if (recorded) *recorded = false;
    return false;
}
void CPropertiesWnd::AddGroup(std::unique_ptr<Ui::PropertyGridProperty> group, bool, bool) {
    grid_->AddProperty(std::move(group));
}
void CPropertiesWnd::SetShowToolBar(bool show) {
    showToolBar_ = show;
}
void CPropertiesWnd::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
}
void CPropertiesWnd::AdjustLayout() {}
void CPropertiesWnd::MakeGridFont() {}

}  // namespace Orlo::ProjectManager
