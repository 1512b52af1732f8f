#pragma once
// The Save action of the report pages: a stand-alone copy of the page as it stands (no scripts, the
// pictures embedded, the controls hidden) converted into a PDF file by the wkhtmltopdf program.

#include <QString>
#include <functional>

namespace Orlo::ProjectManager {

class CReportView;

/// The PDF program's absolute path as found on PATH; empty when it is not installed.
QString FindPdfProgram();

/// The absolute path of the program that lays the page footer over each page (qpdf); empty when it is not
/// installed.
QString FindPdfOverlayProgram();

/// A text set at the foot of every page, and the program that lays it over the pages.
struct SPdfFoot {
    QString overlayProgram;
    QString text;
};

/// Runs `program` on the stand-alone page `htmlFile` (A4 pages), writing a temporary file beside `pdfFile`
/// that then replaces it. With `foot`, the pages keep a band at their foot free and `foot->text` is set in
/// that band on every page. Returns an empty text on success, else what went wrong (`pdfFile` untouched).
QString ConvertHtmlToPdf(const QString& program, const QString& htmlFile, const QString& pdfFile,
                         const SPdfFoot* foot = nullptr);

/// How a written PDF is handed to the desktop; tests put in their own.
using ReportFileOpener = std::function<void(const QString& file)>;
/// While it lives, written PDFs go to `opener` instead of the desktop; gone with the block that made it,
/// however the block ends. Scopes nest.
class CScopedReportFileOpener {
public:
    explicit CScopedReportFileOpener(ReportFileOpener opener);
    ~CScopedReportFileOpener();
    CScopedReportFileOpener(const CScopedReportFileOpener&) = delete;
    CScopedReportFileOpener& operator=(const CScopedReportFileOpener&) = delete;

private:
    friend void OpenReportFile(const QString& file);

    ReportFileOpener opener_;
    CScopedReportFileOpener* outer_;
};
/// Hands `file` to the opener of the innermost scope, else to the desktop.
void OpenReportFile(const QString& file);

/// Saves the page of `view` as PDF, proposing `defaultName` + ".pdf". Asynchronous: `done` runs once the
/// page is restored, with true when a PDF was written.
void SaveReportPdf(CReportView& view, const QString& defaultName, std::function<void(bool)> done = {});

}  // namespace Orlo::ProjectManager
