/*
 * Lets the user edit one line of text in a box with OK and Cancel; ShowInputDlg fills in default
 * texts, runs the box modally and turns the outcome into a string.
 */
#include "dialogs/dialogs/input_dlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "dialogs/modal_run.h"

namespace Orlo {

CInputDlg::CInputDlg(const QString& title, const QString& prompt, const QString& value, QWidget* parent)
    : QDialog(parent),
      prompt_(new QLabel(prompt.isEmpty() ? QStringLiteral("Please input :") : prompt, this)),
      field_(new QLineEdit(value, this)),
      value_(value) {
    setWindowTitle(title);
    prompt_->setWordWrap(true);
    prompt_->setBuddy(field_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CInputDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CInputDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(field_);
    layout->addWidget(buttons);
    setMinimumWidth(fontMetrics().averageCharWidth() * 50);
}

CInputDlg::~CInputDlg() = default;

void CInputDlg::accept() {
    // The text is copied before QDialog::accept() closes the box, so GetInputStr() already has it
    // when the modal run returns. Cancel skips this and leaves the initial value.
    value_ = field_->text();
    QDialog::accept();
}

QString ShowInputDlg(const QString& value, const QString& title, const QString& prompt, QWidget* parent) {
    CInputDlg dialog(title.isEmpty() ? QStringLiteral("File name") : title,
                     prompt.isEmpty()
                         ? QStringLiteral("Please input the name of image file you want to attach "
                                          "to current project (without extension):")
                         : prompt,
                     value, parent);
    // OK on an emptied field also gives an empty string, so a caller testing isEmpty() treats it
    // like Cancel.
    return RunModal(dialog) == kDialogOk ? dialog.GetInputStr() : QString();
}

}  // namespace Orlo
