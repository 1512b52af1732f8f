#pragma once
// The small "Processing" window the slice viewer shows while it works through data. Calls nest, so an
// operation that shows it may call others that show it too; only the outermost end closes it. The window
// lives on the user-interface thread and is painted the moment it is shown, since the thread then stays
// busy with the work and draws nothing else until the work is done. It never takes the keyboard or the
// activation from the window the user works in; the work asks it between its steps whether Cancel was
// pressed.

#include <QDialog>
#include <QPointer>
#include <memory>

class QDialogButtonBox;
class QPushButton;

namespace Orlo::Kordel {

class CCodeLogger;

/// The window itself: a text, a running bar and, for work that can stop, Cancel; Escape, Cancel or closing
/// it only notes the wish to cancel.
class CBusyDlg : public QDialog {
public:
    explicit CBusyDlg(CCodeLogger* logger = nullptr);

    /// Shows Cancel: the work asks whether it was pressed.
    void OfferCancel();
    /// Offers Cancel, lets the window handle what waits for it (a cancel among it), then tells whether
    /// cancel was asked. Meanwhile the other windows take no input, so the work is not entered again.
    bool CheckCancel();
    bool Cancelled() const { return cancel_; }
    QPushButton* CancelButton() const { return cancelButton_; }

protected:
    /// Notes the cancel wish; the window stays until the work ends it.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CCodeLogger* logger_;
    QDialogButtonBox* buttons_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool cancel_ = false;
};

class CBusyIndicator {
public:
    /// `logger` (may be null) records the window's cancel requests.
    explicit CBusyIndicator(CCodeLogger* logger = nullptr);
    ~CBusyIndicator();
    CBusyIndicator(const CBusyIndicator&) = delete;
    CBusyIndicator& operator=(const CBusyIndicator&) = delete;

    /// The log of the cancel requests of windows shown from now on.
    void SetLogger(CCodeLogger* logger) { logger_ = logger; }
    /// The window the activation goes back to when none was active as the work began (the program's main
    /// window while it starts and the window system has not yet activated it).
    void SetHomeWindow(QWidget* window) { home_ = window; }

    /// One level more; the first shows the wait cursor and the window, painted at once.
    void Begin();
    /// `levels` fewer (negative: all); nothing when none is begun. The end that reaches 0 closes the
    /// window, restores the cursor and hands the activation back to the window that had it, or else to
    /// the home window.
    void End(int levels = -1);

    /// Ends every level once the event loop turns again: work begun without a matching end (levels of
    /// processing begun deep inside a computation) is over by then, and the window must not outlive it.
    void EndWhenIdle();

    /// Whether the user asked the work shown to stop; false without a window.
    bool CheckCancel();

    int Count() const { return count_; }
    /// The window while one is shown, else null.
    CBusyDlg* Window() const { return dialog_.get(); }

private:
    CCodeLogger* logger_;
    int count_ = 0;
    std::unique_ptr<CBusyDlg> dialog_;
    bool cursorSet_ = false;
    /// The window that was active when the busy window came: it stays the active one.
    QPointer<QWidget> active_;
    QPointer<QWidget> home_;
    /// The receiver of the idle end; gone with the indicator, which cancels a pending one.
    std::unique_ptr<QObject> idle_;
};

}  // namespace Orlo::Kordel
