// VQ_Trevan: the line viewer, started by the project manager on lines of the open project:
//
//   VQ_Trevan -units=m|ft -project=<project> -workdir=<work folder>
//             [-collection=<name> -coldir=<folder> (-line=<name> -lf=<file>)...]... | <line file>
//   VQ_Trevan --screenshot=<file.png> <the same>
//
// The main window opens with a window for each line; the project manager's quit and save requests and
// further command lines arrive over the program's channel. The second form needs no display and no one
// to answer (QT_QPA_PLATFORM=offscreen): every box start-up would show is dismissed and named on the
// standard error, the main window is saved as a PNG picture, and it exits 0 when start-up opened at least
// one line. The option is taken off before the project manager's arguments are parsed.

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/app/version_block.h"
#include "apps/line_viewer/frame/main_frame.h"
#include "apps/viewer_common/core/file_version_info.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/widgets/message_box.h"
#include "apps/viewer_common/widgets/unattended_run.h"
#include "utils/core/orlo_error.h"

ORLO_VERSION_BLOCK(TREVAN_VERSION_BLOCK_TEXT);

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName("Halvex Inc.");
    QCoreApplication::setApplicationName("VQ_Trevan");

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const Orlo::Viewer::CUnattendedRun unattended("VQ_Trevan", arguments);

    int result = 0;
    {
        Trevan::CVadro_ViewApp app;
        std::unique_ptr<Trevan::CMainFrame> frame;
        try {
            // The project manager asks a viewer on the channel of the program's name as it was started.
            frame =
                std::make_unique<Trevan::CMainFrame>(app, std::filesystem::path(argv[0]).filename().string());
        } catch (const Orlo::CError& e) {
            // No safe channel (another user took its folder): the project manager could not reach the
            // viewer, so it does not start, and says why where the user looks.
            std::fprintf(stderr, "VQ_Trevan: %s\n", e.what());
            Trevan::AppMessageBox("", nullptr, QString::fromStdString(e.what()), QMessageBox::Warning);
            return 1;
        }
        frame->resize(1280, 800);
        frame->show();
        const bool started = app.InitInstance(arguments);
        // Where the last run left the window, now that start-up has found the program's settings.
        if (started) frame->RestorePlacement();
        if (!started)
            result = 1;
        else if (unattended.Active())
            result = unattended.Finish(*frame, !app.GetAllDocuments().empty(), "no line opened");
        else
            result = QApplication::exec();
    }
    return result;
}
