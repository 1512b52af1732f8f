/*
 * Shows message boxes, questions, a progress window and file pickers with Qt Widgets. The
 * messenger's box calls all end in ShowBox, which turns the style bits into an icon and buttons,
 * runs the box and turns the clicked button back into a DLG_ code. Progress calls go to window_,
 * which exists from Start to Stop, while count_ and total_ belong to the messenger and outlast it.
 * The free functions at the end work without a messenger, so they know of no progress window.
 * Whatever builds a widget checks first that a QApplication exists.
 */
#include "dialogs/win_messenger.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStringList>

#include "dialogs/modal_run.h"
#include "dialogs/progress_window_p.h"
#include "utils/core/orlo_error.h"

// Boxes and pickers run through RunModal, so a test answers them as it answers every other dialog.

namespace Orlo {

namespace {

// The cast gives null both when there is no application object and when it is a plain
// QCoreApplication or QGuiApplication, under which no widget may be created.
bool HaveWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// The icon bits form one number, not separate flags: 0x30 is the exclamation mark, not stop and
// question together. So they are masked out and compared whole; style 0x24 gives 0x20, the
// question icon.
QMessageBox::Icon IconOf(std::uint32_t style) {
    switch (style & 0xF0u) {
        case DLG_STOP:
            return QMessageBox::Critical;
        case DLG_QUESTION:
            return QMessageBox::Question;
        case DLG_EXCLAMATION:
            return QMessageBox::Warning;
        case DLG_INFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The low four bits are again one number: style 0x24 gives 4, Yes and No. Numbers without a case,
// such as 0 or 2, get a single OK, so a box is never left without a button.
QMessageBox::StandardButtons ButtonsOf(std::uint32_t style) {
    switch (style & 0x0Fu) {
        case 1:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case 3:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case 4:
            return QMessageBox::Yes | QMessageBox::No;
        default:
            return QMessageBox::Ok;
    }
}

int ResultOf(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Ok:
            return DLG_OK;
        case QMessageBox::Yes:
            return DLG_YES;
        case QMessageBox::No:
            return DLG_NO;
        default:
            return DLG_CANCEL;
    }
}

// The box's owner: the messenger's parent, else the active window unless that is the progress window
// that the box has just hidden (then the window that one belongs to). A splash is never an owner: it
// closes itself on a timer, and would take an open box with it.
QWidget* OwnerOf(QWidget* parent, QWidget* progress) {
    // A messenger's parent that has been destroyed since arrives here as null, through its
    // QPointer, and the active window takes its place.
    QWidget* owner = parent ? parent : QApplication::activeWindow();
    // Without a progress window both pointers may be null; the test of owner comes first so that
    // two nulls do not match and lead to a call through null.
    if (owner && owner == progress) owner = progress->parentWidget();
    return owner && owner->windowType() == Qt::SplashScreen ? nullptr : owner;
}

// "Text files (*.txt)|*.txt;*.asc|All files|*.*||" as Qt's "Text files (*.txt *.asc);;All files (*)".
// The patterns of each pair are what counts; a description that already shows them in brackets keeps
// only its words, so the patterns are not shown twice.
QString QtFilterOf(const char* filter) {
    // GetFile reads the empty result as "set no filters".
    if (!filter || !*filter) return {};
    const QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Each step takes a description and its patterns; a last part without a partner is dropped.
    // The example above splits into six parts: two full pairs and one empty pair from the closing
    // "||".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed();
        // The empty pair ends the list, so whatever follows it is ignored.
        if (description.isEmpty() && patterns.isEmpty()) break;
        if (description.endsWith(QLatin1Char(')'))) {
            // Searching from the end cuts only the last bracket: "Data (raw) (*.dat)" becomes
            // "Data (raw)".
            const qsizetype open = description.lastIndexOf(QLatin1Char('('));
            if (open >= 0) description = description.left(open).trimmed();
        }
        QStringList list;
        for (QString p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // As a plain wildcard "*.*" asks for a dot in the name, while "*" also takes names
            // without one.
            list << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        // A description without patterns shows everything: "Logs|" becomes "Logs (*)".
        if (list.isEmpty()) list << QStringLiteral("*");
        filters << description + QStringLiteral(" (") + list.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace

WinMessenger::WinMessenger(QWidget* parent) : parent_(parent) {}

// Defined here because unique_ptr needs the complete ProgressWindow to delete it, and the header
// only declares that class.
WinMessenger::~WinMessenger() = default;

// Const because only the visibility of the progress window changes: count_ and total_ are left as
// they were, and the run goes on after the box.
int WinMessenger::ShowBox(const std::string& text, std::uint32_t style) const {
    if (!HaveWidgets()) return DLG_CANCEL;
    HideProgressDialog();
    QMessageBox box(IconOf(style), QGuiApplication::applicationDisplayName(), QString::fromStdString(text),
                    ButtonsOf(style), OwnerOf(parent_, ProgressWidget()));
    RunModal(box);
    // A box closed by the program or the window manager, not by one of its buttons, is Cancel.
    QAbstractButton* clicked = box.clickedButton();
    const int result = clicked ? ResultOf(box.standardButton(clicked)) : DLG_CANCEL;
    ShowProgressDialog();
    return result;
}

void WinMessenger::Message(const std::string& text, std::uint32_t kind) {
    ShowBox(text, kind);
}

DLG_RESULT WinMessenger::YesNoDialog(const std::string& text, DLG_RESULT, std::uint32_t kind) {
    // The caller's button bits are cleared before Yes/No is put in: kind 0x21 becomes 0x24, and
    // the icon stays.
    const int result = ShowBox(text, (kind & ~0x0Fu) | 0x04u);
    return result == DLG_YES || result == DLG_NO ? static_cast<DLG_RESULT>(result) : DLG_CANCEL;
}

DLG_RESULT WinMessenger::OkCancelDialog(const std::string& text, DLG_RESULT, std::uint32_t) {
    return ShowBox(text, 0x01u) == DLG_OK ? DLG_OK : DLG_CANCEL;
}

// The short forms go through the virtual two-argument Message, so a subclass that overrides that
// one receives these texts too.
void WinMessenger::Message(const std::string& text) {
    Message(text, DLG_NOICON);
}
void WinMessenger::InfoMessage(const std::string& text) {
    Message(text, DLG_INFORMATION);
}
void WinMessenger::ErrorMessage(const std::string& text) {
    Message(text, DLG_EXCLAMATION);
}

// A box closed without an answer counts as No here; callers that must tell the two apart need the
// three-argument form.
bool WinMessenger::YesNoDialog(const std::string& text) {
    return YesNoDialog(text, DLG_YES, DLG_QUESTION) == DLG_YES;
}

bool WinMessenger::OkCancelDialog(const std::string& text) {
    return OkCancelDialog(text, DLG_OK, DLG_NOICON) == DLG_OK;
}

void WinMessenger::Start(const char* title, bool resetTimer, bool busy) {
    // The old window goes before the check below, so a throw leaves no window behind.
    Stop();
    if (!HaveWidgets()) throw CError(-1600, "Could not create progress dialog.", 5, "messenger");
    window_ = std::make_unique<Detail::ProgressWindow>(parent_, busy);
    // A null title, as Start() passes, must be caught here: SetTitle takes a std::string, which
    // cannot be built from null.
    if (title) SetTitle(title);
    // Only the count starts afresh. total_ keeps its value from the run before until SetProgress
    // brings a new one.
    count_ = 0;
    if (resetTimer) window_->ResetTimer();
}

void WinMessenger::Start() {
    Start(nullptr, false, false);
}

// UserCancelled answers false once the window is gone, so ask it before stopping. Count and total
// can still be read afterwards.
void WinMessenger::Stop() {
    if (!window_) return;
    window_.reset();
}

void WinMessenger::SetProgress(std::uint64_t completed, std::uint64_t total) {
    if (!window_) return;
    // After SetProgress(1, 20), a call of SetProgress(5, 0) shows 5 of 20.
    if (total != 0) total_ = total;
    count_ = completed;
    window_->SetProgress(count_, total_);
}

void WinMessenger::IncrementProgress() {
    // Counts even while no window runs, unlike SetProgress, which then ignores the call.
    ++count_;
    if (window_) window_->SetProgress(count_, total_);
}

bool WinMessenger::UserCancelled() const {
    return window_ && window_->Cancelled();
}

void WinMessenger::ResetTimer() {
    count_ = 0;
    if (window_) window_->ResetTimer();
}

void WinMessenger::SetTitle(const std::string& title) {
    if (window_ && !title.empty()) window_->SetTitle(QString::fromStdString(title));
}

void WinMessenger::SetLine(unsigned line, const std::string& text) {
    if (window_ && !text.empty()) window_->SetLine(line, QString::fromStdString(text));
}

QWidget* WinMessenger::ProgressWidget() const {
    return window_ ? window_->Dialog() : nullptr;
}

void WinMessenger::HideProgressDialog() const {
    if (window_) window_->Hide();
}

void WinMessenger::ShowProgressDialog() const {
    if (window_) window_->ShowNormal();
}

void DisplayCErrorMsg(CError error) {
    if (!HaveWidgets()) return;
    const QString text = QStringLiteral("%1 %2").arg(QString::fromStdString(error.what())).arg(error.Code());
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    OwnerOf(nullptr, nullptr));
    RunModal(box);
}

bool GetFile(std::string& path, const char* filter, std::uint32_t flags, const std::string& title) {
    if (!HaveWidgets()) return false;
    QFileDialog dialog(OwnerOf(nullptr, nullptr));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const bool several = (flags & 0x200u) != 0;
    dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QString filters = QtFilterOf(filter);
    // An empty filter list is not passed on, so the dialog keeps its own default.
    if (!filters.isEmpty()) dialog.setNameFilters(filters.split(QStringLiteral(";;")));
    if (!title.empty()) dialog.setWindowTitle(QString::fromStdString(title));
    if (RunModal(dialog) != kDialogOk) return false;
    const QStringList files = dialog.selectedFiles();
    // An accepted dialog without a selection counts as not picked, which also keeps front() below
    // from running on an empty list.
    if (files.isEmpty()) return false;
    // Several files come back as their folder, which is what a caller of the one-path form can use.
    const QString picked = files.size() == 1 ? files.front() : QFileInfo(files.front()).absolutePath();
    // Qt returns paths with forward slashes; on Windows they become backslashes here. The bytes
    // are UTF-8.
    path = QDir::toNativeSeparators(picked).toStdString();
    return true;
}

bool GetFolder(const std::string& title, std::string& folder, const char* initial) {
    if (!HaveWidgets()) return false;
    // This picker has no owner window, whereas GetFile passes the one that OwnerOf finds.
    QFileDialog dialog(nullptr, QString::fromStdString(title), QString::fromUtf8(initial ? initial : ""));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (RunModal(dialog) != kDialogOk) return false;
    const QStringList picked = dialog.selectedFiles();
    if (picked.isEmpty()) return false;
    folder = QDir::toNativeSeparators(picked.front()).toStdString();
    return true;
}

}  // namespace Orlo
