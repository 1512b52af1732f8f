#pragma once
// Where the user's saved recipes live and how they are found: one file per recipe, "<name>.json", directly
// in the recipe folder. The processing dialog's drop-down, the recipe list box and the recipe manager all
// list and address recipes through these helpers, so that what is listed is always what can be loaded.

#include <QMessageBox>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace Orlo::Processing {
class IRecipe;
}

namespace Orlo::ProjectManager {

/// The user's recipe folder: "Halvex/Recipes" under the application-data folder; not created.
std::filesystem::path RecipeFolder();

/// The file of the recipe `name` in `folder`.
std::filesystem::path RecipeFile(const std::filesystem::path& folder, const QString& name);

/// The names of the recipes in `folder`: its own regular files ending in ".json", without that ending,
/// sorted. Sub-folders and other files are not recipes (nothing could load them); no file is opened. A
/// missing folder lists nothing.
std::vector<QString> ListRecipes(const std::filesystem::path& folder);

/// Whether two recipe names are the same name, letter case ignored.
bool SameRecipeName(const QString& a, const QString& b);

/// Reads a recipe file; throws CError when it cannot be read or is no recipe.
std::shared_ptr<Processing::IRecipe> ReadRecipe(const std::filesystem::path& file);
/// Test seam: while it lives, ReadRecipe tells `seen` of each file it reads, on whatever thread (so a
/// test can count them: listing must never parse one); gone with the block that made it. Scopes nest.
class CScopedRecipeReadHook {
public:
    explicit CScopedRecipeReadHook(std::function<void(const std::filesystem::path&)> seen);
    ~CScopedRecipeReadHook();
    CScopedRecipeReadHook(const CScopedRecipeReadHook&) = delete;
    CScopedRecipeReadHook& operator=(const CScopedRecipeReadHook&) = delete;

private:
    friend std::shared_ptr<Processing::IRecipe> ReadRecipe(const std::filesystem::path& file);

    std::function<void(const std::filesystem::path&)> seen_;
    CScopedRecipeReadHook* outer_;
};

/// A message box of the program (owned by its main window when it has one).
QMessageBox::StandardButton RecipeMessage(QWidget* parent, const QString& text,
                                          QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                                          QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

/// Tells the user why a recipe file could not be read, written, renamed or removed.
void ReportRecipeError(QWidget* parent, const QString& what);

}  // namespace Orlo::ProjectManager
