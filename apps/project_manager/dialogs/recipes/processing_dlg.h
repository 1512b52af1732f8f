#pragma once
// The processing dialog: the recipe editor through which the checked or selected lines are processed. On
// the left the catalogue of processes by category, in the middle the recipe being edited with the user's
// saved recipes above it, on the right the parameters of the selected step, below the description of the
// process; "Process Line(s)" closes it with the recipe the user chose, which the command runs.

#include <QDialog>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/document/line_selection.h"
#include "platform/ui/property_grid.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace Orlo::Processing {
class IRecipe;
}

namespace Orlo::ProjectManager {

class CRecipeListBox;
class CToolTipButton;
class CVADRO_ProjectDoc;

/// The parameter grid of the processing dialog: a value opened for typing has its whole text selected,
/// so that what the user types replaces it.
class CAutoHighlightPropertyGrid : public Ui::PropertyGrid {
public:
    explicit CAutoHighlightPropertyGrid(QWidget* parent = nullptr);

    /// Makes the property current and opens its value in place; the editor opened, or none when the
    /// property cannot be edited.
    QWidget* EditItem(Ui::PropertyGridProperty* property);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The last in-place editor the tree made.
    QPointer<QWidget> editor_;
};

/// The processing dialog over a document and the line argument list the document built. Parameters are
/// shown in the project's display unit: with `feet`, lengths and speeds that the processes define in
/// metres are shown and entered in feet and stored back in metres, and only values the user edits are
/// stored. The saved recipes are listed when it is first shown. Its result is Accepted when the user chose
/// to process the lines with the edited recipe.
class CProcessingDialog : public QDialog, public IProcessingChoice {
public:
    /// `catalogue` replaces the catalogue of every registered process (tests give their own); the tree
    /// lists it in the order its walk gives. Throws CError for a catalogue process without a usable id.
    CProcessingDialog(CVADRO_ProjectDoc& document, bool feet, SLineSelection lines, QWidget* parent = nullptr,
                      std::shared_ptr<Processing::IRecipe> catalogue = nullptr);
    ~CProcessingDialog() override;

    /// The tree's selection changed: ">>" follows whether a process is selected, the description box
    /// shows the process's description.
    void OnSelChangedProcessTree();
    /// ">>" or a double-click on a process: appends the selected process to the edited recipe.
    void OnAddProcess();
    /// A saved recipe was chosen in the drop-down: it replaces the edited recipe.
    void OnSelChangeRecipe(int index);
    /// Shows the parameters of the recipe list's row `index` in the grid; none for -1.
    void RefreshParameters(int index);
    /// Lists the recipe folder in the drop-down again, selecting `select` (case ignored) when given,
    /// else the entry selected before.
    void RefreshRecipes(const QString& select = {});
    /// The user edited a parameter in the grid: checked by the step, then stored, or refused and undone.
    void OnPropertyChanged(Ui::PropertyGridProperty* property);
    /// "...": the recipe manager over the recipe folder.
    void OnRecipeManager();
    /// "Process Line(s)": the dialog closes with the edited recipe as the user's choice.
    void OnProcessLines();
    /// The recipe "Process Line(s)" chose; none before.
    std::shared_ptr<Processing::IRecipe> ChosenRecipe() const { return chosen_; }
    /// IProcessingChoice: shown modally (as the user left it), the recipe chosen; none when closed.
    std::shared_ptr<Processing::IRecipe> Choose() override;

    QTreeWidget* ProcessTree() const { return tree_; }
    QPushButton* AddButton() const { return add_; }
    QComboBox* RecipeCombo() const { return recipes_; }
    QPushButton* ManagerButton() const;
    CRecipeListBox* RecipeList() const { return list_; }
    CAutoHighlightPropertyGrid* ParameterGrid() const { return grid_; }
    QPlainTextEdit* DescriptionBox() const { return description_; }
    QPushButton* ProcessButton() const { return process_; }
    QPushButton* CloseButton() const { return close_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillProcessTree();
    void SetSelectorGroups(const std::string& selected);

    std::shared_ptr<Processing::IRecipe> catalogue_;
    CVADRO_ProjectDoc& document_;
    std::shared_ptr<Processing::IRecipe> chosen_;
    bool feet_;
    QTreeWidget* tree_;
    QPushButton* add_;
    QComboBox* recipes_;
    CToolTipButton* manager_;
    CRecipeListBox* list_;
    CAutoHighlightPropertyGrid* grid_;
    QPlainTextEdit* description_;
    QPushButton* process_;
    QPushButton* close_;
    bool opened_ = false;
};

/// The dialog the document's "Process..." commands open (the application's services make it with this).
std::unique_ptr<IProcessingChoice> MakeProcessingDialog(CVADRO_ProjectDoc& document, bool feet,
                                                        const std::string& workFolder,
                                                        const SLineSelection& lines);

}  // namespace Orlo::ProjectManager
