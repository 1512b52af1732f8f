/*
 * Lets the user delete, rename, import and export saved recipes, working straight on the files of
 * one folder. The list holds only names; each action turns the selected name into a path through
 * FileOf, and nothing is kept back until the dialog closes. After a rename or an import, and after
 * a failed change, the list is filled again from the folder, so it shows what is really on disk.
 * Names are compared without regard to case when looking for clashes but exactly when selecting a
 * row. Actions that could replace or remove a recipe ask first, and any answer but Yes leaves the
 * files alone.
 */
#include "apps/project_manager/dialogs/recipes/recipe_mng.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <exception>
#include <memory>
#include <vector>

#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/dialogs/recipes/name_recipe_dlg.h"
#include "apps/project_manager/dialogs/recipes/recipe_folder.h"
#include "apps/project_manager/document/app_strings.h"
#include "dialogs/modal_run.h"
#include "recipe/i_recipe.h"
#include "utils/files/orlo_file.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {
const QString kFilter = QStringLiteral("JSON files (*.json);;All Files (*)");
constexpr int kIllegalNameMessage = 117;

QString ErrorText(const char* what, const QString& name, const std::exception& error) {
    // All three texts are filled in by one arg call, so a recipe name that itself contains "%2" is
    // shown as it is and not taken for a placeholder.
    return QStringLiteral("%1 %2.\n%3").arg(QString::fromLatin1(what), name, QString::fromUtf8(error.what()));
}

QMessageBox::StandardButton AskOverwrite(QWidget* parent, const QString& name) {
    return RecipeMessage(parent,
                         QStringLiteral("Recipe ") + name + QStringLiteral(" already exists.\n Overwrite?"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::NoIcon);
}
}  // namespace

CRecipeMng::CRecipeMng(const std::string& recipeFolder, QWidget* parent, CDialogFolders* folders)
    : QDialog(parent),
      folder_(recipeFolder),
      list_(new QListWidget(this)),
      delete_(new QPushButton(QStringLiteral("Delete"), this)),
      rename_(new QPushButton(QStringLiteral("Rename..."), this)),
      import_(new QPushButton(QStringLiteral("Import..."), this)),
      export_(new QPushButton(QStringLiteral("Export..."), this)),
      close_(new QPushButton(QStringLiteral("Close"), this)),
      folders_(folders) {
    setWindowTitle(QStringLiteral("My Recipes"));
    list_->setObjectName(QStringLiteral("recipes"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Listed in the folder listing's order: by name, case ignored, as the user reads them.
    list_->setMinimumSize(list_->fontMetrics().averageCharWidth() * 42, list_->fontMetrics().height() * 12);
    close_->setDefault(true);
    // Enter in the list must not close the dialog through a button that merely has the focus.
    for (QPushButton* button : {delete_, rename_, import_, export_}) button->setAutoDefault(false);
    connect(delete_, &QPushButton::clicked, this, &CRecipeMng::OnDelete);
    connect(rename_, &QPushButton::clicked, this, &CRecipeMng::OnRename);
    connect(import_, &QPushButton::clicked, this, &CRecipeMng::OnImport);
    connect(export_, &QPushButton::clicked, this, &CRecipeMng::OnExport);
    // Closing accepts the dialog, but there is nothing left to commit: each action has already
    // changed the files.
    connect(close_, &QPushButton::clicked, this, &CRecipeMng::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(list_, 0, 0, 6, 1);
    layout->addWidget(delete_, 0, 1);
    layout->addWidget(rename_, 1, 1);
    layout->addWidget(import_, 2, 1);
    layout->addWidget(export_, 3, 1);
    // The empty row 4 takes the spare height, which keeps Close at the bottom and the other
    // buttons together at the top; the list spans all six rows.
    layout->setRowStretch(4, 1);
    layout->addWidget(close_, 5, 1);
    FillList();
}

CRecipeMng::~CRecipeMng() = default;

QString CRecipeMng::StartFolder() const {
    // folders_ may be null; a temporary object then supplies the start folder, and the import and
    // export below skip remembering the user's choice.
    return folders_ ? folders_->StartFolder() : CDialogFolders().StartFolder();
}

void CRecipeMng::FillList() {
    // Clearing also drops the selection, so callers that want a recipe to stay selected call
    // Select afterwards.
    list_->clear();
    for (const QString& name : ListRecipes(folder_)) list_->addItem(name);
}

fs::path CRecipeMng::FileOf(const QString& name) const {
    return RecipeFile(folder_, name);
}

QString CRecipeMng::SelectedName() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // An empty name means that nothing is selected, and the actions return on it at once.
    return selected.isEmpty() ? QString() : selected.front()->text();
}

bool CRecipeMng::Select(const QString& name) {
    for (int row = 0; row < list_->count(); ++row) {
        // The match is exact, because a folder can hold both "Deep" and "deep" as separate files.
        if (list_->item(row)->text() == name) {
            list_->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

int CRecipeMng::FindName(const QString& name, int except) const {
    for (int row = 0; row < list_->count(); ++row) {
        // Row `except` is passed over, so a recipe can be left out of the search for its own name;
        // -1 matches no row and so leaves out none.
        if (row != except && SameRecipeName(list_->item(row)->text(), name)) return row;
    }
    return -1;
}

void CRecipeMng::OnDelete() {
    const QString name = SelectedName();
    if (name.isEmpty()) return;
    const auto answer =
        RecipeMessage(this, QStringLiteral("Delete recipe \"%1\"?").arg(name),
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    std::error_code ec;
    // This overload reports through `ec` and does not throw. A file that is already gone is no
    // error, so its row is simply taken out below.
    fs::remove(FileOf(name), ec);
    if (ec) {
        ReportRecipeError(this, QStringLiteral("Unable to delete recipe %1.\n%2")
                                    .arg(name, QString::fromStdString(ec.message())));
        // The file may still be there or the folder may have changed, so the rows are read again
        // and not guessed.
        FillList();
        return;
    }
    // The list no longer owns a taken item; the pointer deletes it at the end of the method.
    std::unique_ptr<QListWidgetItem> gone(list_->takeItem(list_->currentRow()));
}

void CRecipeMng::OnRename() {
    const QString old = SelectedName();
    if (old.isEmpty()) return;
    CNameRecipeDlg dialog(QStringLiteral("Rename Recipe"), old, this);
    if (RunModal(dialog) != kDialogOk) return;
    const QString name = dialog.Name();
    if (name == old) return;

    // The recipe itself under another case ("A" to "a") is a change of case, not another recipe: only
    // other recipes of that name ask to be overwritten.
    std::vector<QString> replaced;
    for (int row = 0; row < list_->count(); ++row) {
        const QString listed = list_->item(row)->text();
        // Renaming "Deep" to "deep" finds nothing here and asks nothing. Renaming "A" to "b" while
        // "B" is listed puts "B" in the vector: the user is asked, A.json becomes b.json, and
        // B.json is removed.
        if (listed != old && SameRecipeName(listed, name)) replaced.push_back(listed);
    }
    if (!replaced.empty() && AskOverwrite(this, name) != QMessageBox::Yes) return;
    try {
        // One rename puts the recipe in place of a file of the same name; other cases go after it.
        fs::rename(FileOf(old), FileOf(name));
        for (const QString& other : replaced) {
            if (other != name) fs::remove(FileOf(other));
        }
    } catch (const std::exception& error) {
        ReportRecipeError(this, ErrorText("Unable to rename recipe", old, error));
        // A failure can come after the rename, while the others are being removed, so the list is
        // filled from the folder here too.
        FillList();
        return;
    }
    FillList();
    Select(name);
}

void CRecipeMng::OnImport() {
    // Never the current folder: while a project is open that is its work folder, which goes with it.
    QFileDialog dialog(this, QStringLiteral("Import"), StartFolder(), kFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    if (RunModal(dialog) != kDialogOk) return;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) return;
    const QString file = files.front();
    // Remembered as soon as a file is chosen, so the next dialog starts there even if this import
    // is refused or fails.
    if (folders_) folders_->Remember(file);
    // Stored as "<name>.json" whatever the chosen file's own extension: the only name a recipe loads by.
    const QString name = QFileInfo(file).completeBaseName();
    if (name.isEmpty() || !cfile::IsLegalFilename(name.toStdString(), false)) {
        RecipeMessage(this, QString::fromUtf8(AppString(kIllegalNameMessage)), QMessageBox::Ok,
                      QMessageBox::NoIcon);
        return;
    }
    const int existing = FindName(name);
    // The listed spelling is kept because it may differ in case from the imported name, and its
    // file then has to be removed under that spelling.
    const QString existingName = existing >= 0 ? list_->item(existing)->text() : QString();
    if (existing >= 0 && AskOverwrite(this, name) != QMessageBox::Yes) return;
    try {
        // The file is parsed before the folder is touched, so one that is no recipe throws here
        // and the stored recipe of that name stays as it was.
        const auto recipe = ReadRecipe(fs::path(file.toStdString()));
        fs::create_directories(folder_);
        recipe->JSONWrite(FileOf(name));
        if (existing >= 0 && existingName != name) fs::remove(FileOf(existingName));
    } catch (const std::exception& error) {
        ReportRecipeError(this, ErrorText("Unable to import recipe", name, error));
        FillList();
        return;
    }
    FillList();
    Select(name);
}

void CRecipeMng::OnExport() {
    const QString name = SelectedName();
    if (name.isEmpty()) return;
    QFileDialog dialog(this, QStringLiteral("Export"), StartFolder(), kFilter);
    // Qt's own overwrite question would run outside RunModal: it is asked below.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets ".json" from the dialog, so the check for an existing
    // file below sees the final name: "Deep" is looked for as "Deep.json".
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.selectFile(name);
    if (RunModal(dialog) != kDialogOk) return;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) return;
    const QString target = files.front();
    if (folders_) folders_->Remember(target);
    if (QFileInfo::exists(target)) {
        const auto answer =
            RecipeMessage(this,
                          QStringLiteral("%1 already exists.\nDo you want to replace it?")
                              .arg(QFileInfo(target).fileName()),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning, QMessageBox::No);
        if (answer != QMessageBox::Yes) return;
    }
    try {
        // The recipe is read and written anew, not copied as a file, so a stored file that cannot
        // be read throws before the target is written.
        ReadRecipe(FileOf(name))->JSONWrite(fs::path(target.toStdString()));
    } catch (const std::exception& error) {
        ReportRecipeError(this, ErrorText("Unable to export recipe", name, error));
    }
}

}  // namespace Orlo::ProjectManager
