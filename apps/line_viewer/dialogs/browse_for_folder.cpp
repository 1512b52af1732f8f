/*
 * Runs a modal Qt folder picker and hands the choice back through the string that also gave it its
 * starting folder.
 */
#include "apps/line_viewer/dialogs/browse_for_folder.h"

#include <QFileDialog>
#include <filesystem>
#include <system_error>

#include "dialogs/modal_run.h"

namespace Trevan {

namespace fs = std::filesystem;

bool BrowseForFolder(QWidget* owner, std::string& folder) {
    const QString title = QStringLiteral("Extract Saved Project to");
    QFileDialog dialog(owner, title, QString::fromStdString(folder));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Keeps a chosen link as a link, so that the symlink_status test below can tell it from a real
    // folder.
    dialog.setOption(QFileDialog::DontResolveSymlinks);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setLabelText(QFileDialog::LookIn, title);
    if (Orlo::RunModal(dialog) != Orlo::kDialogOk || dialog.selectedFiles().isEmpty()) return false;
    // Only a real folder is taken: not a link, nor one that went meanwhile.
    const QString chosen = dialog.selectedFiles().front();
    // With the error code, a failed lookup yields a status that is no directory, so the answer is
    // false and nothing is thrown.
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(fs::path(chosen.toStdString()), ec))) return false;
    folder = chosen.toStdString();
    return true;
}

}  // namespace Trevan
