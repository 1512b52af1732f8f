/*
 * Shows the start-up splash, runs the Getting Started dialog's choice and sorts dropped files. The
 * splash is a single self-deleting window that the static methods reach through one guarded
 * pointer, which turns null when the window goes. The dialog only records a choice and closes; its
 * owner then calls RunChoice, which passes the choice to the application or its commands.
 * ShowSplashScreen starts the clock that HideSplashScreen reads, so the splash gets its minimum
 * time without holding up the start.
 */
#include "apps/project_manager/frame/startup_windows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/commands/commands.h"
#include "container/qrb.h"

namespace Orlo::ProjectManager {

namespace {

/// The splash now shown (it deletes itself when closed).
QPointer<CSplashWnd> theSplash;

/// The splash stays at least this long in all, and at most this long past HideSplashScreen.
constexpr int kSplashMilliseconds = 1000;

}  // namespace

// A second call while a splash is up changes nothing, not even its clock; once that splash is
// deleted, a new one can be shown.
void CSplashWnd::ShowSplashScreen() {
    if (theSplash) return;
    auto* splash = new CSplashWnd;  // deletes itself when closed
    theSplash = splash;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = splash->rect();
        frame.moveCenter(screen->availableGeometry().center());
        splash->move(frame.topLeft());
    }
    splash->show();
    // repaint() draws at once, before the event loop runs; the clock starts after it, so the
    // minimum time counts from the first drawing.
    splash->repaint();
    splash->shown_.start();
}

void CSplashWnd::HideSplashScreen() {
    if (!theSplash) return;
    // Never block start-up: the splash closes once it has been up about a second, which is now when
    // the start took that long.
    const qint64 remaining = std::max<qint64>(0, kSplashMilliseconds - theSplash->shown_.elapsed());
    // After 400 ms the timer waits another 600 ms; after 1500 ms it waits 0 and closes on the next
    // pass of the event loop. The splash is the timer's context object, so deleting it first
    // cancels the close.
    QTimer::singleShot(static_cast<int>(remaining), theSplash.data(), &QWidget::close);
}

void CSplashWnd::DestroySplashScreen() {
    // Deleting null does nothing, so this may be called with no splash up, and the guarded pointer
    // clears itself.
    delete theSplash.data();
}

CSplashWnd* CSplashWnd::Current() {
    return theSplash.data();
}

CSplashWnd::CSplashWnd() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("splash"));
    // The program's name drawn on a plain background, at the screen's resolution.
    QFont title = font();
    title.setPointSizeF(title.pointSizeF() * 2.6);
    title.setBold(true);
    QFont line = font();
    const QString name = QString::fromLatin1(CVADRO_ProjectApp::kAppName);
    const QString subtitle = tr("Ground-penetrating radar projects");
    const QFontMetrics titleMetrics(title);
    const QFontMetrics lineMetrics(line);
    const int margin = lineMetrics.height() * 2;
    // Wide enough for the longer of the two texts plus a margin on both sides; the height holds
    // the title, one blank line, and the subtitle.
    const QSize size(
        std::max(titleMetrics.horizontalAdvance(name), lineMetrics.horizontalAdvance(subtitle)) + 2 * margin,
        titleMetrics.height() + lineMetrics.height() * 2 + 2 * margin);
    // The pixmap is made in device pixels but painted in logical ones: at a ratio of 2, a 300 by
    // 120 splash gets 600 by 240 pixels.
    const qreal ratio = devicePixelRatioF();
    image_ = QPixmap(size * ratio);
    image_.setDevicePixelRatio(ratio);
    image_.fill(QColor(0x1f, 0x3a, 0x5a));
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(0x7f, 0xb2, 0xe5));
    // drawRect with a one-pixel pen reaches one pixel beyond the rectangle's width and height, so
    // it is shrunk by one to keep the right and bottom edges inside.
    painter.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
    painter.setPen(Qt::white);
    painter.setFont(title);
    painter.drawText(QRect(margin, margin, size.width() - 2 * margin, titleMetrics.height()), Qt::AlignCenter,
                     name);
    painter.setFont(line);
    painter.setPen(QColor(0xd0, 0xe0, 0xf0));
    painter.drawText(QRect(margin, margin + titleMetrics.height() + lineMetrics.height(),
                           size.width() - 2 * margin, lineMetrics.height()),
                     Qt::AlignCenter, subtitle);
    painter.end();
    setFixedSize(size);
}

void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter(this).drawPixmap(0, 0, image_);
}

CGettingStartedDlg::CGettingStartedDlg(CVADRO_ProjectApp& app, bool doNotShow, QWidget* parent)
    : QDialog(parent), app_(app), doNotShow_(doNotShow) {
    setWindowTitle(tr("Getting Started"));
    setObjectName(QStringLiteral("gettingStarted"));
    auto* layout = new QVBoxLayout(this);
    struct SButton {
        EChoice choice;
        const char* text;
        const char* description;
    };
    const SButton buttons[] = {
        {kBrowse, "Browse for Project File...", "Open a project saved before."},
        {kAddGrid, "Add Grid", "Add a grid of lines from its grid project file."},
        {kAddLineset, "Add all Lines in Folder", "Add every line of a folder as a lineset."},
        {kAddLines, "Add Line(s)", "Add chosen lines to a lineset."},
    };
    for (const SButton& spec : buttons) {
        auto* button = new QCommandLinkButton(tr(spec.text), tr(spec.description), this);
        button->setObjectName(QStringLiteral("choice%1").arg(spec.choice));
        connect(button, &QAbstractButton::clicked, this, [this, choice = spec.choice] { Choose(choice); });
        layout->addWidget(button);
    }

    recent_ = new QComboBox(this);
    recent_->setObjectName(QStringLiteral("recentProjects"));
    recent_->setPlaceholderText(tr("<Recent Projects>"));
    recent_->setMinimumContentsLength(30);
    recent_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    int widest = 0;
    int added = 0;
    for (const std::string& file : app_.Settings().RecentFiles()) {
        // Empty entries are skipped without counting, so the list shows up to five real paths. The
        // tool tip gives the full path where the box cuts it off.
        if (file.empty()) continue;
        const QString path = QString::fromStdString(file);
        recent_->addItem(path, path);
        recent_->setItemData(recent_->count() - 1, path, Qt::ToolTipRole);
        widest = std::max(widest, recent_->fontMetrics().horizontalAdvance(path));
        if (++added == 5) break;
    }
    // No entry is current at first, so the placeholder shows and picking even the first project
    // counts as a choice.
    recent_->setCurrentIndex(-1);
    // The list drops down wide enough for its longest path.
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int listWidth = widest + recent_->fontMetrics().averageCharWidth() + frame + scroll;
    if (listWidth > recent_->view()->minimumWidth()) recent_->view()->setMinimumWidth(listWidth);
    connect(recent_, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        recentPath_ = recent_->itemData(index).toString();
        Choose(kRecent);
    });
    layout->addWidget(recent_);

    doNotShowBox_ = new QCheckBox(tr("Do not show dialog again on start-up (re-enable in View menu)"), this);
    doNotShowBox_->setObjectName(QStringLiteral("doNotShow"));
    doNotShowBox_->setChecked(doNotShow);
    layout->addWidget(doNotShowBox_);

    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, [this] { Choose(kNone); });
    layout->addWidget(close);
    // Escape and the window's close button take the check box too.
    connect(this, &QDialog::finished, this, [this] { doNotShow_ = doNotShowBox_->isChecked(); });
}

void CGettingStartedDlg::RunChoice() {
    switch (choice_) {
        case kBrowse:
            app_.OnFileOpen();
            break;
        case kAddGrid:
            app_.Commands().Execute(ECommand::kAddGrid);
            break;
        case kAddLineset:
            app_.Commands().Execute(ECommand::kAddLineset);
            break;
        case kAddLines:
            app_.Commands().Execute(ECommand::kAddLines);
            break;
        case kRecent:
            if (!recentPath_.isEmpty()) app_.OpenDocumentFile(recentPath_);
            break;
        case kNone:
            break;
    }
}

// The fields must be set before reject(), which ends a modal run and emits finished. Escape does
// not come through here, so choice_ then stays kNone.
void CGettingStartedDlg::Choose(EChoice choice) {
    // Every way out takes the check box and closes with Cancel; the choice runs after the dialog closed.
    doNotShow_ = doNotShowBox_->isChecked();
    choice_ = choice;
    reject();
}

// The order of the list matters: a trace file followed by a lineset folder gives 1, the reverse
// gives 2. Files that fit neither kind are passed over.
int DropKind(const QStringList& paths) {
    for (const QString& path : paths) {
        const std::filesystem::path file(QFile::encodeName(path).toStdString());
        if (QRB::is_hd(file) || QRB::is_dt(file)) return 1;
        std::error_code error;
        // The error_code overload makes a missing or unreadable path count as no folder instead of
        // throwing.
        if (QRB::is_jql(file) || (std::filesystem::is_directory(file, error) && QRB::is_lineset(file)))
            return 2;
    }
    return 0;
}

}  // namespace Orlo::ProjectManager
