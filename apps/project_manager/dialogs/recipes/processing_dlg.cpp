#include "apps/project_manager/dialogs/recipes/processing_dlg.h"

#include <QAbstractItemView>
#include <QChildEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/recipes/recipe_folder.h"
#include "apps/project_manager/dialogs/recipes/recipe_list_box.h"
#include "apps/project_manager/dialogs/recipes/recipe_mng.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/small_windows.h"
#include "apps/project_manager/panes/properties_wnd.h"
#include "dialogs/modal_run.h"
#include "processing/framework/corvel_process.h"
#include "processing/framework/i_parameter.h"
#include "recipe/i_recipe.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/number_text.h"
#include "utils/files/text/encoding.h"

namespace Orlo::ProjectManager {

namespace {

constexpr int kProcessIdRole = Qt::UserRole;
constexpr int kValueColumn = 1;
constexpr const char* kErrorSource = "ProcessingDialog";
constexpr int kErrorCode = -999;
constexpr int kErrorSeverity = 6;
/// The mark of a list's default entry; never part of a stored value.
constexpr std::string_view kDefaultMark = " (Default)";
const QString kDefaultMarkText = QString::fromLatin1(kDefaultMark.data(), qsizetype(kDefaultMark.size()));

/// Catalogue texts are Windows-1252; recipes read back from JSON hold UTF-8.
QString Text(const std::string& stored) {
    return QString::fromStdString(StoredTextToUtf8(stored));
}

/// How a parameter's value is shown: converted between metres and feet when its unit is a length or a
/// speed of the other system than the display's, else as the process defines it.
struct SDisplayUnit {
    bool converted = false;
    double factor = 1.0;  ///< shown = stored * factor
    std::string units;    ///< the units shown
};

SDisplayUnit DisplayUnitOf(const std::string& units, bool feet) {
    constexpr int32_t kMetrePerNs = (UNIT_TYPE::METER << 16) | UNIT_TYPE::NANOSECOND;
    constexpr int32_t kFootPerNs = (UNIT_TYPE::FOOT << 16) | UNIT_TYPE::NANOSECOND;
    // Only the exact symbols: a loose reading takes "mV" for metres and "% Freq" for feet.
    const int32_t unit = CMeasure::StringToUnit(units, true).Value();
    int32_t shown = unit;
    if (feet && unit == UNIT_TYPE::METER) shown = UNIT_TYPE::FOOT;
    if (feet && unit == kMetrePerNs) shown = kFootPerNs;
    if (!feet && unit == UNIT_TYPE::FOOT) shown = UNIT_TYPE::METER;
    if (!feet && unit == kFootPerNs) shown = kMetrePerNs;
    double factor = 1.0;
    if (shown == unit || !CMeasure::GetConversionFactor(unit, shown, factor)) return {false, 1.0, units};
    return {true, factor, CMeasure::UnitToString(shown)};
}

/// The decimals a value is printed with, from its resolution: -1 without one.
int PrintPrecision(const std::string& resolution) {
    if (resolution.empty()) return -1;
    const auto point = resolution.rfind('.');
    return point == std::string::npos ? 0 : static_cast<int>(resolution.size() - point - 1);
}

/// The entries of a parameter's list as the grid offers them: the default marked, numbers shown in the
/// display unit, each once.
QStringList ListOptions(const Corvel4::ParameterDefinition& definition, const SDisplayUnit& display) {
    QStringList options;
    const char delimiter = definition.delim.empty() ? ',' : definition.delim[0];
    std::string token;
    size_t position = 0;
    while (CStr::Token(token, position, definition.list.c_str(), delimiter)) {
        if (token == definition.default_value) token += kDefaultMark;
        if (display.converted) Corvel4::IParameter::ScaleNumber(token, display.factor, true, nullptr);
        const QString option = Text(token);
        if (!options.contains(option)) options.push_back(option);
    }
    return options;
}

/// A parameter of the selected step in the grid: it keeps the parameter's own name (the row's name adds
/// the units) and the text it was shown with, to which a refused or disabled value returns.
class CParameterProperty : public CORLOPropertyGridProperty {
public:
    CParameterProperty(const QString& label, const QString& value, const QString& description, int precision,
                       long long chainId, std::string parameter)
        : CORLOPropertyGridProperty(label, value, description, precision,
                                    static_cast<std::uintptr_t>(chainId)),
          parameter_(std::move(parameter)),
          shown_(value) {}
    const std::string& Parameter() const { return parameter_; }
    const QString& Shown() const { return shown_; }
    long long ChainId() const { return static_cast<long long>(Data()); }

private:
    std::string parameter_;
    QString shown_;
};

/// The definition of a property's parameter in the step; false when the step does not hold it.
bool DefinitionOf(const Corvel4::IProcessDescriptor& step, const CParameterProperty& property,
                  Corvel4::ParameterDefinition& definition) {
    const Corvel4::IParameter* parameter = step.GetParameter(property.Parameter());
    if (!parameter) return false;
    parameter->GetParameterDefinition(definition);
    return true;
}

/// Selects the whole text of an in-place editor that can be typed into.
void SelectWholeText(QWidget* editor) {
    if (!editor) return;
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit) edit = editor->findChild<QLineEdit*>();
    if (!edit || edit->isReadOnly()) return;
    edit->selectAll();
}

}  // namespace

// ---- the parameter grid ----

CAutoHighlightPropertyGrid::CAutoHighlightPropertyGrid(QWidget* parent) : Ui::PropertyGrid(parent) {
    Tree()->viewport()->installEventFilter(this);
}

QWidget* CAutoHighlightPropertyGrid::EditItem(Ui::PropertyGridProperty* property) {
    SetCurrentProperty(property);
    QTreeWidgetItem* item = Tree()->currentItem();
    if (!property || !item || PropertyOf(item) != property) return nullptr;
    editor_.clear();
    // The value's cell becomes current, as a click on it makes it: moving on then closes the editor.
    Tree()->setCurrentItem(item, kValueColumn);
    Tree()->editItem(item, kValueColumn);
    // A tree not on screen shows no editor: its text is selected here.
    SelectWholeText(editor_);
    return editor_;
}

bool CAutoHighlightPropertyGrid::eventFilter(QObject* watched, QEvent* event) {
    // Editors are made as children of the tree's viewport and filled before they are shown: the text
    // is there to select when the editor shows.
    if (watched == Tree()->viewport() && event->type() == QEvent::ChildAdded) {
        if (auto* editor = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
            editor_ = editor;
            editor->installEventFilter(this);
        }
    } else if (event->type() == QEvent::Show && watched == editor_) {
        SelectWholeText(editor_);
    }
    return Ui::PropertyGrid::eventFilter(watched, event);
}

// ---- the dialog ----

// The lines are the command's: it runs the chosen recipe over them.
CProcessingDialog::CProcessingDialog(CVADRO_ProjectDoc& document, bool feet, SLineSelection /*lines*/,
                                     QWidget* parent, std::shared_ptr<Processing::IRecipe> catalogue)
    : QDialog(parent),
      catalogue_(std::move(catalogue)),
      document_(document),
      feet_(feet),
      tree_(new QTreeWidget(this)),
      add_(new QPushButton(this)),
      recipes_(new QComboBox(this)),
      manager_(new CToolTipButton(QStringLiteral("..."), this)),
      list_(new CRecipeListBox(this)),
      grid_(new CAutoHighlightPropertyGrid(this)),
      description_(new QPlainTextEdit(this)),
      process_(new QPushButton(QStringLiteral("&Process Line(s)"), this)),
      close_(new QPushButton(QStringLiteral("Close"), this)) {
    setWindowTitle(QStringLiteral("Processing"));
    if (!catalogue_) {
        catalogue_ = Corvel4::MakeRecipe();
        Corvel4::ICorvelProcess::GetAllProcessDescriptions(*catalogue_);
    }

    tree_->setObjectName(QStringLiteral("processTree"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setDragDropMode(QAbstractItemView::NoDragDrop);
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree_->setExpandsOnDoubleClick(true);
    add_->setObjectName(QStringLiteral("addProcess"));
    add_->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    add_->setAccessibleName(QStringLiteral(">>"));
    add_->setAutoDefault(false);
    add_->setEnabled(false);
    recipes_->setObjectName(QStringLiteral("myRecipes"));
    recipes_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    recipes_->setMinimumContentsLength(12);
    manager_->setObjectName(QStringLiteral("recipeManager"));
    manager_->SetTooltip(QStringLiteral("Delete, rename, import or export My Recipes."));
    manager_->setAutoDefault(false);
    manager_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    manager_->setMaximumWidth(manager_->fontMetrics().horizontalAdvance(manager_->text()) +
                              manager_->fontMetrics().averageCharWidth() * 4);
    list_->setObjectName(QStringLiteral("recipeList"));
    grid_->setObjectName(QStringLiteral("parameterGrid"));
    grid_->EnableHeaderCtrl(false);
    grid_->EnableDescriptionArea(true);
    grid_->MarkModifiedProperties(false);
    // A parameter's description with its limits is taller than the area's usual three lines: the area
    // takes the height its text needs at its width, the rows the rest.
    QSizePolicy fitText(QSizePolicy::Ignored, QSizePolicy::Minimum);
    fitText.setHeightForWidth(true);
    grid_->DescriptionArea()->setSizePolicy(fitText);
    description_->setObjectName(QStringLiteral("processDescription"));
    description_->setReadOnly(true);
    // Room for four lines of the description, in the user's font.
    description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 4 +
                                 2 * (description_->frameWidth() + 4));
    process_->setObjectName(QStringLiteral("processLines"));
    process_->setEnabled(false);
    process_->setAutoDefault(false);
    close_->setObjectName(QStringLiteral("close"));
    close_->setDefault(true);

    auto* recipeRow = new QHBoxLayout;
    recipeRow->setContentsMargins(0, 0, 0, 0);
    recipeRow->addWidget(recipes_, 1);
    recipeRow->addWidget(manager_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(process_, QDialogButtonBox::ActionRole);
    buttons->addButton(close_, QDialogButtonBox::RejectRole);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Available Processes:"), this), 0, 0);
    layout->addLayout(recipeRow, 0, 2);
    layout->addWidget(new QLabel(QStringLiteral("Process Parameters:"), this), 0, 3);
    layout->addWidget(tree_, 1, 0);
    layout->addWidget(add_, 1, 1, Qt::AlignVCenter);
    layout->addWidget(list_, 1, 2);
    layout->addWidget(grid_, 1, 3);
    layout->addWidget(description_, 2, 0, 1, 4);
    layout->addWidget(buttons, 3, 0, 1, 4);
    layout->setRowStretch(1, 1);
    // The parameters show a name ("Window Width (pulse widths)") and a value side by side: their column
    // is the widest.
    for (int column : {0, 2}) layout->setColumnStretch(column, 2);
    layout->setColumnStretch(3, 3);
    const QFontMetrics metrics = fontMetrics();
    for (QWidget* pane : std::initializer_list<QWidget*>{tree_, list_})
        pane->setMinimumSize(metrics.averageCharWidth() * 32, metrics.lineSpacing() * 18);
    grid_->setMinimumSize(metrics.averageCharWidth() * 52, metrics.lineSpacing() * 18);

    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &CProcessingDialog::OnSelChangedProcessTree);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->childCount() == 0) OnAddProcess();
    });
    connect(add_, &QPushButton::clicked, this, &CProcessingDialog::OnAddProcess);
    connect(recipes_, &QComboBox::activated, this, &CProcessingDialog::OnSelChangeRecipe);
    connect(manager_, &QPushButton::clicked, this, &CProcessingDialog::OnRecipeManager);
    connect(process_, &QPushButton::clicked, this, &CProcessingDialog::OnProcessLines);
    connect(close_, &QPushButton::clicked, this, &CProcessingDialog::reject);
    connect(grid_, &Ui::PropertyGrid::propertyChanged, this, &CProcessingDialog::OnPropertyChanged);
    // The list tells of a new selection before it has finished with it: the grid follows afterwards.
    connect(list_, &CRecipeListBox::refreshParameters, this, &CProcessingDialog::RefreshParameters,
            Qt::QueuedConnection);
    connect(list_, &CRecipeListBox::refreshRecipes, this, [this] { RefreshRecipes(); });
    connect(list_, &CRecipeListBox::descriptionChanged, description_, &QPlainTextEdit::setPlainText);
    connect(list_, &CRecipeListBox::processEnabled, process_, &QPushButton::setEnabled);

    FillProcessTree();
    recipes_->addItem(QString::fromLatin1(kMyRecipes));
    resize(sizeHint().expandedTo(QSize(metrics.averageCharWidth() * 150, metrics.lineSpacing() * 30)));
}

CProcessingDialog::~CProcessingDialog() = default;

QPushButton* CProcessingDialog::ManagerButton() const {
    return manager_;
}

void CProcessingDialog::showEvent(QShowEvent* event) {
    // The saved recipes are listed, and their folder made, when the dialog opens.
    if (!opened_) {
        opened_ = true;
        RefreshRecipes();
        recipes_->setCurrentIndex(0);
    }
    QDialog::showEvent(event);
}

void CProcessingDialog::FillProcessTree() {
    // Categories are grouped as far as the catalogue lists them together: one that comes back later
    // gets a second root.
    std::string category;
    QTreeWidgetItem* categoryItem = nullptr;
    for (auto process = catalogue_->FirstProcess(); process; process = catalogue_->NextProcess()) {
        if (process->Hidden()) continue;
        const std::string idText = process->Id();
        if (idText.empty())
            throw CError(kErrorCode, "Empty process Id in OnInitDialog", kErrorSeverity, kErrorSource);
        const long long id = NumberText::ToInteger(idText);
        if (id == 0) throw CError(kErrorCode, "Bad process Id in OnInitDialog", kErrorSeverity, kErrorSource);
        if (process->Category() != category) {
            category = process->Category();
            categoryItem = new QTreeWidgetItem(tree_, {Text(category)});
            categoryItem->setData(0, kProcessIdRole, QVariant::fromValue<qlonglong>(id));
        }
        auto* item = categoryItem ? new QTreeWidgetItem(categoryItem, {Text(process->Name())})
                                  : new QTreeWidgetItem(tree_, {Text(process->Name())});
        item->setData(0, kProcessIdRole, QVariant::fromValue<qlonglong>(id));
        if (categoryItem) categoryItem->setExpanded(true);
    }
}

void CProcessingDialog::OnSelChangedProcessTree() {
    const QTreeWidgetItem* item = tree_->selectedItems().value(0);
    const auto process = item && item->childCount() == 0
                             ? catalogue_->GetProcess(item->data(0, kProcessIdRole).toLongLong())
                             : nullptr;
    add_->setEnabled(process != nullptr);
    description_->setPlainText(process ? Text(process->Description()) : QString());
}

void CProcessingDialog::OnAddProcess() {
    // By the item's process id rather than its shown name, which is the catalogue's text converted.
    const QTreeWidgetItem* item = tree_->selectedItems().value(0);
    if (!item || item->childCount() > 0 || item->text(0).isEmpty()) return;
    if (const auto process = catalogue_->GetProcess(item->data(0, kProcessIdRole).toLongLong()))
        list_->AddProcess(process);
}

void CProcessingDialog::OnSelChangeRecipe(int index) {
    const QString name = recipes_->itemText(index);
    if (index >= 0 && name != QLatin1String(kMyRecipes)) list_->LoadRecipe(name + QStringLiteral(".json"));
    // Closed, the drop-down always reads "<My Recipes>".
    recipes_->setCurrentIndex(0);
}

void CProcessingDialog::RefreshRecipes(const QString& select) {
    const std::filesystem::path& folder = list_->RecipeFolderPath();
    std::error_code ignored;  // a folder that cannot be made lists nothing
    std::filesystem::create_directories(folder, ignored);
    const QString remembered = !select.isEmpty() ? select : recipes_->currentText();

    recipes_->clear();
    recipes_->addItem(QString::fromLatin1(kMyRecipes));
    const QFontMetrics metrics(recipes_->font());
    int widest = 0;
    for (const QString& name : ListRecipes(folder)) {
        recipes_->addItem(name);
        widest = std::max(widest, metrics.horizontalAdvance(name) + metrics.averageCharWidth());
    }
    const int needed = widest + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (recipes_->view()->minimumWidth() < needed) recipes_->view()->setMinimumWidth(needed);

    const int at = remembered.isEmpty() ? -1 : recipes_->findText(remembered, Qt::MatchFixedString);
    recipes_->setCurrentIndex(std::max(at, 0));
}

void CProcessingDialog::RefreshParameters(int index) {
    grid_->RemoveAll();
    grid_->update();
    if (index < 0) return;
    const long long chainId = list_->ItemChainId(index);
    const auto step = chainId != 0 ? list_->GetRecipe()->GetProcess(chainId) : nullptr;
    if (!step) return;

    // The selectors met so far: a parameter of a group is usable when its group is selected.
    std::vector<std::string> selectors;
    for (const Corvel4::IParameter* parameter = step->FirstParameter(); parameter;
         parameter = step->NextParameter()) {
        Corvel4::ParameterDefinition definition;
        parameter->GetParameterDefinition(definition);
        std::string value = parameter->Value();
        if (value.empty()) value = definition.default_value;
        const int precision = PrintPrecision(definition.resolution);
        // Shown in the display unit. Nothing is written back: a stored metric value is only replaced
        // by what the user types.
        const SDisplayUnit display = DisplayUnitOf(definition.units, feet_);
        std::string min = definition.min, max = definition.max, resolution = definition.resolution;
        if (display.converted) {
            for (std::string* text : {&value, &min, &max, &resolution})
                Corvel4::IParameter::ScaleNumber(*text, display.factor, true, nullptr);
        }
        std::string description = definition.description;
        if (!min.empty()) description += "\nMin = " + min;
        if (!max.empty()) description += "\nMax = " + max;
        if (!resolution.empty()) description += "\nResolution = " + resolution;
        if (definition.type == Corvel4::ICorvelProcess::TYPE_SELECTOR) selectors.push_back(value);
        std::string label = definition.name;
        if (!display.units.empty()) label += " (" + display.units + ")";

        const QStringList options =
            definition.list.empty() ? QStringList() : ListOptions(definition, display);
        // The default reads as its marked entry, so that the list opens on it.
        QString shown = Text(value);
        if (const QString marked = shown + kDefaultMarkText; options.contains(marked)) shown = marked;
        auto property = std::make_unique<CParameterProperty>(Text(label), shown, Text(description), precision,
                                                             chainId, parameter->Name());
        for (const QString& option : options) property->AddOption(option);
        if (!definition.group_name.empty() &&
            std::find(selectors.begin(), selectors.end(), definition.group_name) == selectors.end())
            property->Enable(false);
        // A text with a list can only be chosen from it.
        property->AllowEdit(Corvel4::IParameter::UserEditable(definition));
        grid_->AddProperty(std::move(property));
    }
    if (grid_->GetPropertyCount() > 0) grid_->SetCurrentProperty(grid_->GetProperty(0));
}

void CProcessingDialog::OnPropertyChanged(Ui::PropertyGridProperty* changed) {
    auto* property = dynamic_cast<CParameterProperty*>(changed);
    if (!property) return;
    const auto recipe = list_->GetRecipe();
    const auto step = recipe->GetProcess(property->ChainId());
    Corvel4::ParameterDefinition definition;
    if (!step || !DefinitionOf(*step, *property, definition)) return;

    std::string value = property->Value().toString().toStdString();
    if (value.find(kDefaultMark) != std::string::npos) value.resize(value.size() - kDefaultMark.size());
    const SDisplayUnit display = DisplayUnitOf(definition.units, feet_);

    Corvel4::ParameterErrorInfo info;
    if (!step->ValidateParameter(property->Parameter(), value, info,
                                 display.converted ? &display.factor : nullptr)) {
        RecipeMessage(this, Text(info.Description()), QMessageBox::Ok, QMessageBox::Information);
        property->SetValue(property->Shown());
        grid_->SetCurrentProperty(property);
        return;
    }
    std::string stored = value;
    if (display.converted) Corvel4::IParameter::ScaleNumber(stored, 1.0 / display.factor, false, nullptr);
    recipe->SetParameterValue(property->ChainId(), property->Parameter(), stored);
    if (definition.type == Corvel4::ICorvelProcess::TYPE_SELECTOR) SetSelectorGroups(value);
}

void CProcessingDialog::SetSelectorGroups(const std::string& selected) {
    const auto recipe = list_->GetRecipe();
    for (int i = 0; i < grid_->GetPropertyCount(); ++i) {
        auto* property = dynamic_cast<CParameterProperty*>(grid_->GetProperty(i));
        const auto step = property ? recipe->GetProcess(property->ChainId()) : nullptr;
        Corvel4::ParameterDefinition definition;
        if (!step || !DefinitionOf(*step, *property, definition)) continue;
        const bool usable = definition.group_name.empty() || definition.group_name == selected;
        property->Enable(usable);
        if (!usable) property->SetValue(property->Shown());
    }
}

void CProcessingDialog::OnRecipeManager() {
    CRecipeMng manager(list_->RecipeFolderPath().string(), this, &AppOf(document_).Services().dialogFolders);
    if (RunModal(manager) == kDialogOk) RefreshRecipes();
}

void CProcessingDialog::OnProcessLines() {
    chosen_ = list_->GetRecipe();
    if (chosen_) accept();
}

std::shared_ptr<Processing::IRecipe> CProcessingDialog::Choose() {
    chosen_.reset();
    return RunModal(*this) == kDialogOk ? chosen_ : nullptr;
}

std::unique_ptr<IProcessingChoice> MakeProcessingDialog(CVADRO_ProjectDoc& document, bool feet,
                                                        const std::string& /*workFolder*/,
                                                        const SLineSelection& lines) {
    return std::make_unique<CProcessingDialog>(document, feet, lines);
}

}  // namespace Orlo::ProjectManager
