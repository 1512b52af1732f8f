#include "dialogs/progress_window_p.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <limits>

namespace Orlo::Detail {

namespace {

// Below this the rate is mostly noise, and an estimate would jump about.
constexpr qint64 kEstimateAfterMs = 2000;

QString RemainingText(qint64 seconds) {
    if (seconds < 60)
        return QApplication::translate("ProgressWindow", "About %n second(s) remaining", nullptr,
                                       static_cast<int>(seconds));
    const qint64 minutes = (seconds + 30) / 60;
    if (minutes < 120)
        return QApplication::translate("ProgressWindow", "About %n minute(s) remaining", nullptr,
                                       static_cast<int>(minutes));
    return QApplication::translate("ProgressWindow", "About %n hour(s) remaining", nullptr,
                                   static_cast<int>((minutes + 30) / 60));
}

// What the user does to end the window early: with Cancel, the window manager's close and Escape are
// Cancel too (the caller sees it when it next asks); without, the window stays until the work is done,
// since hiding it would not stop the work.
class CloseIsCancel : public QObject {
public:
    explicit CloseIsCancel(QProgressDialog* dialog, bool cancellable)
        : dialog_(dialog), cancellable_(cancellable) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const bool close = event->type() == QEvent::Close;
        const bool escape = event->type() == QEvent::KeyPress &&
                            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel);
        if (!close && !escape) return false;
        if (cancellable_) dialog_->cancel();
        event->ignore();
        return true;
    }

private:
    QProgressDialog* dialog_;
    bool cancellable_;
};

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent, bool busy)
    : dialog_(std::make_unique<QProgressDialog>(parent)), busy_(busy) {
    QProgressDialog& d = *dialog_;
    d.setWindowTitle(QGuiApplication::applicationDisplayName());
    d.setWindowModality(Qt::WindowModal);
    // The caller decides when the work is over; a full bar neither closes nor resets the window.
    d.setAutoClose(false);
    d.setAutoReset(false);
    // Three lines and the estimate; left-aligned and wrapped like the other dialogs' texts.
    auto label = std::make_unique<QLabel>();
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Wide enough for a file path or a task's sentence on one line, in the user's font; longer texts wrap.
    label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 55);
    d.setLabel(label.release());  // the dialog owns its label
    if (busy) {
        d.setCancelButton(nullptr);
        d.setRange(0, 0);
    } else {
        d.setRange(0, 100);
    }
    closeFilter_ = std::make_unique<CloseIsCancel>(&d, !busy);
    d.installEventFilter(closeFilter_.get());
    d.setValue(0);
    timer_.start();
    UpdateLabel();
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::SetTitle(const QString& title) {
    dialog_->setWindowTitle(title);
}

void ProgressWindow::SetLine(std::uint64_t line, const QString& text) {
    if (line < 1 || line > 3) return;
    lines_[line - 1] = text;
    UpdateLabel();
}

void ProgressWindow::SetProgress(std::uint64_t completed, std::uint64_t total) {
    if (busy_) return;  // a moving bar shows no part done
    constexpr std::uint64_t kMax = std::numeric_limits<int>::max();
    if (completed > total) completed = total;
    int maximum = static_cast<int>(total);
    int value = static_cast<int>(completed);
    if (total > kMax) {
        maximum = static_cast<int>(kMax);
        value = static_cast<int>(static_cast<long double>(completed) * kMax / total);
    }
    if (maximum == 0) maximum = 1;  // 0 of 0 is nothing done, not the moving bar of a range 0 to 0
    if (dialog_->maximum() != maximum) dialog_->setMaximum(maximum);
    QString estimate;
    const qint64 elapsed = timer_.elapsed();
    if (completed > 0 && elapsed >= kEstimateAfterMs) {
        const long double left = static_cast<long double>(elapsed) * (total - completed) / completed;
        estimate = RemainingText(static_cast<qint64>(left / 1000 + 0.5L));
    }
    if (estimate != estimate_) {
        estimate_ = estimate;
        UpdateLabel();
    }
    dialog_->setValue(value);
}

void ProgressWindow::ResetTimer() {
    timer_.restart();
    if (!estimate_.isEmpty()) {
        estimate_.clear();
        UpdateLabel();
    }
}

bool ProgressWindow::Cancelled() const {
    return dialog_->wasCanceled();
}

void ProgressWindow::Hide() {
    dialog_->hide();
}

void ProgressWindow::ShowNormal() {
    dialog_->showNormal();
    dialog_->raise();
}

void ProgressWindow::Restart() {
    dialog_->reset();  // hides it and clears the cancel state
    if (busy_) dialog_->setRange(0, 0);
    dialog_->setValue(0);
    ResetTimer();
}

void ProgressWindow::UpdateLabel() {
    // The estimate takes the third line's place while there is one, as the desktop's own copy windows do.
    const QString third = estimate_.isEmpty() ? lines_[2] : estimate_;
    QString text = lines_[0];
    for (const QString& line : {lines_[1], third}) {
        if (line.isEmpty()) continue;
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += line;
    }
    dialog_->setLabelText(text);
}

}  // namespace Orlo::Detail
