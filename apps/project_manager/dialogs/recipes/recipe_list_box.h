#pragma once
// The processing dialog's list of the recipe being edited: one row per step of its first chain, first step
// first. It adds and removes steps, loads a saved recipe and saves the edited one into the recipe folder.

#include <QString>
#include <QWidget>
#include <filesystem>
#include <memory>

class QLabel;
class QListWidget;
class QToolButton;

namespace Orlo::Corvel4 {
class IProcessDescriptor;
}
namespace Orlo::Processing {
class IRecipe;
}

namespace Orlo::ProjectManager {

/// The recipe list box. It owns the edited recipe (an empty one at first). Each row shows a step's process
/// name and keeps the step's chain id. The owner (the processing dialog) follows it through its signals.
class CRecipeListBox : public QWidget {
    Q_OBJECT
public:
    /// The ids of the buttons the processing dialog shows on the list.
    enum EButton { kDeleteProcessButton = -12, kAddToMyRecipesButton = -11 };

    explicit CRecipeListBox(QWidget* parent = nullptr);
    ~CRecipeListBox() override;

    /// Appends the process as the new last step of the listed chain and selects it; a process without a
    /// name is ignored.
    virtual void AddProcess(std::shared_ptr<Corvel4::IProcessDescriptor> descriptor);
    /// The edited recipe (shared).
    virtual std::shared_ptr<Processing::IRecipe> GetRecipe() const;

    /// Replaces the edited recipe by the saved recipe `fileName` ("Deep.json") of the recipe folder and
    /// lists its steps. A file that cannot be read is reported; the list then holds an empty recipe.
    /// True when the recipe was read.
    bool LoadRecipe(const QString& fileName);
    /// Lists the step `chainId` after the steps that lead to it.
    void AddChain(long long chainId);

    /// A button of the list: kDeleteProcessButton removes the selected step, kAddToMyRecipesButton saves
    /// the recipe under a name the user gives.
    virtual void OnClickButton(int buttonId);

    /// The folder recipes are saved to and loaded from (the user's recipe folder unless set).
    void SetRecipeFolder(const std::filesystem::path& folder) { folder_ = folder; }
    const std::filesystem::path& RecipeFolderPath() const { return folder_; }

    /// The chain id a row keeps; 0 for a row that is not there.
    long long ItemChainId(int row) const;
    QListWidget* List() const { return list_; }
    QToolButton* Button(int buttonId) const;

signals:
    /// The owner shows the parameters of row `index`, or none for -1 (a step was removed). Connect it
    /// queued: it is meant to run after the selection or removal has finished.
    void refreshParameters(int index);
    /// A recipe was saved: the owner lists the recipe folder again.
    void refreshRecipes();
    /// The text of the owner's process description.
    void descriptionChanged(const QString& text);
    /// Whether the owner's "&Process Line(s)" may run.
    void processEnabled(bool enabled);

protected:
    virtual void OnSelectionChanged();
    /// Removes row `index`'s step from the recipe; true, so the row is removed.
    virtual bool OnBeforeRemoveItem(int index);

private:
    void AddItem(const QString& name, long long chainId);
    void SaveToMyRecipes();

    std::shared_ptr<Processing::IRecipe> recipe_;
    std::filesystem::path folder_;
    QLabel* caption_;
    QToolButton* delete_;
    QToolButton* save_;
    QListWidget* list_;
};

}  // namespace Orlo::ProjectManager
