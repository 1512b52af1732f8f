/*
 * Finds the folder of saved recipes, turns recipe names into file paths and back, and reads the
 * files. Names travel without ".json": ListRecipes strips the ending and RecipeFile adds it again,
 * so a listed name leads back to its own file. A listing reports no error and returns what it has
 * gathered, while ReadRecipe lets exceptions through to its caller. The state shared between calls
 * is the hook pointer that ReadRecipe consults.
 */
#include "apps/project_manager/dialogs/recipes/recipe_folder.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <system_error>
#include <utility>

#include "apps/project_manager/app/vadro_project_app.h"
#include "dialogs/modal_run.h"
#include "recipe/recipe.h"
#include "utils/files/orlo_file.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {
// Reads may happen on any thread; the hook is installed and removed while none runs.
std::atomic<CScopedRecipeReadHook*> recipeReadHook{nullptr};
}  // namespace

CScopedRecipeReadHook::CScopedRecipeReadHook(std::function<void(const fs::path&)> seen)
    : seen_(std::move(seen)), outer_(recipeReadHook.load()) {
    // Scopes form a stack through outer_, so they must end in the reverse order of their making,
    // or the pointer goes back to a hook already gone.
    recipeReadHook = this;
}

CScopedRecipeReadHook::~CScopedRecipeReadHook() {
    recipeReadHook = outer_;
}

fs::path RecipeFolder() {
    const fs::path base = cfile::app_shared_data_dir();
    // An empty base stays empty: joined, it would give the relative path "Halvex/Recipes",
    // resolved against the current folder.
    return base.empty() ? fs::path() : base / "Halvex" / "Recipes";
}

fs::path RecipeFile(const fs::path& folder, const QString& name) {
    // The ending is appended as text, not set as an extension, so "v1.2" gives "v1.2.json" and not
    // "v1.json".
    return folder / fs::path((name + QStringLiteral(".json")).toStdString());
}

std::vector<QString> ListRecipes(const fs::path& folder) {
    std::vector<QString> names;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    constexpr std::string_view kExtension = ".json";
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        // The name is looked at in place: a listing of thousands of entries makes no path objects.
        const std::string& full = it->path().native();
        const std::size_t slash = full.rfind('/');
        const std::string_view name =
            std::string_view(full).substr(slash == std::string::npos ? 0 : slash + 1);
        // Exactly ".json", after a name: every operation addresses "<name>.json", so "Deep.JSON" could
        // not be loaded.
        if (name.size() <= kExtension.size() || name.substr(name.size() - kExtension.size()) != kExtension)
            continue;
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        names.push_back(QString::fromUtf8(name.data(), qsizetype(name.size() - kExtension.size())));
    }
    // Names that differ only in case, such as "Deep" and "deep", fall back to the exact
    // comparison, so their order does not depend on the directory's.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

bool SameRecipeName(const QString& a, const QString& b) {
    return a.toUpper() == b.toUpper();
}

std::shared_ptr<Processing::IRecipe> ReadRecipe(const fs::path& file) {
    // The hook is told before the file is parsed, so a file that then fails to load is counted
    // too.
    if (const CScopedRecipeReadHook* hook = recipeReadHook.load(); hook && hook->seen_) hook->seen_(file);
    return std::make_shared<Processing::Recipe>(file.string());
}

QMessageBox::StandardButton RecipeMessage(QWidget* parent, const QString& text,
                                          QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                                          QMessageBox::StandardButton defaultButton) {
    return ShowMessageBox(parent, icon, QString::fromLatin1(CVADRO_ProjectApp::kAppName), text, buttons,
                          defaultButton);
}

void ReportRecipeError(QWidget* parent, const QString& what) {
    RecipeMessage(parent, what, QMessageBox::Ok, QMessageBox::Warning);
}

}  // namespace Orlo::ProjectManager
