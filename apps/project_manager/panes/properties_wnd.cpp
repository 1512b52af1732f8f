/*
 * Carries out the shared work of a property pane: it makes properties, puts them in the grid and
 * carries each group's expanded state from one fill to the next. CreatePane sets the grid up and
 * calls the derived Populate. A fill starts with BeginFill, whose answer is handed on to AddGroup
 * for each finished group. The FindOrMake methods look a property up by id, so that an existing
 * one can be updated in place instead of added twice. The toolbar is optional, and the code that
 * touches it copes with its absence.
 */
#include "apps/project_manager/panes/properties_wnd.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/pane_toolbars.h"
#include "dialogs/modal_run.h"

namespace Orlo::ProjectManager {

namespace {

/// The toolbar button that expands or collapses every group.
constexpr int kExpandAllCommand = 154;

/// printf of one number with a `*` argument, as the program has always printed its grid values (with a
/// decimal point, as the grid reads them back, whatever the user's locale).
template <class T>
QString Printed(const char* format, int widthOrPrecision, T value) {
    // The arguments after the format are not type-checked, so the caller must cast `value` to
    // exactly the type the conversion names, such as long for `%*ld`.
    return QString::asprintf(format, widthOrPrecision, value);
}

}  // namespace

CORLOPropertyGridProperty::CORLOPropertyGridProperty(const QString& name, const QVariant& value,
                                                     const QString& description, int widthOrPrecision,
                                                     std::uintptr_t data)
    : Ui::PropertyGridProperty(name, value, description, data), widthOrPrecision_(widthOrPrecision) {}

QString CORLOPropertyGridProperty::FormatProperty() const {
    // A list of options shows the option; numbers are printed to the width or precision; the rest as
    // the grid prints it. The screen, unlike the line files, may follow the user's locale: the decimal
    // separator is the C library's.
    if (!Options().isEmpty()) return Ui::PropertyGridProperty::FormatProperty();
    const QVariant& value = Value();
    // The type held by the variant decides how the one stored number is read: as a minimum width
    // for integers, as a count of decimals for floating point. With 6, the integer 42 prints as
    // four blanks and 42; with 2, the double 3.14159 prints as 3.14. The casts match each value to
    // its conversion.
    switch (value.typeId()) {
        case QMetaType::Short:
            return Printed("%*d", widthOrPrecision_, static_cast<int>(value.value<qint16>()));
        case QMetaType::Int:
        case QMetaType::Long:
            return Printed("%*ld", widthOrPrecision_, static_cast<long>(value.value<qint32>()));
        case QMetaType::UShort:
            return Printed("%*u", widthOrPrecision_, static_cast<unsigned>(value.value<quint16>()));
        case QMetaType::UInt:
        case QMetaType::ULong:
            return Printed("%*lu", widthOrPrecision_, static_cast<unsigned long>(value.value<quint32>()));
        case QMetaType::Float:
            return Printed("%.*f", widthOrPrecision_, static_cast<double>(value.value<float>()));
        case QMetaType::Double:
            return Printed("%.*f", widthOrPrecision_, value.value<double>());
        default:
            // Text, booleans and other types have no use for the width or precision, which is
            // ignored here.
            return Ui::PropertyGridProperty::FormatProperty();
    }
}

CPropertiesWnd::CPropertiesWnd(QWidget* parent) : QWidget(parent), grid_(new Ui::PropertyGrid(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid_, 1);
    // Focus given to the pane goes to the grid's tree, so the keyboard works there at once.
    setFocusProxy(grid_->Tree());
    // File picks of the panes' grids go through the program's dialog seam like every other dialog.
    grid_->SetFilePicker([](QWidget* parent, const QString& current, const QString& filter) {
        QFileDialog dialog(parent, QString(), current, filter);
        if (!current.isEmpty()) dialog.selectFile(current);
        // A cancelled dialog answers with a null string, and the list is tested before its first
        // entry is read.
        return RunModal(dialog) == kDialogOk && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    });
}

CPropertiesWnd::~CPropertiesWnd() = default;

// Populate is pure virtual here, so this must run after the derived object is fully constructed,
// not from this class's constructor. Font and grid options are set before the first fill.
bool CPropertiesWnd::CreatePane() {
    MakeGridFont();
    grid_->EnableDescriptionArea(true);
    grid_->MarkModifiedProperties(true);
    Populate(0);
    return true;
}

// States are keyed by name: groups that share a name share one record, and the last one in the
// grid wins. Records of groups absent from the current grid are kept, so such a group finds its
// state again when it returns.
void CPropertiesWnd::SaveGroupStates() {
    for (int i = 0; i < grid_->GetPropertyCount(); ++i) {
        const Ui::PropertyGridProperty* property = grid_->GetProperty(i);
        groupStates_[property->Name()] = property->IsExpanded();
    }
}

// Goes through the virtual MakeNumber, so a pane that overrides that one changes the read-only
// numbers too.
std::unique_ptr<CORLOPropertyGridProperty> CPropertiesWnd::MakeReadOnlyNumber(const QString& name,
                                                                              const QVariant& value,
                                                                              const QString& description,
                                                                              int widthOrPrecision) {
    auto made = MakeNumber(name, value, description, widthOrPrecision);
    made->AllowEdit(false);
    return made;
}

std::unique_ptr<Ui::PropertyGridProperty> CPropertiesWnd::MakeReadOnlyProperty(const QString& name,
                                                                               const QVariant& value,
                                                                               const QString& description) {
    auto made = std::make_unique<Ui::PropertyGridProperty>(name, value, description);
    made->AllowEdit(false);
    return made;
}

std::unique_ptr<CORLOPropertyGridProperty> CPropertiesWnd::MakeNumber(const QString& name,
                                                                      const QVariant& value,
                                                                      const QString& description,
                                                                      int widthOrPrecision) {
    return std::make_unique<CORLOPropertyGridProperty>(name, value, description, widthOrPrecision);
}

// `found` never owns. For a new group `made` owns it, and the caller must move `made` into the
// grid or a parent group; `found` stays valid across that move but dangles if `made` is dropped.
// When the group exists already, `made` is left untouched, so go by the return value.
bool CPropertiesWnd::FindOrMakeGroup(Ui::PropertyGridProperty*& found,
                                     std::unique_ptr<Ui::PropertyGridProperty>& made, std::uintptr_t id,
                                     const QString& name, const QString& description) {
    found = grid_->FindItemByData(id);
    if (found) {
        found->SetDescription(description);
        return true;
    }
    made = std::make_unique<Ui::PropertyGridProperty>(name, id);
    made->SetDescription(description);
    found = made.get();
    return false;
}

bool CPropertiesWnd::FindOrMakeNumber(Ui::PropertyGridProperty*& found,
                                      std::unique_ptr<Ui::PropertyGridProperty>& made, std::uintptr_t id,
                                      const QString& name, const QVariant& value, const QString& description,
                                      int widthOrPrecision) {
    found = grid_->FindItemByData(id);
    if (found) return true;
    made = std::make_unique<CORLOPropertyGridProperty>(name, value, description, widthOrPrecision, id);
    found = made.get();
    return false;
}

bool CPropertiesWnd::FindOrMakeOptionList(Ui::PropertyGridProperty*& found,
                                          std::unique_ptr<Ui::PropertyGridProperty>& made, std::uintptr_t id,
                                          const QString& name, const QString& description,
                                          const QStringList& options, int selected) {
    found = grid_->FindItemByData(id);
    if (found) {
        SetOptions(*found, name, description, options, selected);
        return true;
    }
    // Starts with an empty value, which remains if `selected` matches no option.
    made = std::make_unique<Ui::PropertyGridProperty>(name, QString(), description, id);
    SetOptions(*made, name, description, options, selected);
    found = made.get();
    return false;
}

void CPropertiesWnd::SetOptions(Ui::PropertyGridProperty& property, const QString&, const QString&,
                                const QStringList& options, int selected) {
    // The old options go first, otherwise each refill would append the list again.
    property.RemoveAllOptions();
    for (const QString& option : options) property.AddOption(option, true);
    // With three options, 0 to 2 pick one; -1 or 3 leaves the property's value as it was.
    if (selected >= 0 && selected < options.size()) property.SetValue(options[selected]);
}

void CPropertiesWnd::ShowLineHeader(const QString& text) {
    ShowHeader(QStringLiteral("Line:"), text);
}

void CPropertiesWnd::HideHeader() {
    grid_->EnableHeaderCtrl(false);
}

void CPropertiesWnd::ShowHeader(const QString& left, const QString& right) {
    grid_->EnableHeaderCtrl(true, left, right);
    // The flag drops after the first header even when there is no toolbar to lay out.
    if (headerResizePending_) {
        AdjustLayout();
        headerResizePending_ = false;
    }
}

bool CPropertiesWnd::DeleteProperty(int& position, bool redraw, bool) {
    // A negative position is refused and left unchanged; any other is reset to 0, even if no
    // property is found there.
    if (position < 0) return false;
    Ui::PropertyGridProperty* property = grid_->GetProperty(position);
    position = 0;
    if (!property) return false;
    return grid_->DeleteProperty(property, redraw);
}

// Unlike BeginFill, this records no group states, so whatever the user expanded or collapsed since
// the last fill is not remembered.
void CPropertiesWnd::ClearProperties() {
    grid_->RemoveAll();
    update();
}

// The nearest main frame above the pane decides: if it has no active document the answer is null,
// and the search goes no higher.
CVADRO_ProjectDoc* CPropertiesWnd::Document() const {
    if (document_) return document_;
    // A floating dock is a window of its own but keeps its main frame as parent.
    for (const QWidget* above = parentWidget(); above; above = above->parentWidget())
        if (const auto* frame = qobject_cast<const CMainFrame*>(above)) return frame->ActiveProjectDoc();
    return nullptr;
}

void CPropertiesWnd::EnableTextLabels(bool enable) {
    if (toolBar_) toolBar_->EnableTextLabels(enable);
}

void CPropertiesWnd::ToggleExpandAll() {
    // Flipped before use: the field starts true, so the first call passes false and the second
    // true. It follows this command only, not groups opened or closed by hand.
    expandAll_ = !expandAll_;
    grid_->ExpandAll(expandAll_);
}

bool CPropertiesWnd::GroupState(const QString& name, bool* recorded) const {
    const auto at = groupStates_.find(name);
    if (recorded) *recorded = at != groupStates_.end();
    return at != groupStates_.end() && at->second;
}

void CPropertiesWnd::AddGroup(std::unique_ptr<Ui::PropertyGridProperty> group, bool hadStates,
                              bool defaultExpanded) {
    // The state is set before the grid takes ownership, since `group` is null after the move.
    if (!group) return;
    // A name never recorded counts as collapsed once the user has had the pane.
    group->Expand(hadStates ? GroupState(group->Name()) : defaultExpanded);
    grid_->AddProperty(std::move(group));
}

bool CPropertiesWnd::BeginFill() {
    // The states are taken from the grid before deciding: were they noted first, the fill after the
    // first one that showed groups would still use the defaults, and a group the user collapsed on the
    // first line would open again on the next.
    SaveGroupStates();
    // On the first fill the grid is empty, nothing gets recorded and the answer is false, so
    // defaults apply. Once groups have been shown, the next fill records them and answers true.
    // Saving must come before RemoveAll, which takes away the properties the states are read from.
    const bool hadStates = HasGroupStates();
    grid_->RemoveAll();
    if (expandAllAction_) expandAllAction_->setEnabled(Document() != nullptr);
    return hadStates;
}

// Called before MakeToolBar, this only stores the choice, as there is nothing to place yet.
void CPropertiesWnd::SetShowToolBar(bool show) {
    showToolBar_ = show;
    AdjustLayout();
}

QToolBar* CPropertiesWnd::MakeToolBar() {
    // A repeated call returns the same toolbar, so the button is not added twice.
    if (toolBar_) return toolBar_;
    toolBar_ = new CPropertiesToolBar(this);
    toolBar_->setObjectName(QStringLiteral("paneToolBar"));
    expandAllAction_ = toolBar_->addAction(style()->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton),
                                           tr("Expand/Collapse All"));
    expandAllAction_->setObjectName(QStringLiteral("expandAll"));
    expandAllAction_->setData(kExpandAllCommand);
    expandAllAction_->setToolTip(tr("Expand/Collapse All"));
    expandAllAction_->setStatusTip(tr("Expand or Collapse all lists in the current tab"));
    expandAllAction_->setEnabled(Document() != nullptr);
    connect(expandAllAction_, &QAction::triggered, this, [this] { ToggleExpandAll(); });
    // Stays hidden and outside the layout until AdjustLayout runs with the toolbar switched on.
    toolBar_->hide();
    return toolBar_;
}

void CPropertiesWnd::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The grid follows the system's menu font when the settings change.
    if (event->type() == QEvent::ApplicationFontChange || event->type() == QEvent::StyleChange)
        MakeGridFont();
}

void CPropertiesWnd::AdjustLayout() {
    auto* box = qobject_cast<QVBoxLayout*>(layout());
    if (!box || !toolBar_) return;
    if (showToolBar_) {
        // The index test keeps a repeated call from inserting the toolbar again; position 0 puts
        // it above the grid.
        if (box->indexOf(toolBar_) < 0) box->insertWidget(0, toolBar_);
        toolBar_->show();
    } else {
        // Removal from the layout neither hides nor deletes the toolbar, hence the separate hide;
        // it remains the pane's child and can be placed again.
        box->removeWidget(toolBar_);
        toolBar_->hide();
    }
    // Applies the new arrangement now instead of at the next layout request.
    box->activate();
}

void CPropertiesWnd::MakeGridFont() {
    grid_->setFont(QApplication::font("QMenu"));
}

}  // namespace Orlo::ProjectManager
