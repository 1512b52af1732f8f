#pragma once
// The small "Processing" window the slice viewer shows while it works through data. Calls nest, so an
// operation that shows it may call others that show it too; only the outermost end closes it. The window
// lives on the user-interface thread and is painted the moment it is shown, since the thread then stays
// busy with the work and draws nothing else until the work is done.

#include <QDialog>
#include <memory>

namespace Orlo::Kordel {

class CCodeLogger;

/// The window itself: a text and a running bar; Escape or closing it only notes the wish to cancel.
class CBusyDlg : public QDialog {
public:
    explicit CBusyDlg(CCodeLogger* logger = nullptr);

    /// Lets the window handle what waits for it (a cancel among it), then tells whether cancel was asked.
    bool CheckCancel();
    bool Cancelled() const { return cancel_; }

protected:
    /// Notes the cancel wish; the window stays until the work ends it.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    CCodeLogger* logger_;
    bool cancel_ = false;
};

class CBusyIndicator {
public:
    /// `logger` (may be null) records the window's cancel requests.
    explicit CBusyIndicator(CCodeLogger* logger = nullptr);
    ~CBusyIndicator();
    CBusyIndicator(const CBusyIndicator&) = delete;
    CBusyIndicator& operator=(const CBusyIndicator&) = delete;

    /// One level more; the first shows the wait cursor and the window, painted at once.
    void Begin();
    /// `levels` fewer (negative: all); nothing when none is begun. The end that reaches 0 closes the
    /// window and restores the cursor.
    void End(int levels = -1);

    /// Ends every level once the event loop turns again: work begun without a matching end (levels of
    /// processing begun deep inside a computation) is over by then, and the window must not outlive it.
    void EndWhenIdle();

    int Count() const { return count_; }
    /// The window while one is shown, else null.
    CBusyDlg* Window() const { return dialog_.get(); }

private:
    CCodeLogger* logger_;
    int count_ = 0;
    std::unique_ptr<CBusyDlg> dialog_;
    bool cursorSet_ = false;
    /// The receiver of the idle end; gone with the indicator, which cancels a pending one.
    std::unique_ptr<QObject> idle_;
};

}  // namespace Orlo::Kordel
