#pragma once
// The Save action of the report pages: a stand-alone copy of the page as it stands (no scripts, the
// pictures embedded, the controls hidden) converted into a PDF file by the wkhtmltopdf program.

#include <QString>
#include <functional>

namespace Orlo::ProjectManager {

class CReportView;

/// The PDF program's absolute path as found on PATH; empty when it is not installed.
QString FindPdfProgram();

/// Runs `program` on the stand-alone page `htmlFile`, writing a temporary file beside `pdfFile` that
/// then replaces it. Returns an empty text on success, else what went wrong (`pdfFile` untouched).
QString ConvertHtmlToPdf(const QString& program, const QString& htmlFile, const QString& pdfFile);

/// How a written PDF is handed to the desktop; tests put in their own.
using ReportFileOpener = std::function<void(const QString& file)>;
/// Installs the opener (empty: the desktop's default); returns the previous one.
ReportFileOpener SetReportFileOpener(ReportFileOpener opener);
/// Hands `file` to the installed opener.
void OpenReportFile(const QString& file);

/// Saves the page of `view` as PDF, proposing `defaultName` + ".pdf". Asynchronous: `done` runs once the
/// page is restored, with true when a PDF was written.
void SaveReportPdf(CReportView& view, const QString& defaultName, std::function<void(bool)> done = {});

}  // namespace Orlo::ProjectManager
