/*
 * Runs dialogs either through their own event loop or, while a CScopedModalAnswer is installed on
 * the thread, by showing them and calling its hook. The scopes form a chain through outer_ with
 * t_answer at its head, so they must end in the reverse order of their making, on the thread that
 * made them.
 */
#include "dialogs/modal_run.h"

#include <QAbstractButton>
#include <QApplication>
#include <utility>

namespace Orlo {

namespace {
// Dialogs run on the thread of the widgets; a scope installed there answers them.
thread_local CScopedModalAnswer* t_answer = nullptr;
}  // namespace

// outer_ takes the old head before the body replaces it.
CScopedModalAnswer::CScopedModalAnswer(ModalAnswer answer) : answer_(std::move(answer)), outer_(t_answer) {
    t_answer = this;
}

CScopedModalAnswer::~CScopedModalAnswer() {
    t_answer = outer_;
}

ModalAnswer CScopedModalAnswer::Current() {
    return t_answer ? t_answer->answer_ : ModalAnswer();
}

int RunModal(QDialog& dialog) {
    // A copy: the hook may run another dialog, which must see the same hook.
    const ModalAnswer answer = CScopedModalAnswer::Current();
    if (!answer) return dialog.exec() == QDialog::Accepted ? kDialogOk : kDialogCancel;
    // exec() clears an earlier result itself, show() does not: a hook that merely hides a reused
    // dialog would otherwise return the last run's Accepted.
    dialog.setResult(QDialog::Rejected);
    dialog.setModal(true);
    dialog.show();
    answer(dialog);
    if (dialog.isVisible()) dialog.reject();
    return dialog.result() == QDialog::Accepted ? kDialogOk : kDialogCancel;
}

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) {
    QString caption = title;
    if (caption.isEmpty() && parent) caption = parent->window()->windowTitle();
    if (caption.isEmpty()) caption = QApplication::applicationDisplayName();
    QMessageBox box(icon, caption, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    RunModal(box);
    // A message box finishes with its button's code, not with Accepted, so RunModal's return value
    // is ignored and the box is asked instead.
    if (QAbstractButton* clicked = box.clickedButton()) return box.standardButton(clicked);
    return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok;
}

}  // namespace Orlo
