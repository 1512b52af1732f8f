#pragma once
// The progress window behind the messenger and the bare progress dialog: a QProgressDialog with a title,
// three text lines and an estimate of the time left.

#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <memory>

class QObject;
class QProgressDialog;
class QWidget;

namespace Orlo::Detail {

/// One running progress window. It is modal to its parent, so that setting a value lets the window
/// repaint and notice Cancel while the caller works on the user-interface thread.
class ProgressWindow {
public:
    /// `busy`: a moving bar without Cancel and without estimate; else a bar of the completed part with
    /// Cancel and the estimate in the third line.
    ProgressWindow(QWidget* parent, bool busy);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    void SetTitle(const QString& title);
    /// Lines 1 to 3; other numbers change nothing.
    void SetLine(std::uint64_t line, const QString& text);
    /// Shows `completed` of `total` (a total of 0 shows nothing done). Values past the bar's integer
    /// range are scaled down together, so the part shown stays right.
    void SetProgress(std::uint64_t completed, std::uint64_t total);
    /// The estimate starts again from now.
    void ResetTimer();
    bool Cancelled() const;
    /// Starts it over: shown again when the caller next makes it visible, not cancelled, timer reset.
    void Restart();
    void Hide();
    /// Visible again in its normal state (not minimised), on top.
    void ShowNormal();

    QProgressDialog* Dialog() const { return dialog_.get(); }

private:
    void UpdateLabel();

    std::unique_ptr<QProgressDialog> dialog_;
    /// Turns the user's close and Escape into Cancel, or ignores them when there is no Cancel.
    std::unique_ptr<QObject> closeFilter_;
    QString lines_[3];
    QString estimate_;
    QElapsedTimer timer_;
    bool busy_;
};

}  // namespace Orlo::Detail
