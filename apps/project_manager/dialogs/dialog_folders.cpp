/*
 * Chooses where file dialogs open from two candidates, the remembered folder and the open
 * project's folder. StartFolder checks both anew at each call, so a folder deleted in the meantime
 * is passed over; Remember supplies the first candidate.
 */
#include "apps/project_manager/dialogs/dialog_folders.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <utility>

#include "container/qrb.h"

namespace Orlo::ProjectManager {

namespace {

/// Whether `folder` lies in the area every project's work folder is made in.
bool InWorkArea(const QString& folder) {
    const QString area = QDir::cleanPath(QString::fromStdString(QRB::BaseDir().string()));
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The added slash keeps a sibling such as /tmp/area2 from passing as a child of /tmp/area.
    return clean == area || clean.startsWith(area + QLatin1Char('/'));
}

bool Usable(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder).isDir() && !InWorkArea(folder);
}

}  // namespace

CDialogFolders::CDialogFolders(ProjectFileSource projectFile) : projectFile_(std::move(projectFile)) {}

QString CDialogFolders::StartFolder() const {
    const QString projectFile = projectFile_ ? projectFile_() : QString();
    const QString projectFolder = projectFile.isEmpty() ? QString() : QFileInfo(projectFile).absolutePath();
    for (const QString& folder : {lastChosen_, projectFolder})
        if (Usable(folder)) return QDir::cleanPath(folder);
    return QDir::homePath();
}

void CDialogFolders::Remember(const QString& chosen) {
    if (chosen.isEmpty()) return;
    const QFileInfo info(chosen);
    // A path that is not an existing folder, such as a save name not yet written, counts as a file
    // and gives its parent.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!InWorkArea(folder)) lastChosen_ = QDir::cleanPath(folder);
}

QString CDialogFolders::InStartFolder(const QString& name) const {
    // An absolute `name` comes back unchanged, as QDir::filePath does.
    return QDir(StartFolder()).filePath(name);
}

}  // namespace Orlo::ProjectManager
