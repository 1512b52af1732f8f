#pragma once
// A one-line text input box: a caption, a prompt and the value to edit.

#include <QDialog>

class QLabel;
class QLineEdit;

namespace Orlo {

/// The input box; the value is taken from the field when OK closes it.
class CInputDlg : public QDialog {
public:
    CInputDlg(const QString& title, const QString& prompt, const QString& value, QWidget* parent = nullptr);
    ~CInputDlg() override;

    /// The entered value (the initial value until OK).
    QString GetInputStr() const { return value_; }
    void accept() override;

    QLineEdit* Field() const { return field_; }
    QLabel* Prompt() const { return prompt_; }

private:
    QLabel* prompt_;
    QLineEdit* field_;
    QString value_;
};

/// Asks for a text: the entered text on OK, an empty one otherwise. An empty title becomes "File name" and
/// an empty prompt asks for the name of an image file to attach.
QString ShowInputDlg(const QString& value, const QString& title, const QString& prompt,
                     QWidget* parent = nullptr);

}  // namespace Orlo
