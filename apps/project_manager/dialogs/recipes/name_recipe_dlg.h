#pragma once
// The small dialog that asks for a recipe's name, when a recipe is saved and when one is renamed.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Orlo::ProjectManager {

/// Asks for a recipe name. OK accepts only a name that can be a file name of its own (message 117
/// otherwise, and the dialog stays open); the accepted name is then in Name().
class CNameRecipeDlg : public QDialog {
public:
    /// `caption` becomes the window title; a non-empty `currentName` is shown in place of the prompt.
    explicit CNameRecipeDlg(const QString& caption, const QString& currentName = {},
                            QWidget* parent = nullptr);
    ~CNameRecipeDlg() override;

    /// The entered name, after OK.
    const QString& Name() const { return name_; }

    void accept() override;

    QLineEdit* NameEdit() const { return edit_; }
    QLabel* Prompt() const { return prompt_; }

private:
    QLabel* prompt_;
    QLineEdit* edit_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QString name_;
    QString caption_;
    QString currentName_;
};

}  // namespace Orlo::ProjectManager
