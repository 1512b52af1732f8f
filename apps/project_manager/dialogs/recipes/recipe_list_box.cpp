/*
 * Keeps two things in step: the edited recipe and the rows that show its steps, joined by the
 * chain id stored in each row. Adding and removing change the recipe first and the row after it,
 * while loading empties the rows, swaps the recipe and lists the steps afresh. Selecting a row, by
 * the user or by code, runs OnSelectionChanged, which tells the owner what to show. Where rows go
 * away, the list's signals are blocked and the owner is told explicitly instead, so that it gets
 * one clear message and not a passing selection.
 */
#include "apps/project_manager/dialogs/recipes/recipe_list_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <exception>
#include <vector>

#include "apps/project_manager/dialogs/recipes/name_recipe_dlg.h"
#include "apps/project_manager/dialogs/recipes/recipe_folder.h"
#include "dialogs/modal_run.h"
#include "processing/framework/i_process_descriptor.h"
#include "recipe/i_recipe.h"
#include "utils/files/text/encoding.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {
// The data role under which a row keeps its chain id; Qt leaves the roles from UserRole upwards to
// the application.
constexpr int kChainIdRole = Qt::UserRole;

/// A process's text as shown: the catalogue's texts are Windows-1252, a recipe read back holds UTF-8.
QString Shown(const std::string& text) {
    return QString::fromStdString(StoredTextToUtf8(text));
}

QToolButton* MakeButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& text) {
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    // The button shows only an icon, so the text serves as tool tip and as the name screen readers
    // announce.
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setAutoRaise(true);
    return button;
}
}  // namespace

CRecipeListBox::CRecipeListBox(QWidget* parent)
    : QWidget(parent),
      recipe_(Corvel4::MakeRecipe()),
      folder_(RecipeFolder()),
      caption_(new QLabel(QStringLiteral("Recipe"), this)),
      delete_(MakeButton(this, QStyle::SP_DialogDiscardButton, QStringLiteral("Delete Process"))),
      save_(MakeButton(this, QStyle::SP_DialogSaveButton, QStringLiteral("Add Recipe to My Recipes..."))),
      list_(new QListWidget(this)) {
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setObjectName(QStringLiteral("recipe"));
    delete_->setObjectName(QStringLiteral("deleteProcess"));
    save_->setObjectName(QStringLiteral("addToMyRecipes"));
    connect(delete_, &QToolButton::clicked, this, [this] { OnClickButton(kDeleteProcessButton); });
    connect(save_, &QToolButton::clicked, this, [this] { OnClickButton(kAddToMyRecipesButton); });
    // This fires for setCurrentRow as well as for clicks, which is how AddProcess gets the
    // parameters of a new step shown.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(caption_, 1);
    bar->addWidget(delete_);
    bar->addWidget(save_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(bar);
    layout->addWidget(list_, 1);
}

CRecipeListBox::~CRecipeListBox() = default;

std::shared_ptr<Processing::IRecipe> CRecipeListBox::GetRecipe() const {
    return recipe_;
}

long long CRecipeListBox::ItemChainId(int row) const {
    const QListWidgetItem* item = list_->item(row);
    // QListWidget gives null for a row out of range, -1 included, and 0 then stands for "no step".
    return item ? item->data(kChainIdRole).toLongLong() : 0;
}

QToolButton* CRecipeListBox::Button(int buttonId) const {
    switch (buttonId) {
        case kDeleteProcessButton:
            return delete_;
        case kAddToMyRecipesButton:
            return save_;
        default:
            return nullptr;
    }
}

void CRecipeListBox::AddItem(const QString& name, long long chainId) {
    // Constructing the item with the list as parent appends it at the end and makes the list its
    // owner.
    auto* item = new QListWidgetItem(name, list_);
    item->setData(kChainIdRole, QVariant::fromValue<qlonglong>(chainId));
}

void CRecipeListBox::AddProcess(std::shared_ptr<Corvel4::IProcessDescriptor> descriptor) {
    if (!descriptor || descriptor->Name().empty()) return;
    const int count = list_->count();
    // The new step goes after the one in the last row, or after 0 when the list is empty. With
    // rows holding ids 4 and 7, it is added after 7.
    const long long after = count > 0 ? ItemChainId(count - 1) : 0;
    const long long id = recipe_->AddProcess(descriptor, after);
    if (id == 0) return;  // the listed chain is not the recipe's: nothing to show it under
    // The row must hold its id before it is selected, because the selection handler looks the step
    // up by that id.
    AddItem(Shown(descriptor->Name()), id);
    list_->setCurrentRow(list_->count() - 1);
    emit processEnabled(true);
}

void CRecipeListBox::OnSelectionChanged() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // A cleared selection sends nothing: the code that removes rows or loads a recipe empties the
    // owner's grid and description itself.
    if (selected.isEmpty()) return;
    const int row = list_->row(selected.front());
    emit refreshParameters(row);
    if (const auto step = recipe_->GetProcess(ItemChainId(row)))
        emit descriptionChanged(Shown(step->Description()));
}

// Must run while the row still exists: the chain id is read from it, and a count of 1 means that
// the last step is about to go, so processing is switched off.
bool CRecipeListBox::OnBeforeRemoveItem(int index) {
    recipe_->DeleteProcess(ItemChainId(index));
    emit refreshParameters(-1);
    emit descriptionChanged(QString());
    if (list_->count() == 1) emit processEnabled(false);
    return true;
}

void CRecipeListBox::OnClickButton(int buttonId) {
    if (buttonId == kDeleteProcessButton) {
        const QList<QListWidgetItem*> selected = list_->selectedItems();
        if (selected.isEmpty()) return;
        const int row = list_->row(selected.front());
        if (!OnBeforeRemoveItem(row)) return;
        // The removal has been reported; the row that moves up is not a new selection.
        const QSignalBlocker block(list_);
        // takeItem gives up the list's ownership, so the pointer deletes the item. The current row
        // is then cleared, still without signals, so a second click on delete does nothing until
        // the user selects another step.
        std::unique_ptr<QListWidgetItem> removed(list_->takeItem(row));
        list_->setCurrentRow(-1);
    } else if (buttonId == kAddToMyRecipesButton) {
        SaveToMyRecipes();
    }
}

void CRecipeListBox::SaveToMyRecipes() {
    if (list_->count() == 0) {
        RecipeMessage(this, QStringLiteral("Unable to create new recipe.\nPlease add some processes."),
                      QMessageBox::Ok, QMessageBox::Information);
        return;
    }
    CNameRecipeDlg dialog(QStringLiteral("Create New Recipe"), QString(), this);
    if (RunModal(dialog) != kDialogOk) return;
    const QString name = dialog.Name();

    QString existing;
    // The search ignores case, so with "Deep" saved, giving the name "deep" also asks before
    // overwriting.
    for (const QString& listed : ListRecipes(folder_)) {
        if (SameRecipeName(listed, name)) {
            existing = listed;
            break;
        }
    }
    if (!existing.isEmpty()) {
        const auto answer = RecipeMessage(
            this, QStringLiteral("Recipe %1 already exists.\n\nDo you want to overwrite it?").arg(name),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning, QMessageBox::No);
        if (answer != QMessageBox::Yes) return;
    }
    try {
        // The folder may not exist before the first save; creating one that is already there is no
        // error.
        fs::create_directories(folder_);
        // Written before the file of the other case is removed: if writing throws, the remove is
        // skipped and that file stays.
        recipe_->JSONWrite(RecipeFile(folder_, name));
        // The name given replaces the one of another case: one recipe, listed once.
        if (!existing.isEmpty() && existing != name) fs::remove(RecipeFile(folder_, existing));
    } catch (const std::exception& error) {
        ReportRecipeError(
            this, QStringLiteral("Unable to save recipe %1.\n%2").arg(name, QString::fromUtf8(error.what())));
        return;
    }
    emit refreshRecipes();
}

bool CRecipeListBox::LoadRecipe(const QString& fileName) {
    {
        // Blocked so that clearing a selected row does not run the selection handler halfway
        // through the change; the two signals below reset the owner instead.
        const QSignalBlocker block(list_);
        list_->clear();
    }
    emit refreshParameters(-1);
    emit descriptionChanged(QString());
    // Only a file of the recipe folder itself: the name is what the folder's listing gave.
    const fs::path file = folder_ / fs::path(fileName.toStdString()).filename();
    try {
        recipe_ = ReadRecipe(file);
    } catch (const std::exception& error) {
        // The rows are already gone, so the previous recipe is replaced by an empty one to match
        // them; processing is switched off before the message box opens.
        recipe_ = Corvel4::MakeRecipe();
        emit processEnabled(false);
        ReportRecipeError(
            this,
            QStringLiteral("Unable to load recipe %1.\n%2").arg(fileName, QString::fromUtf8(error.what())));
        return false;
    }
    // A recipe without steps has no first chain: nothing to list.
    if (const long long first = recipe_->FirstChainId(); first != 0) AddChain(first);
    emit processEnabled(list_->count() > 0);
    return true;
}

void CRecipeListBox::AddChain(long long chainId) {
    // Up from the step to the top, then listed top first. A step met twice would be a loop: stop there.
    std::vector<long long> chain;
    // A parent id of 0 marks the top. If step 3 follows 2 and 2 follows 1, starting from 3
    // collects 3, 2, 1, and the reverse loop below lists 1, 2, 3. Steps after the given one are
    // not listed.
    for (long long id = chainId; id != 0; id = recipe_->ProcessParentId(id, 0)) {
        if (std::find(chain.begin(), chain.end(), id) != chain.end()) break;
        chain.push_back(id);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const auto step = recipe_->GetProcess(*it);
        if (!step) continue;
        const std::string idText = step->Id();
        long long id = *it;
        // The row keeps the id the step itself reports. If that text has no leading number or the
        // number overflows, from_chars leaves `id` untouched and the id from the walk is used.
        std::from_chars(idText.data(), idText.data() + idText.size(), id);
        AddItem(Shown(step->Name()), id);
    }
}

}  // namespace Orlo::ProjectManager
