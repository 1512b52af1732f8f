/*
 * Picks the folder a file dialog opens in: the last one remembered during this run, else the open
 * project's folder, else the home folder. RememberDialogFolder stores what DialogStartFolder later
 * reads, and both turn away folders inside the work area.
 */
#include "apps/project_manager/dialog_folders.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>

#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "container/qrb.h"

namespace Orlo::ProjectManager {

namespace {

QString& LastChosen() {
    static QString folder;
    return folder;
}

/// Whether `folder` lies in the area every project's work folder is made in.
bool InWorkArea(const QString& folder) {
    const QString area = QDir::cleanPath(QString::fromStdString(QRB::BaseDir().string()));
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The added slash keeps siblings out: with area /w/qrb, /w/qrb/x is inside but /w/qrb2 is not.
    return clean == area || clean.startsWith(area + QLatin1Char('/'));
}

// Asked again at every start, since a remembered folder may have been deleted meanwhile.
bool Usable(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder).isDir() && !InWorkArea(folder);
}

/// The folder of the open project's file, when the project has one.
QString ProjectFileFolder() {
    const CVADRO_ProjectApp* app = CVADRO_ProjectApp::Instance();
    const CVADRO_ProjectDoc* document = app ? app->ActiveDocument() : nullptr;
    if (!document || !document->SavedToFile() || document->PathName().isEmpty()) return {};
    return QFileInfo(document->PathName()).absolutePath();
}

}  // namespace

QString DialogStartFolder() {
    for (const QString& folder : {LastChosen(), ProjectFileFolder()})
        if (Usable(folder)) return QDir::cleanPath(folder);
    return QDir::homePath();
}

void RememberDialogFolder(const QString& chosen) {
    if (chosen.isEmpty()) return;
    const QFileInfo info(chosen);
    // A path that is no existing folder, such as a new file's name, counts by its parent:
    // /d/new.txt gives /d.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!InWorkArea(folder)) LastChosen() = QDir::cleanPath(folder);
}

QString InDialogStartFolder(const QString& name) {
    return QDir(DialogStartFolder()).filePath(name);
}

}  // namespace Orlo::ProjectManager
