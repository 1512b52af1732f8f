/*
 * Shows a picture window for a limited time and signals when it goes. MakeLineNotice() paints the
 * notice's text into a pixmap and gives it to a CSplashDlg; the caller then calls Start(), which
 * places the window by its mode, filters the whole program's events and starts a one-shot timer.
 * Both the timeout and the first press end in reject(), where closed_ lets Finish() run a single
 * time, so noticeClosed is emitted once.
 */
#include "apps/line_viewer/dialogs/splash_dlg.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>

namespace Trevan {

CBDialog::CBDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    resize(186 * 3 / 2, 94 * 2);
}

// Overwrites the mode, so a caller that wants another one must call SetMode() after this.
void CBDialog::SetBitmap(const QPixmap& picture) {
    bitmap_ = picture;
    mode_ = kCentredFitted;
    update();
}

void CBDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (bitmap_.isNull()) return;
    QPainter painter(this);
    // Logical size, to match width() and height(): a picture 316 pixels wide with a device pixel
    // ratio of 2 counts as 158.
    const QSize size = bitmap_.deviceIndependentSize().toSize();
    switch (mode_) {
        case kTiled:
            painter.drawTiledPixmap(rect(), bitmap_);
            break;
        case kStretched:
            painter.drawPixmap(rect(), bitmap_);
            break;
        case kCentred:
        case kCentredFitted: {
            // Centred where the window is larger; from the top-left corner where it is smaller.
            const int x = width() > size.width() ? (width() - size.width()) / 2 : 0;
            const int y = height() > size.height() ? (height() - size.height()) / 2 : 0;
            painter.drawPixmap(x, y, bitmap_);
            break;
        }
    }
}

CSplashDlg::CSplashDlg(QWidget* parent) : CBDialog(parent) {
    setModal(false);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CSplashDlg::reject);
}

CSplashDlg::~CSplashDlg() {
    if (qApp) qApp->removeEventFilter(this);
}

// Good for one showing per object: closed_ is not cleared here, and once it is set reject()
// returns at once.
void CSplashDlg::Start() {
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize picture = Bitmap().deviceIndependentSize().toSize();
    switch (Mode()) {
        case kCentred:
            // Half the desk each way, in its middle: 1920 x 1080 at (0, 0) gives 960 x 540 at
            // (480, 270).
            setGeometry(desk.x() + desk.width() / 4, desk.y() + desk.height() / 4, desk.width() / 2,
                        desk.height() / 2);
            break;
        case kStretched:
        case kCentredFitted: {
            QRect place(QPoint(), picture);
            place.moveCenter(desk.center());
            setGeometry(place);
            break;
        }
        default:
            setGeometry(desk);
            break;
    }
    // Any press anywhere in the program reaches the window first.
    qApp->installEventFilter(this);
    show();
    raise();
    timer_.start(Bitmap().isNull() ? kShortMs : kLongMs);
}

bool CSplashDlg::HideOnInput(const QEvent* event) {
    if (closed_ || !event) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::KeyPress:
            reject();
            return true;
        default:
            return false;
    }
}

bool CSplashDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only what reaches a widget counts: the press is seen once, at the widget it was meant for.
    if (watched->isWidgetType() && HideOnInput(event)) return true;
    return CBDialog::eventFilter(watched, event);
}

void CSplashDlg::reject() {
    if (closed_) return;
    Finish();
    CBDialog::reject();
}

void CSplashDlg::Finish() {
    timer_.stop();
    // Set before the signal, so a slot that calls reject() again has no effect. CBDialog::reject()
    // still runs after the signal, so a slot must not delete the dialog directly; deleteLater()
    // fits here.
    closed_ = true;
    if (qApp) qApp->removeEventFilter(this);
    emit noticeClosed();
}

ELineNotice LineNoticeFor(bool gainApplied, bool topographyShifted) {
    if (topographyShifted) return ELineNotice::kTopographicallyShifted;
    return gainApplied ? ELineNotice::kAlreadyGained : ELineNotice::kNone;
}

QPixmap LineNoticePicture(ELineNotice notice) {
    if (notice == ELineNotice::kNone) return {};
    const bool shifted = notice == ELineNotice::kTopographicallyShifted;
    const QSize size = shifted ? QSize(291, 105) : QSize(158, 50);
    QPixmap picture(size);
    picture.fill(QColor(0x1c, 0x3f, 0x94));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The information sign: a white ring with an "i".
    const QRectF sign(6, (size.height() - 28) / 2.0, 28, 28);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(sign);
    QFont font = painter.font();
    font.setBold(true);
    // Pixel sizes, not points, keep the text in proportion to the fixed picture whatever the
    // screen's resolution.
    font.setPixelSize(18);
    painter.setFont(font);
    painter.drawText(sign, Qt::AlignCenter, QStringLiteral("i"));
    font.setBold(false);
    font.setPixelSize(shifted ? 10 : 11);
    painter.setFont(font);
    // Starts 6 pixels right of the ring, which ends at x = 34: 247 x 99 for the shift notice, 114
    // x 44 for the gain notice.
    const QRect text(40, 3, size.width() - 44, size.height() - 6);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                     QString::fromUtf8(shifted ? kTopographicShiftNotice : kAlreadyGainedNotice));
    return picture;
}

// The caller owns the result and must destroy it before `parent`, which as a Qt parent deletes its
// children too.
std::unique_ptr<CSplashDlg> MakeLineNotice(ELineNotice notice, QWidget* parent) {
    if (notice == ELineNotice::kNone) return nullptr;
    auto dialog = std::make_unique<CSplashDlg>(parent);
    // The picture holds the text as pixels alone, so assistive tools get it from here.
    dialog->setAccessibleDescription(QString::fromUtf8(
        notice == ELineNotice::kTopographicallyShifted ? kTopographicShiftNotice : kAlreadyGainedNotice));
    dialog->SetBitmap(LineNoticePicture(notice));
    return dialog;
}

}  // namespace Trevan
