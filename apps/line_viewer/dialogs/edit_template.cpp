/*
 * Runs a dialog that lists the templates of a shared interpretation list and lets the user rename,
 * delete or restore them. Changes go straight to that list or its database, after which the
 * widgets are filled again from it. The name box belongs to the row remembered in `selected_`,
 * which can lag behind the list's current row while an edit is being settled. A pending name is
 * offered for saving when another row is picked or the dialog closes. `filling_` silences the
 * signal handlers while code, not the user, changes the widgets.
 */
#include "apps/line_viewer/dialogs/edit_template.h"

#include <strings.h>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "apps/line_viewer/interp/interpretation_list.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/widgets/message_box.h"
#include "database/core/interp_database.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"

namespace Trevan {

CEditTemplate::CEditTemplate(QWidget* parent, std::shared_ptr<CInterpretationList> list)
    : QDialog(parent), list_(std::move(list)) {
    setWindowTitle(QStringLiteral("Template Manager"));
    auto* layout = new QGridLayout(this);
    name_ = new QLineEdit(this);
    templates_ = new QListWidget(this);
    layout->addWidget(name_, 0, 0);
    layout->addWidget(templates_, 1, 0, 4, 1);
    layout->addWidget(new QLabel(QStringLiteral("*Factory Templates"), this), 5, 0);
    apply_ = new QPushButton(QStringLiteral("Apply"), this);
    apply_->setDefault(true);
    delete_ = new QPushButton(QStringLiteral("Delete"), this);
    restore_ = new QPushButton(QStringLiteral("Restore Factory Templates"), this);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    layout->addWidget(apply_, 0, 1);
    layout->addWidget(delete_, 1, 1);
    layout->addWidget(restore_, 2, 1);
    layout->setRowStretch(3, 1);
    layout->addWidget(close_, 4, 1);

    connect(apply_, &QPushButton::clicked, this, [this] { ApplyRename(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDeleteTemplate(); });
    connect(restore_, &QPushButton::clicked, this, [this] { OnRestore(); });
    // Goes through `reject()`, so a pending rename is offered before the dialog closes.
    connect(close_, &QPushButton::clicked, this, [this] { reject(); });
    connect(name_, &QLineEdit::textChanged, this, [this] { OnNameChange(); });
    connect(templates_, &QListWidget::currentRowChanged, this, [this] { OnSelectTemplate(); });
    Refill(-1);
    // Focus on the list would make its first row current: the dialog opens with nothing selected.
    close_->setFocus();
}

CEditTemplate::~CEditTemplate() = default;

// A negative index or a null name gives an empty string, so callers can compare the result without
// checking first.
QString CEditTemplate::TemplateName(int index) const {
    const char* name = index >= 0 ? list_->TemplateNameAt(static_cast<unsigned>(index)) : nullptr;
    return QString::fromUtf8(name ? name : "");
}

// Rebuilds the dialog from the list with `index` selected, or nothing for -1. Text not yet applied
// is lost, so a rename must be settled before the call.
void CEditTemplate::Refill(int index) {
    filling_ = true;
    name_->clear();
    name_->setEnabled(false);
    templates_->clear();
    // Row numbers double as template indexes in later calls, so the rows must stay in the order of
    // `TemplateNames()`.
    for (const char* name : list_->TemplateNames()) templates_->addItem(QString::fromUtf8(name));
    templates_->setCurrentRow(index);
    if (index != -1) {
        name_->setText(TemplateName(index));
        name_->setEnabled(true);
    }
    delete_->setEnabled(index != -1);
    selected_ = index;
    apply_->setEnabled(false);
    filling_ = false;
}

void CEditTemplate::OnSelectTemplate() {
    if (filling_) return;
    const int index = templates_->currentRow();
    if (index < 0) return;
    if (index != selected_) {
        // Must run while `selected_` is still the old row. Going from row 2 to row 5 with an
        // edited name, an accepted rename applies to 2 and `Refill(2)` makes 2 current again,
        // hence the reselection of 5.
        CommitRename();
        // The rename refilled the list: select the new row again.
        filling_ = true;
        templates_->setCurrentRow(index);
        filling_ = false;
    }
    selected_ = index;
    filling_ = true;
    name_->setText(TemplateName(selected_));
    filling_ = false;
    // Factory templates, marked by a leading "*", cannot be renamed here, but Delete stays enabled
    // for them.
    const bool factory = TemplateName(selected_).startsWith(QLatin1Char('*'));
    name_->setEnabled(selected_ != -1 && !factory);
    apply_->setEnabled(false);
    delete_->setEnabled(selected_ != -1);
}

void CEditTemplate::OnNameChange() {
    if (filling_ || selected_ < 0) return;
    apply_->setEnabled(name_->text().trimmed() != TemplateName(selected_));
    delete_->setEnabled(true);
}

void CEditTemplate::ApplyRename() {
    if (selected_ < 0) return;
    const std::string text = name_->text().trimmed().toStdString();
    const auto refuse = [this](const QString& message, bool reset) {
        AppMessageBox("Error", this, message, QMessageBox::Information);
        // With `reset` the stored name returns and `OnNameChange` disables Apply; without it the
        // typed text stays for correction.
        if (reset) name_->setText(TemplateName(selected_));
    };
    if (!text.empty() && text[0] == '*') {
        refuse(QStringLiteral("Unable to update template.\nThe name cannot start with \"*\"."), true);
        return;
    }
    std::string copy = text;
    Orlo::cfile::SanitizeName(copy, true);
    // Sanitizing a copy serves as the test: a difference beyond letter case means the name held
    // something not allowed.
    if (strcasecmp(copy.c_str(), text.c_str()) != 0) {
        refuse(QStringLiteral(
                   "Unable to update template.\nThe following cannot be part of the name:\n<>:\"/\\|?*"),
               true);
        return;
    }
    if (text.empty()) {
        refuse(QStringLiteral("Template Name cannot be blank."), false);
        return;
    }
    // The selected template takes part: a change of case alone is refused as a duplicate.
    for (const char* name : list_->TemplateNames())
        if (name && strcasecmp(name, text.c_str()) == 0) {
            refuse(QStringLiteral("Duplicate template Name.\nPlease correct."), false);
            return;
        }
    name_->setText(QString::fromStdString(copy));
    try {
        list_->TemplateUpdate(static_cast<unsigned>(selected_), copy.c_str(), true);
    } catch (const Orlo::CError& e) {
        AppMessageBox("Error", this, QString::fromUtf8(e.what()), QMessageBox::Warning);
    }
    Refill(selected_);
}

// A change of case alone, such as "Fault" to "FAULT", is dropped without asking. After a Yes, a
// refusal in `ApplyRename` does not hold back the caller: the row change or closing goes on.
void CEditTemplate::CommitRename() {
    if (selected_ < 0) return;
    const QString text = name_->text().trimmed();
    const QString old = TemplateName(selected_);
    if (text.compare(old, Qt::CaseInsensitive) == 0) return;
    const auto answer = AppMessageBox(
        {}, this, QStringLiteral("Do you want to update the Template name\n\"%1\" to \"%2\"?").arg(old, text),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) ApplyRename();
}

void CEditTemplate::OnDeleteTemplate() {
    if (selected_ < 0) return;
    try {
        list_->TemplateDelete(static_cast<unsigned>(selected_), true);
    } catch (const Orlo::CError& e) {
        AppMessageBox("Error", this, QString::fromUtf8(e.what()), QMessageBox::Warning);
    }
    selected_ = -1;
    Refill(-1);
}

void CEditTemplate::OnRestore() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        list_->InterpDatabase()->RestoreFactoryTemplates();
    } catch (const Orlo::CError& e) {
        // The override cursor is a stack, so each path pops it once, here before the message box
        // waits for the user.
        QApplication::restoreOverrideCursor();
        AppMessageBox("Error", this, QString::fromUtf8(e.what()), QMessageBox::Warning);
        Refill(-1);
        return;
    }
    QApplication::restoreOverrideCursor();
    Refill(-1);
}

void CEditTemplate::reject() {
    CommitRename();
    QDialog::reject();
}

}  // namespace Trevan
