#include "apps/project_manager/reports/report_pdf.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>
#include <QVariantMap>
#include <cstdio>

#include "apps/project_manager/app_strings.h"
#include "apps/project_manager/reports/report_host.h"
#include "dialogs/modal_run.h"

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kPdfProgram = "wkhtmltopdf";
constexpr int kDisclaimer = 433;
constexpr int kCompanyName = 175;
constexpr int kConversionTimeoutMs = 120000;

ReportFileOpener& Opener() {
    static ReportFileOpener opener;
    return opener;
}

/// The text of a resource of the reports, empty when it is missing.
QString ResourceText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

/// The page as a document of its own: its style sheets, its body as it now stands, and the disclaimer in
/// small print at its end (the converter Debian ships cannot draw page footers). The pavement page adds
/// the charts' style sheet, the summary page its own.
QString StandAlonePage(const QString& bodyHtml, const QString& bodyId) {
    const QString disclaimer =
        QString::fromUtf8(AppString(kDisclaimer)).arg(QString::fromUtf8(AppString(kCompanyName)));
    QString styles = ResourceText(QStringLiteral(":/report/report.css"));
    if (bodyId.contains(QLatin1String("Pave")))
        styles += ResourceText(QStringLiteral(":/report/nv.d3.min.css"));
    else if (bodyId.contains(QLatin1String("Concrete")))
        styles += ResourceText(QStringLiteral(":/report/concrete.css"));
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"/><style>") + styles +
           QStringLiteral("</style></head><body style='margin-left:50px;'>") + bodyHtml +
           QStringLiteral("<div style='clear:both;font-size:6pt;text-align:center;padding-top:20px;'>") +
           HtmlEscaped(disclaimer).replace(QLatin1Char('\n'), QLatin1String("<br/>")) +
           QStringLiteral("</div></body></html>");
}

/// The chosen PDF path, or empty when the user cancelled. An existing file is replaced only when the
/// user agrees and it can be opened for writing.
QString AskPdfPath(QWidget* parent, const QString& defaultName) {
    const QString path = AskSavePath(parent, QStringLiteral("PDF file (*.pdf)"), QStringLiteral("pdf"),
                                     defaultName + QStringLiteral(".pdf"));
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

/// Writes the page copy, asks for the PDF path and converts. True when a PDF was written.
bool WritePdf(QWidget* parent, const QString& program, const QString& page, const QString& defaultName) {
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
    const QString pdf = AskPdfPath(parent, defaultName);
    if (pdf.isEmpty()) return false;
    const QString error = ConvertHtmlToPdf(program, html, pdf);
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

QString ConvertHtmlToPdf(const QString& program, const QString& htmlFile, const QString& pdfFile) {
    const QFileInfo target(pdfFile);
    QTemporaryFile partial(target.absoluteDir().filePath(target.fileName() + QStringLiteral(".XXXXXX.pdf")));
    if (!partial.open()) return QStringLiteral("%1 cannot be written.").arg(pdfFile);
    partial.close();
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("--quiet"), QStringLiteral("--encoding"), QStringLiteral("utf-8"),
                          QStringLiteral("--enable-local-file-access"), htmlFile, partial.fileName()});
    process.start();
    if (!process.waitForFinished(kConversionTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("%1 did not finish.").arg(program);
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        QFileInfo(partial.fileName()).size() == 0) {
        const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return QStringLiteral("%1 failed (exit code %2).%3")
            .arg(QFileInfo(program).fileName())
            .arg(process.exitCode())
            .arg(said.isEmpty() ? QString() : QStringLiteral("\n") + said);
    }
    if (std::rename(QFile::encodeName(partial.fileName()).constData(),
                    QFile::encodeName(pdfFile).constData()) != 0)
        return QStringLiteral("%1 cannot be replaced.").arg(pdfFile);
    partial.setAutoRemove(false);
    return {};
}

ReportFileOpener SetReportFileOpener(ReportFileOpener opener) {
    std::swap(Opener(), opener);
    return opener;
}

void OpenReportFile(const QString& file) {
    if (Opener())
        Opener()(file);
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
    if (program.isEmpty()) {
        ShowMessageBox(nullptr, QMessageBox::Critical, QStringLiteral("Error"),
                       QStringLiteral("The program \"%1\" that creates PDF files was not found. Install it "
                                      "(Debian package %1) to save reports as PDF; the print dialog opens "
                                      "instead, where a PDF printer may be chosen.")
                           .arg(QString::fromLatin1(kPdfProgram)));
        view.ExecPageScript(QStringLiteral("window.print();"));
        return finish(false);
    }
    view.ExecPageScript(
        QStringLiteral("if (window.nv && nv.tooltip && nv.tooltip.cleanup) nv.tooltip.cleanup();"
                       "[document.body.id, document.body.innerHTML];"),
        [parent, program, defaultName, finish](const QVariant& page) {
            const QVariantList parts = page.toList();
            finish(WritePdf(parent, program,
                            StandAlonePage(parts.value(1).toString(), parts.value(0).toString()),
                            defaultName));
        });
}

}  // namespace Orlo::ProjectManager
