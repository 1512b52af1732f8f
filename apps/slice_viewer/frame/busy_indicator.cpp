#include "apps/slice_viewer/frame/busy_indicator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>

#include "apps/slice_viewer/app/code_logger.h"

namespace Orlo::Kordel {

CBusyDlg::CBusyDlg(CCodeLogger* logger) : logger_(logger) {
    setWindowTitle(QStringLiteral("Processing"));
    setModal(false);
    // It shows how the work goes; the keyboard stays with the window the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QHBoxLayout(this);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0);  // a running bar, as long as the work takes
    bar->setTextVisible(false);
    bar->setFixedWidth(48);
    layout->addWidget(bar);
    layout->addWidget(new QLabel(QStringLiteral("Processing data...\nPlease wait"), this));
}

bool CBusyDlg::CheckCancel() {
    if (isVisible()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    return cancel_;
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

void CBusyIndicator::Begin() {
    if (++count_ != 1) return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursorSet_ = true;
    dialog_ = std::make_unique<CBusyDlg>(logger_);
    dialog_->show();
    dialog_->repaint();
}

void CBusyIndicator::End(int levels) {
    if (count_ == 0) return;
    count_ = levels < 0 ? 0 : std::max(0, count_ - levels);
    if (count_ != 0) return;
    if (dialog_) {
        dialog_->hide();
        dialog_.reset();
    }
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

}  // namespace Orlo::Kordel
