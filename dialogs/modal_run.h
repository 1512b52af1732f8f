#pragma once
// How the library's dialogs and boxes are run modally, with one seam for tests: a hook installed here is
// handed each dialog once it is shown and answers it through its own widgets (accept, reject, a click),
// so no test waits on a timer for a window to appear.

#include <QDialog>
#include <QMessageBox>
#include <functional>

namespace Orlo {

/// The result codes the library's functions return for a dialog: OK and Cancel.
enum EDialogResult { kDialogOk = 1, kDialogCancel = 2 };

/// Answers a shown dialog; a dialog it leaves open is cancelled.
using ModalAnswer = std::function<void(QDialog&)>;

/// Runs `dialog` modally (or hands it to the installed hook) and returns kDialogOk when it was accepted,
/// else kDialogCancel.
int RunModal(QDialog& dialog);

/// Installs the hook for the dialogs run after it; an empty function removes it. Returns the previous one.
ModalAnswer SetModalAnswer(ModalAnswer answer);

/// A message box over `parent` (its window title when `title` is empty), run through RunModal. Returns
/// the button that closed it; a box closed any other way gives its escape button (Cancel, else OK).
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok);

}  // namespace Orlo
