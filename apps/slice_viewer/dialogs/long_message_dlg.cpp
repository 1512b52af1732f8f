#include "apps/slice_viewer/dialogs/long_message_dlg.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/modal_run.h"

namespace Orlo::Kordel {

namespace {

/// The heading lines end at the first blank line, when one comes early; they stay in view above the list.
constexpr int kHeadingLines = 4;
/// The widest line the window makes room for, in average characters; longer ones wrap.
constexpr int kWidestLine = 100;

QStyle::StandardPixmap PixmapOf(QMessageBox::Icon icon) {
    switch (icon) {
        case QMessageBox::Information:
            return QStyle::SP_MessageBoxInformation;
        case QMessageBox::Warning:
            return QStyle::SP_MessageBoxWarning;
        case QMessageBox::Critical:
            return QStyle::SP_MessageBoxCritical;
        default:
            return QStyle::SP_MessageBoxQuestion;
    }
}

}  // namespace

CLongMessageDlg::CLongMessageDlg(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                 QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    QStringList lines = text.split('\n');
    while (!lines.isEmpty() && lines.front().trimmed().isEmpty()) lines.removeFirst();
    QStringList heading;
    const qsizetype blank = lines.indexOf(QString());
    if (blank > 0 && blank <= kHeadingLines) {
        heading = lines.mid(0, blank);
        lines = lines.mid(blank + 1);
    }
    while (!lines.isEmpty() && lines.front().trimmed().isEmpty()) lines.removeFirst();

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    if (icon != QMessageBox::NoIcon) {
        auto* picture = new QLabel(this);
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        picture->setPixmap(style()->standardIcon(PixmapOf(icon), nullptr, this).pixmap(size, size));
        picture->setAlignment(Qt::AlignTop);
        top->addWidget(picture);
    }
    heading_ = new QLabel(heading.join('\n'), this);
    heading_->setTextFormat(Qt::PlainText);
    heading_->setWordWrap(true);
    heading_->setVisible(!heading.isEmpty());
    top->addWidget(heading_, 1);
    layout->addLayout(top);

    list_ = new QPlainTextEdit(this);
    list_->setReadOnly(true);
    list_->setPlainText(lines.join('\n'));
    list_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Room for the widest line (up to a limit) and for a screenful of the list, no more: the rest scrolls.
    const QFontMetrics metrics(list_->font());
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    const int frame = 2 * list_->frameWidth() + 2 * int(list_->document()->documentMargin());
    const int scroll = list_->verticalScrollBar()->sizeHint().width();
    const int width = std::min(widest, kWidestLine * metrics.averageCharWidth()) + frame + scroll;
    const int shown = std::clamp(int(lines.size()), 1, kShownLines);
    list_->setMinimumSize(std::max(width, 30 * metrics.averageCharWidth()),
                          shown * metrics.lineSpacing() + frame);
    layout->addWidget(list_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

bool CLongMessageDlg::IsLong(const QString& text) {
    return text.count('\n') + 1 > kBoxLines;
}

QMessageBox::StandardButton ShowMessageOrList(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                              const QString& text, QMessageBox::StandardButtons buttons) {
    // A question keeps its box: only a notice with nothing to choose goes into the list window.
    if (buttons != QMessageBox::Ok || !CLongMessageDlg::IsLong(text))
        return ShowMessageBox(parent, icon, caption, text, buttons);
    CLongMessageDlg dialog(icon, caption, text, parent);
    RunModal(dialog);
    return QMessageBox::Ok;
}

}  // namespace Orlo::Kordel
