// VQ_Kordel: the slice viewer, started by the project manager on a grid of the open project:
//
//   VQ_Kordel [-units=m|ft -project=<project> -workdir=<work folder>] <grid file>
//   VQ_Kordel --screenshot=<file.png> <the same>
//
// The options are the viewers' common ones; the slice viewer needs none of them. The second form needs no
// display and no one to answer (QT_QPA_PLATFORM=offscreen): every box start-up would show is dismissed
// and named on the standard error, the main window is saved as a PNG picture, and it exits 0 when
// start-up opened the grid. The option is taken off before the other arguments are read.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <cstdio>
#include <optional>

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/app/version_block.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/viewer_common/file_version_info.h"
#include "dialogs/modal_run.h"

ORLO_VERSION_BLOCK(KORDEL_VERSION_BLOCK_TEXT);

namespace {

constexpr const char* kScreenshot = "--screenshot=";

// No one is there to answer an unattended run: a message box gets its escape button, a dialog is closed.
void Dismiss(QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    std::fprintf(stderr, "VQ_Kordel: dismissed \"%s\"\n",
                 qPrintable(box ? box->text() : dialog.windowTitle()));
    if (box && box->escapeButton()) {
        box->escapeButton()->click();
        return;
    }
    dialog.reject();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName("Halvex Inc.");
    QCoreApplication::setApplicationName("VQ_Kordel");

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    QString screenshot;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (!arguments[i].startsWith(kScreenshot)) continue;
        screenshot = arguments[i].mid(static_cast<qsizetype>(std::char_traits<char>::length(kScreenshot)));
        arguments.removeAt(i);
        break;
    }
    // Made before the application object, so that it still answers while that goes.
    std::optional<Orlo::CScopedModalAnswer> unattended;
    if (!screenshot.isEmpty()) unattended.emplace(&Dismiss);

    int result = 0;
    {
        Orlo::Kordel::CDRNApp app;
        if (!app.InitInstance(arguments)) {
            result = 1;
        } else {
            app.MainFrame()->resize(1280, 800);
            if (!screenshot.isEmpty()) {
                if (app.GetAllDocuments().empty()) {
                    std::fprintf(stderr, "VQ_Kordel: no grid opened\n");
                    result = 1;
                } else {
                    QCoreApplication::processEvents();
                    if (!app.MainFrame()->grab().save(screenshot, "PNG")) {
                        std::fprintf(stderr, "VQ_Kordel: cannot write %s\n", qPrintable(screenshot));
                        result = 1;
                    }
                }
            } else {
                result = QApplication::exec();
            }
        }
        app.ExitInstance();
    }
    return result;
}
