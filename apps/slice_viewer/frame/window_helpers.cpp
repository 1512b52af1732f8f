/*
 * Carries window placements, messages and file choices between Qt and the viewer. KordelMessageBox
 * is where the caption is put together, and the printer check and the error report both show their
 * text through it. The file dialog hands its file type back through the caller's variable, so
 * nothing is remembered here between calls.
 */
#include "apps/slice_viewer/frame/window_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPixmap>
#include <QPrinterInfo>
#include <QWidget>
#include <cerrno>
#include <cstring>

#include "apps/viewer_common/paint/ini_access.h"
#include "dialogs/dialogs/save_file_dialog.h"
#include "dialogs/modal_run.h"

namespace Orlo::Kordel {

std::string WindowPlacementText(const QWidget& window) {
    const QRect r = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    // QRect's right() and bottom() are the last pixel inside, so 1 is added to store the edge just
    // outside: a window at left 10 and 100 wide has right() 109 and is stored as 110.
    // ParseWindowPlacement takes the 1 off again.
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + "," + std::to_string(r.right() + 1) +
           "," + std::to_string(r.bottom() + 1);
}

void SaveWindowPlacement(const QWidget& window, INIAccess& ini, const std::string& section,
                         const std::string& key) {
    ini.WriteIni(section, key, WindowPlacementText(window));
}

QMessageBox::StandardButton KordelMessageBox(QWidget* owner, const QString& text, const QString& title,
                                             QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
    if (!owner) owner = QApplication::activeWindow();
    const QString caption =
        title.isEmpty() ? QStringLiteral("Kordel") : QStringLiteral("Kordel: %1").arg(title);
    return ShowMessageBox(owner, icon, caption, text, buttons);
}

bool HasDefaultPrinter(QWidget* owner) {
    return HasDefaultPrinter(owner, nullptr);
}

bool HasDefaultPrinter(QWidget* owner, const std::function<bool()>& present) {
    if (present ? present() : !QPrinterInfo::defaultPrinter().isNull()) return true;
    // Only the message: the printer settings are the system's to open, not ours to start.
    KordelMessageBox(
        owner, QStringLiteral("No Default Printer configured\nPlease add a printer in the control panel"),
        QStringLiteral("Warning"), QMessageBox::Information);
    return false;
}

std::string ReportLastError(bool show, const QString& title) {
    const int error = errno;
    if (error == 0) return {};
    const std::string text = std::strerror(error);
    if (show) KordelMessageBox(nullptr, QString::fromStdString(text), title, QMessageBox::Information);
    return text;
}

void CopyClientToClipboard(QWidget& window, int width, int height) {
    window.repaint();
    const QRect area(0, 0, window.width() - width, window.height() - height);
    // An area of negative size must stop here, because grab() takes an invalid size to mean the
    // whole widget.
    if (area.isEmpty()) return;
    QGuiApplication::clipboard()->setPixmap(window.grab(area));
}

QString AskFileNameKeepingType(QWidget* parent, bool save, const QString& title, const QString& folder,
                               const QString& filter, const QString& suffix, uint8_t* typeIndex) {
    QFileDialog dialog(parent, title, folder, filter);
    // Qt's own overwrite question is off because ConfirmReplace asks it after the dialog closes;
    // with both, the user would be asked twice.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(suffix);
    const QStringList types = dialog.nameFilters();
    if (typeIndex && *typeIndex < types.size()) dialog.selectNameFilter(types[*typeIndex]);
    if (RunModal(dialog) != kDialogOk) return {};
    if (typeIndex) {
        const qsizetype chosen = types.indexOf(dialog.selectedNameFilter());
        // The index is kept in a byte, where 256 would wrap to 0; such a choice, or one not found
        // (-1), leaves the old index. The type is stored even when the replacement is refused
        // below.
        if (chosen >= 0 && chosen < 256) *typeIndex = uint8_t(chosen);
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) return {};
    const QString path = QFileInfo(files.front()).absoluteFilePath();
    if (save && !ConfirmReplace(parent, title, path)) return {};
    return path;
}

}  // namespace Orlo::Kordel
