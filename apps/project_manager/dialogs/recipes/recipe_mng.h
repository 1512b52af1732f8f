#pragma once
// "My Recipes": the user's saved recipes, deleted, renamed, imported and exported one at a time.

#include <QDialog>
#include <QString>
#include <filesystem>
#include <string>

class QListWidget;
class QPushButton;

namespace Orlo::ProjectManager {

class CDialogFolders;

/// The recipe manager over one recipe folder, where every recipe is the file "<name>.json". File errors
/// are reported to the user and leave the list as the folder is.
class CRecipeMng : public QDialog {
public:
    /// `folders` says where Import and Export start (none: the home folder).
    explicit CRecipeMng(const std::string& recipeFolder, QWidget* parent = nullptr,
                        CDialogFolders* folders = nullptr);
    ~CRecipeMng() override;

    void OnDelete();
    void OnRename();
    void OnImport();
    void OnExport();

    QListWidget* List() const { return list_; }
    /// The selected recipe's name; empty without a selection.
    QString SelectedName() const;
    /// Selects the recipe of that name; false when it is not listed.
    bool Select(const QString& name);

private:
    /// Where Import and Export start.
    QString StartFolder() const;

    void FillList();
    /// The first listed row whose name is `name`, case ignored, other than row `except`; -1 for none.
    int FindName(const QString& name, int except = -1) const;
    std::filesystem::path FileOf(const QString& name) const;

    std::filesystem::path folder_;
    QListWidget* list_;
    QPushButton* delete_;
    QPushButton* rename_;
    QPushButton* import_;
    QPushButton* export_;
    QPushButton* close_;
    CDialogFolders* folders_;
};

}  // namespace Orlo::ProjectManager
