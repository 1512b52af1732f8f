#include "apps/line_viewer/dialogs/hd_file_list.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <fstream>

#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/widgets/message_box.h"
#include "dialogs/modal_run.h"

namespace Trevan {

namespace {

/// The characters between the last "\" or "/" and the last "." of the path.
QString BaseName(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = path.rfind('.');
    const std::size_t end = dot == std::string::npos || dot < start ? path.size() : dot;
    return QString::fromStdString(path.substr(start, end - start));
}

/// The longest beginning of `text` narrower than `width`; at least one character, so that a page too
/// narrow for one still makes progress.
int FittingLength(const QString& text, const QFontMetricsF& metrics, double width) {
    int low = 1, high = static_cast<int>(text.size());
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(middle)) < width)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

}  // namespace

CHDFileList::CHDFileList(const std::string& path, const QFont& printFont, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      path_(path),
      printFont_(printFont),
      edit_(new QPlainTextEdit(this)) {
    edit_->setObjectName(QStringLiteral("header"));
    edit_->setReadOnly(true);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // About 248 x 253 dialog units: some fifty characters wide, some thirty lines high.
    const QFontMetrics metrics = edit_->fontMetrics();
    edit_->setMinimumSize(metrics.averageCharWidth() * 56, metrics.lineSpacing() * 30);

    // Print, then OK at the right, as the window has always had them.
    auto* print = new QPushButton(QStringLiteral("Print"), this);
    print->setObjectName(QStringLiteral("print"));
    print->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(print, &QPushButton::clicked, this, &CHDFileList::Print);
    connect(ok, &QPushButton::clicked, this, &CHDFileList::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    layout->addLayout(buttons);

    Load();
    setWindowTitle(QStringLiteral("GPR Line Properties:%1").arg(BaseName(path_)));
}

void CHDFileList::Load() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        AppMessageBox("Error", this, QStringLiteral("Unable to open HD File."), QMessageBox::Information);
        return;
    }
    // Each line as the file holds it (a CR before its LF included), each ended again by CR LF.
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text_ += QString::fromLocal8Bit(line) + QStringLiteral("\r\n");
    }
    QString shown = text_;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edit_->setPlainText(shown);
}

void CHDFileList::accept() {
    open_ = false;
    QDialog::accept();
}

void CHDFileList::closeEvent(QCloseEvent* event) {
    open_ = false;
    QDialog::closeEvent(event);
}

void CHDFileList::Print() {
    // The window waits while it prints, whatever ends the printing.
    setEnabled(false);
    struct Enable {
        QWidget* widget;
        ~Enable() { widget->setEnabled(true); }
    } enable{this};
    QPrinter printer;
    printer.setDocName(QString::fromStdString(path_));
    printer.setFromTo(1, 1);
    printer.setCopyCount(1);
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    if (Orlo::RunModal(dialog) != Orlo::kDialogOk) return;
    if (!PrintTo(printer))
        AppMessageBox("Error", this, QStringLiteral("Unable to print."), QMessageBox::Information);
}

bool CHDFileList::PrintTo(QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // A quarter of an inch of margin; the text area is the page's printable area less the margins.
    const double mx = std::floor(printer.logicalDpiX() / 2.0) / 25.4 * 12.7;
    const double my = std::floor(printer.logicalDpiY() / 2.0) / 25.4 * 12.7;
    const double width = std::floor(printer.logicalDpiX() / 25.4 * printer.widthMM()) - std::floor(2 * mx);
    const double height = std::floor(printer.logicalDpiY() / 25.4 * printer.heightMM()) - std::floor(2 * my);
    const auto frame = [&] {
        painter.setPen(QPen(Qt::red, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(std::floor(mx) - 20, std::floor(my) - 20, width + 40, height + 40));
        painter.setPen(Qt::black);
    };
    painter.setFont(QFont(printFont_, &printer));
    const QFontMetricsF metrics(painter.font(), &printer);
    const double lineHeight = metrics.height();
    frame();

    QStringList lines{QString::fromStdString(path_), QString()};
    lines += text_.split(QStringLiteral("\r\n"));
    if (!text_.isEmpty()) lines.removeLast();  // after the last line's end
    double y = my;
    const auto advance = [&]() -> bool {
        if (y + lineHeight >= height) {
            if (!printer.newPage()) return false;
            frame();
            y = my;
        }
        y += lineHeight;
        return true;
    };
    for (const QString& raw : lines) {
        QString rest = raw.trimmed();
        if (rest.isEmpty()) {
            y += lineHeight;
            continue;
        }
        while (!rest.isEmpty()) {
            const int length = FittingLength(rest, metrics, width);
            if (!advance()) return false;
            painter.drawText(QPointF(mx, y + metrics.ascent()), rest.left(length));
            rest = rest.mid(length);
        }
    }
    return painter.end();
}

}  // namespace Trevan
