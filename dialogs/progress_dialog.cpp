/*
 * Wraps one ProgressWindow with Cancel behind plain C types: texts arrive as UTF-8 and counts as
 * signed 32-bit numbers, which are checked here before they become the window's unsigned ones.
 */
#include "dialogs/progress_dialog.h"

#include <QApplication>
#include <QProgressDialog>

#include "dialogs/progress_window_p.h"
#include "utils/core/orlo_error.h"

namespace Orlo {

CProgressDialog::CProgressDialog(QWidget* parent, const char* title) {
    // Tested before the window is made, because Qt aborts the program when a widget is created
    // without a QApplication; a mere QCoreApplication fails the cast too.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw CError(-1600, "Could not create progress dialog.", 5, "progress_dialog");
    window_ = std::make_unique<Detail::ProgressWindow>(parent, false);
    window_->Hide();
    if (title) SetTitle(title);
}

CProgressDialog::~CProgressDialog() = default;

void CProgressDialog::Start(bool resetTimer) {
    // The title, the text lines and total_ outlast a restart.
    window_->Restart();
    if (resetTimer) window_->ResetTimer();
}

void CProgressDialog::SetProgress(std::int32_t completed, std::int32_t total) {
    // Negative numbers mean nothing to a bar: a negative total keeps the last one, a negative count is 0.
    if (total > 0) total_ = total;
    // Clamped before the cast, or -5 would become a huge count and fill the bar. After (30, 200),
    // a call with (-5, 0) passes on 0 of 200.
    window_->SetProgress(static_cast<std::uint64_t>(std::max(completed, 0)),
                         static_cast<std::uint64_t>(total_));
}

void CProgressDialog::Stop() {
    window_->Hide();
}

bool CProgressDialog::UserCancelled() const {
    return window_->Cancelled();
}

void CProgressDialog::ResetTimer() {
    window_->ResetTimer();
}

void CProgressDialog::SetTitle(const char* title) {
    if (title) window_->SetTitle(QString::fromUtf8(title));
}

void CProgressDialog::SetLine(std::int32_t line, const char* text) {
    // An empty text is passed on and blanks its line.
    if (text && line > 0) window_->SetLine(static_cast<std::uint64_t>(line), QString::fromUtf8(text));
}

QWidget* CProgressDialog::Widget() const {
    return window_->Dialog();
}

}  // namespace Orlo
