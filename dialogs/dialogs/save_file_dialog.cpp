#include "dialogs/dialogs/save_file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "dialogs/modal_run.h"

namespace Orlo {

namespace {

/// The extension a bare name takes under `nameFilter` ("Surfer ASCII grid (*.grd)" gives "grd"): its
/// first pattern's, when that is a plain "*.<extension>"; else `fallback`.
QString SuffixOfFilter(const QString& nameFilter, const QString& fallback) {
    // The patterns are the words in the filter's parentheses, or the whole filter without them.
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = nameFilter.lastIndexOf(QLatin1Char(')'));
    const QString list = open >= 0 && close > open ? nameFilter.mid(open + 1, close - open - 1) : nameFilter;
    const QStringList patterns = list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (patterns.isEmpty() || !patterns.front().startsWith(QLatin1String("*."))) return fallback;
    const QString suffix = patterns.front().mid(2);
    if (suffix.isEmpty() || suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?')) ||
        suffix.contains(QLatin1Char('[')))
        return fallback;
    return suffix;
}

}  // namespace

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
        // A name typed without an extension is of the type chosen in the dialog, not of the one it
        // opened with.
        dialog.setDefaultSuffix(SuffixOfFilter(dialog.selectedNameFilter(), suffix));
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
