#include "apps/slice_viewer/frame/busy_indicator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "apps/slice_viewer/app/code_logger.h"

namespace Orlo::Kordel {

namespace {

/// The user's input and close requests that a window busy with its work does not take.
bool IsUserRequest(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::DragEnter:
        case QEvent::Drop:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

}  // namespace

CBusyDlg::CBusyDlg(CCodeLogger* logger) : logger_(logger) {
    setWindowTitle(QStringLiteral("Processing"));
    setModal(false);
    // It shows how the work goes; the keyboard and the activation stay with the window the user works
    // in, so that the commands keep their grid.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QGridLayout(this);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0);  // a running bar, as long as the work takes
    bar->setTextVisible(false);
    bar->setFixedWidth(48);
    layout->addWidget(bar, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Processing data...\nPlease wait"), this), 0, 1);
    // Cancel shows once the work asks for it: work that never asks cannot be stopped.
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    cancelButton_ = buttons_->button(QDialogButtonBox::Cancel);
    cancelButton_->setAutoDefault(false);
    connect(buttons_, &QDialogButtonBox::rejected, this, &CBusyDlg::reject);
    layout->addWidget(buttons_, 1, 0, 1, 2);
    buttons_->hide();
}

void CBusyDlg::OfferCancel() {
    if (!buttons_->isHidden()) return;
    buttons_->show();
    adjustSize();
    if (isVisible()) repaint();
}

bool CBusyDlg::CheckCancel() {
    OfferCancel();
    if (!isVisible()) return cancel_;
    // Only this window takes the user's requests meanwhile: a command of another window would enter the
    // work again.
    qApp->installEventFilter(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
    return cancel_;
}

bool CBusyDlg::eventFilter(QObject* watched, QEvent* event) {
    if (!event->spontaneous() || !IsUserRequest(event->type())) return false;
    if (auto* widget = qobject_cast<QWidget*>(watched)) return widget != this && !isAncestorOf(widget);
    if (auto* window = qobject_cast<QWindow*>(watched)) return window != windowHandle();
    return true;
}

void CBusyDlg::reject() {
    KORDEL_LOG_CALL(logger_);
    cancel_ = true;
}

void CBusyDlg::closeEvent(QCloseEvent* event) {
    reject();
    event->ignore();
}

CBusyIndicator::CBusyIndicator(CCodeLogger* logger) : logger_(logger) {}

CBusyIndicator::~CBusyIndicator() {
    idle_.reset();
    End(-1);
}

void CBusyIndicator::EndWhenIdle() {
    if (count_ == 0 || idle_) return;
    idle_ = std::make_unique<QObject>();
    QTimer::singleShot(0, idle_.get(), [this] {
        End(-1);
        idle_.release()->deleteLater();
    });
}

bool CBusyIndicator::CheckCancel() {
    return dialog_ && dialog_->CheckCancel();
}

void CBusyIndicator::Begin() {
    if (++count_ != 1) return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursorSet_ = true;
    active_ = QApplication::activeWindow();
    dialog_ = std::make_unique<CBusyDlg>(logger_);
    dialog_->show();
    dialog_->repaint();
    // A window system that activates every window it shows is told the user's window is still the one.
    if (active_) active_->activateWindow();
}

void CBusyIndicator::End(int levels) {
    if (count_ == 0) return;
    count_ = levels < 0 ? 0 : std::max(0, count_ - levels);
    if (count_ != 0) return;
    if (dialog_) {
        QWidget* const before = QApplication::activeWindow();
        const bool tookActivation = before == dialog_.get();
        dialog_->hide();
        dialog_.reset();
        // The window system may still be about to hand the activation to the window just gone (a show
        // asks for it, and the request is delivered later); once it comes, no window would be active and
        // the grid's windows would lose their active one. Asking for the user's window now puts that
        // request after it. A window of the program that the user activated meanwhile keeps it.
        QWidget* const back = active_ ? active_.data() : home_.data();
        if (back && back->isVisible() && (tookActivation || before == nullptr || before == back))
            back->activateWindow();
    }
    active_.clear();
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

}  // namespace Orlo::Kordel
