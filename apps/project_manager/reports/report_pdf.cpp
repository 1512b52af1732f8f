#include "apps/project_manager/reports/report_pdf.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>
#include <QVariantMap>
#include <atomic>
#include <cstdio>

#include "apps/project_manager/document/app_strings.h"
#include "apps/project_manager/reports/report_host.h"
#include "dialogs/modal_run.h"
#include "utils/files/saves/atomic_file.h"

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kPdfProgram = "wkhtmltopdf";
constexpr const char* kOverlayProgram = "qpdf";
constexpr int kDisclaimer = 433;
constexpr int kCompanyName = 175;
constexpr int kConversionTimeoutMs = 120000;
// Every page is A4 with room at its foot for the disclaimer: the converter keeps the page's content above
// kFootMm, and the disclaimer is drawn inside that band, clear of the content and of the paper's edge.
constexpr const char* kPageSize = "A4";
// The converter keeps to a bottom margin only when it is given a top margin too.
constexpr double kFootMm = 20.0;
constexpr double kTopMm = 10.0;
constexpr double kSideMm = 10.0;
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kFootTextTopPt = kFootMm * kPointsPerMm - 6.0;
constexpr double kFootTextBottomPt = 11.0;
constexpr double kFootFontPt = 6.0;

// The PDF may be written and handed on from another thread than the one of the scope.
std::atomic<CScopedReportFileOpener*> fileOpener{nullptr};

/// The text of a resource of the reports, empty when it is missing.
QString ResourceText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

/// The disclaimer that stands at the foot of every page of a report's PDF.
QString Disclaimer() {
    return QString::fromUtf8(AppString(kDisclaimer)).arg(QString::fromUtf8(AppString(kCompanyName)));
}

/// The page as a document of its own: its style sheets and its body as it now stands. The pavement page
/// adds the charts' style sheet, the summary page its own.
QString StandAlonePage(const QString& bodyHtml, const QString& bodyId) {
    QString styles = ResourceText(QStringLiteral(":/report/report.css"));
    if (bodyId.contains(QLatin1String("Pave")))
        styles += ResourceText(QStringLiteral(":/report/nv.d3.min.css"));
    else if (bodyId.contains(QLatin1String("Concrete")))
        styles += ResourceText(QStringLiteral(":/report/concrete.css"));
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"/><style>") + styles +
           QStringLiteral("</style></head><body style='margin-left:50px;'>") + bodyHtml +
           QStringLiteral("</body></html>");
}

/// The chosen PDF path, or empty when the user cancelled. An existing file is replaced only when the
/// user agrees and it can be opened for writing.
QString AskPdfPath(QWidget* parent, CDialogFolders* folders, const QString& defaultName) {
    const QString path = AskSavePath(parent, folders, QStringLiteral("PDF file (*.pdf)"),
                                     QStringLiteral("pdf"), defaultName + QStringLiteral(".pdf"));
    if (path.isEmpty() || !QFileInfo::exists(path)) return path;
    for (;;) {
        QFile probe(path);
        if (probe.open(QIODevice::ReadWrite)) return path;
        if (ShowMessageBox(parent, QMessageBox::Warning, QStringLiteral("VADRO_Project"),
                           QStringLiteral("The document cannot be saved. This file is in use or open by "
                                          "some other program."),
                           QMessageBox::Retry | QMessageBox::Cancel) != QMessageBox::Retry)
            return {};
    }
}

/// Runs `program` with `arguments`; empty when it ran to a normal end with exit code 0, else what went
/// wrong.
QString RunProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start();
    if (!process.waitForFinished(kConversionTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("%1 did not finish.").arg(program);
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return {};
    const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return QStringLiteral("%1 failed (exit code %2).%3")
        .arg(QFileInfo(program).fileName())
        .arg(process.exitCode())
        .arg(said.isEmpty() ? QString() : QStringLiteral("\n") + said);
}

/// Writes a one-page PDF of the converter's page size holding `text` in small print, centred in the band
/// the converter leaves free at the foot of each page. False when it cannot be written.
bool WriteFootPage(const QString& path, const QString& text) {
    QPdfWriter writer(path);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer.setResolution(72);  // one unit of the painter is one point
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(kFootFontPt);
    painter.setFont(font);
    const QRectF page = writer.pageLayout().fullRectPoints();
    const double side = kSideMm * kPointsPerMm;
    const QRectF band(page.left() + side, page.bottom() - kFootTextTopPt, page.width() - 2 * side,
                      kFootTextTopPt - kFootTextBottomPt);
    painter.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, text);
    return painter.end();
}

/// Writes the page copy, asks for the PDF path and converts. True when a PDF was written.
bool WritePdf(QWidget* parent, CDialogFolders* folders, const QString& program, const QString& page,
              const QString& defaultName) {
    QTemporaryDir work;
    const QString html = work.filePath(QStringLiteral("report.html"));
    QFile file(html);
    if (!work.isValid() || !file.open(QIODevice::WriteOnly) || file.write(page.toUtf8()) < 0 ||
        !file.flush()) {
        ShowMessageBox(parent, QMessageBox::Critical, QStringLiteral("Error"),
                       QStringLiteral("The page could not be written to the temporary folder."));
        return false;
    }
    file.close();
    const QString pdf = AskPdfPath(parent, folders, defaultName);
    if (pdf.isEmpty()) return false;
    const SPdfFoot foot{QStandardPaths::findExecutable(QString::fromLatin1(kOverlayProgram)), Disclaimer()};
    const QString error = ConvertHtmlToPdf(program, html, pdf, &foot);
    if (!error.isEmpty()) {
        ShowMessageBox(parent, QMessageBox::Critical, QStringLiteral("Error"),
                       QStringLiteral("The PDF file could not be created.\n%1").arg(error));
        return false;
    }
    OpenReportFile(pdf);
    return true;
}

}  // namespace

QString FindPdfProgram() {
    return QStandardPaths::findExecutable(QString::fromLatin1(kPdfProgram));
}

QString FindPdfOverlayProgram() {
    return QStandardPaths::findExecutable(QString::fromLatin1(kOverlayProgram));
}

QString ConvertHtmlToPdf(const QString& program, const QString& htmlFile, const QString& pdfFile,
                         const SPdfFoot* foot) {
    const QFileInfo target(pdfFile);
    const QString pattern = target.absoluteDir().filePath(target.fileName() + QStringLiteral(".XXXXXX.pdf"));
    QTemporaryFile converted(pattern);
    if (!converted.open()) return QStringLiteral("%1 cannot be written.").arg(pdfFile);
    converted.close();
    QString error = RunProgram(
        program, {QStringLiteral("--quiet"), QStringLiteral("--encoding"), QStringLiteral("utf-8"),
                  QStringLiteral("--enable-local-file-access"), QStringLiteral("--page-size"),
                  QString::fromLatin1(kPageSize), QStringLiteral("--margin-top"),
                  QStringLiteral("%1mm").arg(kTopMm), QStringLiteral("--margin-bottom"),
                  QStringLiteral("%1mm").arg(foot ? kFootMm : kTopMm), htmlFile, converted.fileName()});
    if (error.isEmpty() && QFileInfo(converted.fileName()).size() == 0)
        error = QStringLiteral("%1 wrote nothing.").arg(QFileInfo(program).fileName());
    if (!error.isEmpty()) return error;
    QTemporaryFile stamped(pattern);
    QTemporaryFile* partial = &converted;
    if (foot) {
        // The converter cannot draw page footers: the disclaimer is drawn once on a page of its own, which
        // is then laid over the foot of every page.
        QTemporaryFile footPage(pattern);
        if (!footPage.open() || !stamped.open()) return QStringLiteral("%1 cannot be written.").arg(pdfFile);
        footPage.close();
        stamped.close();
        if (!WriteFootPage(footPage.fileName(), foot->text))
            return QStringLiteral("The page footer could not be written.");
        error = RunProgram(foot->overlayProgram,
                           {converted.fileName(), QStringLiteral("--overlay"), footPage.fileName(),
                            QStringLiteral("--repeat=1"), QStringLiteral("--"), stamped.fileName()});
        if (!error.isEmpty()) return error;
        partial = &stamped;
    }
    // The temporary is private to its maker; the report gets the mode every other output gets.
    if (!ReplaceFileWith(QFile::encodeName(partial->fileName()).toStdString(),
                         QFile::encodeName(pdfFile).toStdString()))
        return QStringLiteral("%1 cannot be replaced.").arg(pdfFile);
    partial->setAutoRemove(false);
    return {};
}

CScopedReportFileOpener::CScopedReportFileOpener(ReportFileOpener opener)
    : opener_(std::move(opener)), outer_(fileOpener.load()) {
    fileOpener = this;
}

CScopedReportFileOpener::~CScopedReportFileOpener() {
    fileOpener = outer_;
}

void OpenReportFile(const QString& file) {
    if (const CScopedReportFileOpener* scope = fileOpener.load(); scope && scope->opener_)
        scope->opener_(file);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void SaveReportPdf(CReportView& view, const QString& defaultName, std::function<void(bool)> done) {
    QWidget* parent = view.window();
    auto finish = [&view, done = std::move(done)](bool written) {
        view.ExecPageScript(QStringLiteral("show_components(true);"));
        if (done) done(written);
    };
    view.ExecPageScript(QStringLiteral("show_components(false);"));
    const QString program = FindPdfProgram();
    const char* missing =
        program.isEmpty() ? kPdfProgram : (FindPdfOverlayProgram().isEmpty() ? kOverlayProgram : nullptr);
    if (missing) {
        ShowMessageBox(nullptr, QMessageBox::Critical, QStringLiteral("Error"),
                       QStringLiteral("The program \"%1\" that creates PDF files was not found. Install it "
                                      "(Debian package %1) to save reports as PDF; the print dialog opens "
                                      "instead, where a PDF printer may be chosen.")
                           .arg(QString::fromLatin1(missing)));
        view.ExecPageScript(QStringLiteral("window.print();"));
        return finish(false);
    }
    view.ExecPageScript(
        QStringLiteral("if (window.nv && nv.tooltip && nv.tooltip.cleanup) nv.tooltip.cleanup();"
                       "[document.body.id, document.body.innerHTML];"),
        [parent, folders = view.DialogFolders(), program, defaultName, finish](const QVariant& page) {
            const QVariantList parts = page.toList();
            finish(WritePdf(parent, folders, program,
                            StandAlonePage(parts.value(1).toString(), parts.value(0).toString()),
                            defaultName));
        });
}

}  // namespace Orlo::ProjectManager
