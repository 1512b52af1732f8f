#pragma once
// How the library's dialogs and boxes are run modally, with one seam for tests: a hook installed for the
// scope of a block is handed each dialog once it is shown and answers it through its own widgets (accept,
// reject, a click), so no test waits on a timer for a window to appear. The hook is gone when the block
// ends, whether by its last line, a failed assertion or an exception, so it never answers for the next
// test.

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

/// While it lives, the dialogs run on this thread are handed to `answer` (an empty one: they run for
/// real). Scopes nest: an inner one stands in for the outer one while it lives.
class CScopedModalAnswer {
public:
    explicit CScopedModalAnswer(ModalAnswer answer);
    ~CScopedModalAnswer();
    CScopedModalAnswer(const CScopedModalAnswer&) = delete;
    CScopedModalAnswer& operator=(const CScopedModalAnswer&) = delete;

    /// The hook that answers now (the innermost scope's), empty when
    /// none does: an inner scope hands the dialogs it leaves alone on to it.
    static ModalAnswer Current();

private:
    ModalAnswer answer_;
    CScopedModalAnswer* outer_;
};

/// A message box over `parent` (its window title when `title` is empty), run through RunModal, with
/// `defaultButton` as its default (none: the box's own choice). Returns the button that closed it; a box
/// closed any other way gives its escape button (Cancel, else OK).
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

}  // namespace Orlo
