#include "dialogs/dialogs/save_file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "dialogs/modal_run.h"

namespace Orlo {

bool ConfirmReplace(QWidget* parent, const QString& title, const QString& path) {
    return !QFileInfo::exists(path) ||
           ShowMessageBox(
               parent, QMessageBox::Warning, title,
               QObject::tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()),
               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                        const QString& suffix, const QString& proposed, const QString& replaceTitle,
                        EReplaceRefused refused) {
    QString where = folder;
    QString selected = proposed;
    for (;;) {
        QFileDialog dialog(parent, title, where, filter);
        dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(suffix);
        dialog.selectFile(selected);
        if (RunModal(dialog) != kDialogOk) return {};
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty() || files.front().isEmpty()) return {};
        const QString path = QFileInfo(files.front()).absoluteFilePath();
        if (ConfirmReplace(parent, replaceTitle, path)) return path;
        if (refused == EReplaceRefused::kCancel) return {};
        where = QFileInfo(path).absolutePath();
        selected = path;
    }
}

}  // namespace Orlo
