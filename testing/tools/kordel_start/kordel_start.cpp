// orlo_kordel_start <project.qrb> <grid.jql>|<grid name> <viewer> [viewer options...]
//
// Opens the project as the project manager opens it (into a work folder of its own, which becomes the
// current folder), adds the grid file by the project manager's Add Grid command (its file dialog
// answered with the file) or takes the project's grid of that name, and starts <viewer> on that grid as
// the project manager starts the slice viewer: the grid file brought up to date from the project, the
// project manager's own arguments (units, project, work folder, the grid file), the work folder as the
// current folder; the viewer options follow those arguments (the unattended "--screenshot=<file.png>").
// It prints the arguments, one a line, waits for the viewer and reads back the slices it handed over,
// as the project manager does when the viewer ends; the project is closed unsaved.
//
// Exit status: the viewer's, or 1 when the viewer handed over no slices; 2 for a wrong command line; 3
// when the project could not be opened, the grid not added or not made ready for the viewer. Needs no
// display (QT_QPA_PLATFORM=offscreen); a box the project manager would show is dismissed and named on
// the standard error.

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/items/doc_viewers.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/collections/collection.h"
#include "dialogs/modal_run.h"
#include "platform/ui/command_router.h"
#include "project/project.h"

namespace {

namespace fs = std::filesystem;
using Orlo::ProjectManager::CVADRO_ProjectApp;
using Orlo::ProjectManager::CVADRO_ProjectDoc;

void Dismiss(QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    std::fprintf(stderr, "orlo_kordel_start: dismissed \"%s\"\n",
                 qPrintable(box ? box->text() : dialog.windowTitle()));
    dialog.reject();
}

/// The grid the Add Grid command makes of the grid file `jql`, its file dialog answered with the file as
/// a user picks it; none when the command added no grid.
std::shared_ptr<Orlo::DB::CDBCollection> AddGrid(CVADRO_ProjectApp& app, Orlo::Project& project,
                                                 const std::string& jql) {
    std::set<int32_t> before;
    project.FillCollectionCache();
    for (auto it = project.collection_begin(); it != project.collection_end(); ++it)
        if (it->second) before.insert(it->second->Id());
    {
        const Orlo::CScopedModalAnswer pick([&jql](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            if (!files) return Dismiss(dialog);
            files->selectFile(QString::fromStdString(jql));
            dialog.accept();
        });
        app.Commands().Execute(Orlo::ProjectManager::kAddGrid);
    }
    project.FillCollectionCache();
    for (auto it = project.collection_begin(); it != project.collection_end(); ++it)
        if (it->second && it->second->IsGrid() && !before.contains(it->second->Id())) return it->second;
    return nullptr;
}

/// Starts the viewer on the project's grid; the exit status described above.
int StartViewer(CVADRO_ProjectApp& app, CVADRO_ProjectDoc& document, const std::string& grid,
                const QStringList& viewer) {
    std::shared_ptr<Orlo::DB::CDBCollection> collection;
    if (fs::is_regular_file(grid)) {
        collection = AddGrid(app, document.ProjectPtr(), grid);
    } else {
        document.ProjectPtr().FillCollectionCache();
        collection = document.ProjectPtr().Collection(grid);
    }
    if (!collection || !collection->IsGrid()) {
        std::fprintf(stderr, "orlo_kordel_start: no grid %s\n", grid.c_str());
        return 3;
    }
    document.SelectItem(-collection->Id(), false);
    std::vector<std::string> arguments;
    std::string why;
    if (!document.Viewers().PrepareSliceViewer(arguments, why)) {
        std::fprintf(stderr, "orlo_kordel_start: the grid %s could not be made ready for the viewer: %s\n",
                     collection->Name().c_str(), why.c_str());
        return 3;
    }
    QStringList list;
    for (const std::string& argument : arguments) {
        std::printf("%s\n", argument.c_str());
        list << QString::fromStdString(argument);
    }
    std::fflush(stdout);
    QProcess process;
    process.setProgram(viewer.front());
    process.setArguments(list + viewer.mid(1));
    process.setWorkingDirectory(QString::fromStdString(fs::current_path().string()));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stderr, "orlo_kordel_start: %s did not end normally\n", qPrintable(viewer.front()));
        return 1;
    }
    document.Viewers().ReloadGridSettings();
    Orlo::Project::_SLICE_INFO info;
    fs::path image;
    if (process.exitCode() == 0 &&
        (!document.ProjectPtr().GetSliceInfo(collection, info, image, false) || info.count <= 0)) {
        std::fprintf(stderr, "orlo_kordel_start: the viewer handed over no slices\n");
        return 1;
    }
    return process.exitCode();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (arguments.size() < 3) {
        std::fprintf(stderr,
                     "usage: orlo_kordel_start <project.qrb> <grid.jql>|<grid name> <viewer> [options...]\n");
        return 2;
    }
    // A grid file to add: absolute now, since opening the project makes its work folder the current folder.
    std::string grid = arguments[1].toStdString();
    if (fs::is_regular_file(grid)) grid = fs::absolute(grid).string();
    QStringList viewer = arguments.mid(2);
    viewer.front() = QString::fromStdString(fs::absolute(viewer.front().toStdString()).string());

    const Orlo::CScopedModalAnswer unattended(&Dismiss);
    int result = 3;
    {
        CVADRO_ProjectApp app;
        if (CVADRO_ProjectDoc* document = app.OpenDocumentFile(arguments[0])) {
            result = StartViewer(app, *document, grid, viewer);
            document->SetModifiedFlag(false);
            app.CloseActiveDocument();
        } else {
            std::fprintf(stderr, "orlo_kordel_start: the project %s was not opened\n",
                         qPrintable(arguments[0]));
        }
    }
    return result;
}
