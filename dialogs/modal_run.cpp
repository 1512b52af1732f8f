#include "dialogs/modal_run.h"

#include <QAbstractButton>
#include <QApplication>
#include <utility>

namespace Orlo {

namespace {
ModalAnswer& Hook() {
    static ModalAnswer hook;
    return hook;
}
}  // namespace

int RunModal(QDialog& dialog) {
    if (!Hook()) return dialog.exec() == QDialog::Accepted ? kDialogOk : kDialogCancel;
    dialog.setResult(QDialog::Rejected);
    dialog.setModal(true);
    dialog.show();
    // A copy: the hook may run another dialog, which must see the same hook.
    const ModalAnswer answer = Hook();
    answer(dialog);
    if (dialog.isVisible()) dialog.reject();
    return dialog.result() == QDialog::Accepted ? kDialogOk : kDialogCancel;
}

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons) {
    QString caption = title;
    if (caption.isEmpty() && parent) caption = parent->window()->windowTitle();
    if (caption.isEmpty()) caption = QApplication::applicationDisplayName();
    QMessageBox box(icon, caption, text, buttons, parent);
    RunModal(box);
    if (QAbstractButton* clicked = box.clickedButton()) return box.standardButton(clicked);
    return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok;
}

ModalAnswer SetModalAnswer(ModalAnswer answer) {
    return std::exchange(Hook(), std::move(answer));
}

}  // namespace Orlo
