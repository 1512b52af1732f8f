/*
 * Renders the view's picture and sends it to an image file, the clipboard, a printer or the
 * project's folder. Each way calls RenderArea afresh, so nothing is cached between two outputs.
 * AskExport and AskPrint only collect the user's choice and then call Export and Print, which work
 * without a dialog too. The class holds just a reference to the view, which must outlive it.
 */
#include "apps/line_viewer/views/output/picture_out.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTransform>
#include <filesystem>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/views/cross_section.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/line_viewer/views/output/save_view.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/paint/gif_writer.h"
#include "apps/viewer_common/widgets/message_box.h"
#include "dialogs/dialogs/input_dlg.h"
#include "dialogs/modal_run.h"
#include "dialogs/widgets/edit_validation.h"

namespace Trevan {

namespace fs = std::filesystem;

bool CPictureOut::Export(const std::string& fileName) {
    const QImage image = v_.RenderArea();
    // A view with no area exports nothing and says nothing.
    if (image.isNull()) return false;
    if (Orlo::WriteImage(image, fileName, ExportFormatFor(fileName))) return true;
    // The box callback may be unset; the failure then shows only in the return value.
    if (v_.FileContext().boxes)
        v_.FileContext().boxes(SBox{"Problem saving file", "Error", EBoxIcon::kInformation});
    return false;
}

void CPictureOut::Copy() {
    const QImage image = v_.RenderArea();
    // A null picture leaves the clipboard's present content alone.
    if (!image.isNull()) QGuiApplication::clipboard()->setImage(image);
}

bool CPictureOut::Print(QPrinter& printer) {
    QImage image = v_.RenderArea();
    if (image.isNull()) return false;
    // The whole sheet in device pixels at the printer's resolution, the same unit that the margins
    // and the painter use.
    const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
    // Only a wide picture on an upright page is turned: 1200 x 800 becomes 800 x 1200. Every other
    // combination is printed as it stands.
    if (page.height() > page.width() && image.width() > image.height())
        image = image.transformed(QTransform().rotate(90));
    // The resolution is in dots per inch, so a quarter of it is a quarter inch: 300 pixels at 1200
    // dpi.
    const int marginX = printer.resolution() / 4, marginY = printer.resolution() / 4;
    const QRect printable = page.adjusted(marginX, marginY, -marginX, -marginY);
    // Puts the painter's origin at the paper's corner, which `printable` is measured from. Without
    // it the printer's own margins would shift the picture. It has to be set before painting
    // begins.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    painter.drawImage(Orlo::ORLOCBitmap::GetFittedRect(image.width(), image.height(), printable), image);
    return painter.end();
}

void CPictureOut::AskExport() {
    QFileDialog dialog(&v_, QStringLiteral("Save File."));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    dialog.setNameFilters({QStringLiteral("JPG file (*.jpg)"), QStringLiteral("BMP file (*.bmp)"),
                           QStringLiteral("GIF file (*.gif)"), QStringLiteral("PNG file (*.png)"),
                           QStringLiteral("TIFF file (*.tif)")});
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(QString::fromStdString(fs::path(v_.Document().GetPathName()).filename().string()));
    if (Orlo::RunModal(dialog) != Orlo::kDialogOk || dialog.selectedFiles().isEmpty()) return;
    Export(dialog.selectedFiles().front().toStdString());
}

void CPictureOut::AskPrint() {
    char name[512] = {};
    uint32_t size = sizeof(name);
    // Without a default printer the command ends here and no dialog appears.
    if (!Orlo::ORLOGetDefaultPrinter(name, &size, &v_)) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QString::fromUtf8(name));
    printer.setCopyCount(1);
    printer.setFromTo(1, 1);
    QPrintDialog dialog(&printer, &v_);
    // The picture fills a single page, so choosing a selection or a page range is switched off.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    // The view takes no input while the dialog and the printing run; it is enabled again whether
    // the user accepts or cancels.
    v_.setEnabled(false);
    if (Orlo::RunModal(dialog) == Orlo::kDialogOk) Print(printer);
    v_.setEnabled(true);
}

void CPictureOut::SaveView() {
    const std::string defaultName =
        std::filesystem::path(v_.Document().RawLine().GetPathName()).filename().string();
    const QString typed = Orlo::ShowInputDlg(QString::fromStdString(defaultName), {}, {}, &v_);
    if (typed.isEmpty()) return;
    IDocumentHost& host = v_.Document().Host();
    const std::optional<std::string> root = host.ProjectRoot();
    // A missing root or database is not checked here: SaveViewImage turns either into a Failed
    // result whose text is shown below.
    const SSaveViewResult result =
        SaveViewImage(v_.RenderArea(), typed.toStdString(),
                      root ? std::filesystem::path(*root) : std::filesystem::path(), host.OpenDatabase());
    if (result.status == SSaveViewResult::Renamed)
        AppMessageBox("Warning", &v_, QString::fromStdString(result.message), QMessageBox::Warning);
    else if (result.status == SSaveViewResult::Failed)
        AppMessageBox("Save View", &v_, QString::fromStdString(result.message), QMessageBox::Critical);
}

}  // namespace Trevan
