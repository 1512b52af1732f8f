#pragma once
// "Template Manager": renames and deletes the interpretation templates of the project and restores the
// factory templates (their names start with "*" and cannot be changed). Every change is written at once.

#include <QDialog>
#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace Trevan {

class CInterpretationList;

class CEditTemplate : public QDialog {
public:
    CEditTemplate(QWidget* parent, std::shared_ptr<CInterpretationList> list);
    ~CEditTemplate() override;

    /// Offers a pending rename, then closes.
    void reject() override;
    /// "Apply": renames the selected template.
    void ApplyRename();

    int Selected() const { return selected_; }
    QLineEdit* NameEdit() const { return name_; }
    QListWidget* TemplateList() const { return templates_; }
    QPushButton* DeleteButton() const { return delete_; }
    QPushButton* RestoreButton() const { return restore_; }
    QPushButton* ApplyButton() const { return apply_; }

private:
    void Refill(int index);
    void OnSelectTemplate();
    void OnNameChange();
    void CommitRename();
    void OnDeleteTemplate();
    void OnRestore();
    QString TemplateName(int index) const;

    std::shared_ptr<CInterpretationList> list_;
    int selected_ = -1;
    bool filling_ = false;
    QLineEdit* name_ = nullptr;
    QListWidget* templates_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* restore_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace Trevan
