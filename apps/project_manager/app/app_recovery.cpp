// Recovery of work folders that a program of the suite left behind when it ended abnormally: each is
// offered to be saved as a project, deleted or kept.

#include <QFileDialog>
#include <algorithm>
#include <system_error>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/document/app_strings.h"
#include "apps/project_manager/frame/main_frame.h"
#include "container/qrb.h"
#include "container/work_folder_recovery.h"
#include "database/core/interp_database_log.h"
#include "dialogs/modal_run.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/work_folder.h"

namespace Orlo::ProjectManager {

namespace {

namespace fs = std::filesystem;

/// The container file the user chooses for a recovered project, proposed as the project's own file when
/// its folder is still there; empty when the dialog was cancelled.
QString AskRecoveredFile(QWidget* parent, CDialogFolders& folders, const fs::path& project) {
    QFileDialog dialog(parent, QString(), QString(), QStringLiteral("Project files (*.qrb);;All files (*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("qrb"));
    std::error_code ec;
    const bool known = project.has_filename() && fs::is_directory(project.parent_path(), ec);
    dialog.setDirectory(known ? QString::fromStdString(project.parent_path().string())
                              : folders.StartFolder());
    dialog.selectFile(known ? QString::fromStdString(project.filename().string())
                            : QStringLiteral("Recovered"));
    if (RunModal(dialog) != kDialogOk) return {};
    const QStringList files = dialog.selectedFiles();
    folders.Remember(files.value(0));
    return files.isEmpty() ? QString() : files.front();
}

/// The project file a left-behind folder was opened from, as its owner noted it; empty when unknown.
fs::path ProjectOf(const SStaleWorkFolder& stale) {
    const fs::path project(stale.note);
    return project.is_absolute() && project.has_filename() ? project : fs::path();
}

/// The question whether to recover the folder, naming its project when it is known.
QString RecoverQuestion(const fs::path& project) {
    QString text = QString::fromLatin1(AppString(109));
    const qsizetype split = text.indexOf(QStringLiteral("\n\n"));
    if (!project.empty() && split > 0)
        text.insert(split, QLatin1Char('\n') + QString::fromStdString(project.string()));
    return text;
}

}  // namespace

bool CVADRO_ProjectApp::RecoverWorkFolders() {
    const fs::path base = QRB::BaseDir();
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(base, ec))) return false;

    bool opened = false;
    for (const SStaleWorkFolder& stale : ListStaleProjectFolders(base)) {
        // Holding the lock while the user decides keeps a second start from offering the same folder.
        CWorkFolder folder = CWorkFolder::Adopt(stale.folder);
        if (!folder) continue;

        const fs::path project = ProjectOf(stale);
        bool remove = false;
        for (bool asking = true; asking;) {
            const auto answer = AppMessageBox(*this, RecoverQuestion(project),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            if (answer == QMessageBox::Cancel) return false;  // every folder stays as it is
            if (answer != QMessageBox::Yes) {
                remove = AppMessageBoxRes(*this, 112, QMessageBox::Yes | QMessageBox::No,
                                          QMessageBox::Warning, QMessageBox::No) == QMessageBox::Yes;
                break;
            }
            const QString target = AskRecoveredFile(mainFrame_.get(), services_->dialogFolders, project);
            if (target.isEmpty()) continue;  // the same folder is offered again
            // What the program that died committed may sit in the database's log: folded into the
            // database first, so that the container holds it in its one file. A log that cannot be folded
            // goes into the container beside the database, and its reader still gets it.
            try {
                DB::CheckpointDatabaseFile(stale.folder / Project::_db_name);
            } catch (const CError&) {
            }
            // The folder goes only once its archive was written whole.
            const SPackResult packed = PackWorkFolder(folder, base, fs::path(target.toStdString()));
            if (packed.outcome == EPackOutcome::kAmongWorkFolders) {
                // Work folders are deleted: an archive among them would go with them.
                AppMessageBox(
                    *this,
                    QStringLiteral("The recovered project cannot be saved among the work folders:\n%1\n\n"
                                   "Please choose another folder.")
                        .arg(target),
                    QMessageBox::Ok, QMessageBox::Warning);
                continue;
            }
            if (packed.outcome != EPackOutcome::kPacked) {
                AppMessageBox(*this,
                              QStringLiteral("A problem occurred, unable to save:\n%1\n\n%2")
                                  .arg(target, QString::fromStdString(packed.problem)),
                              QMessageBox::Ok, QMessageBox::Warning);
                continue;
            }
            if (AppMessageBoxRes(*this, 352, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
                OpenDocumentFile(target) != nullptr)
                opened = true;
            remove = true;
            asking = false;
        }
        // Removing never follows a link out of the folder; a folder that cannot be removed whole stays
        // (still locked by us till the end of this pass) and is offered again at the next start.
        if (remove) folder.Remove();
    }
    return opened;
}

bool CVADRO_ProjectApp::IsAbandonedWorkFolder(const std::filesystem::path& folder) {
    // A live program's folder is locked by it. (Renaming its database away and back would succeed on
    // open files here, so that says nothing.)
    if (!HoldsProject(folder)) return false;
    std::error_code ec;
    fs::path wanted = fs::absolute(folder, ec).lexically_normal();
    if (!wanted.has_filename()) wanted = wanted.parent_path();  // a trailing separator
    const auto stale = ListStaleWorkFolders(wanted.parent_path());
    return std::any_of(stale.begin(), stale.end(), [&wanted](const SStaleWorkFolder& entry) {
        return entry.folder.lexically_normal() == wanted;
    });
}

}  // namespace Orlo::ProjectManager
