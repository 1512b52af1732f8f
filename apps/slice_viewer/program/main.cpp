// VQ_Kordel: the slice viewer, started by the project manager on a grid of the open project:
//
//   VQ_Kordel [-units=m|ft -project=<project> -workdir=<work folder>] <grid file>
//   VQ_Kordel --screenshot=<file.png> <the same>
//
// The options are the viewers' common ones; the slice viewer needs none of them. The second form needs no
// display and no one to answer (QT_QPA_PLATFORM=offscreen): every box start-up would show is dismissed
// and named on the standard error, the main window is saved as a PNG picture, and it exits 0 when
// start-up opened the grid. The option is taken off before the other arguments are read.

#include <QApplication>

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/app/version_block.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/viewer_common/core/file_version_info.h"
#include "apps/viewer_common/widgets/unattended_run.h"
#include "utils/files/work_folder.h"

ORLO_VERSION_BLOCK(KORDEL_VERSION_BLOCK_TEXT);

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName("Halvex Inc.");
    QCoreApplication::setApplicationName("VQ_Kordel");

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const Orlo::Viewer::CUnattendedRun unattended("VQ_Kordel", arguments);
    // The project manager's work folder is shared while the viewer runs, so that its recovery never
    // offers the folder meanwhile ("-workdir" and one separator, as the viewers' parser reads it).
    Orlo::CWorkFolderShare workFolder;
    for (const QString& argument : arguments)
        if (argument.startsWith(QStringLiteral("-workdir")) && argument.size() > 9)
            workFolder = Orlo::CWorkFolderShare::Take(argument.mid(9).toStdString());

    int result = 0;
    {
        Orlo::Kordel::CDRNApp app;
        if (!app.InitInstance(arguments)) {
            result = 1;
        } else {
            app.SizeMainWindow(QSize(1280, 800));
            if (unattended.Active())
                result =
                    unattended.Finish(*app.MainFrame(), !app.GetAllDocuments().empty(), "no grid opened");
            else
                result = QApplication::exec();
        }
        app.ExitInstance();
    }
    return result;
}
