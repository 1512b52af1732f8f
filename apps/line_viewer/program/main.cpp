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

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/app/version_block.h"
#include "apps/line_viewer/frame/main_frame.h"
#include "apps/viewer_common/file_version_info.h"
#include "dialogs/modal_run.h"
#include "utils/core/orlo_error.h"

ORLO_VERSION_BLOCK(TREVAN_VERSION_BLOCK_TEXT);

namespace {

constexpr const char* kScreenshot = "--screenshot=";

// No one is there to answer an unattended run: a message box gets its escape button, a dialog is closed.
void Dismiss(QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    std::fprintf(stderr, "VQ_Trevan: dismissed \"%s\"\n",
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
    QCoreApplication::setApplicationName("VQ_Trevan");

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
        Trevan::CVadro_ViewApp app;
        std::unique_ptr<Trevan::CMainFrame> frame;
        try {
            // The project manager asks a viewer on the channel of the program's name as it was started.
            frame =
                std::make_unique<Trevan::CMainFrame>(app, std::filesystem::path(argv[0]).filename().string());
        } catch (const Orlo::CError& e) {
            std::fprintf(stderr, "VQ_Trevan: %s\n", e.what());
            return 1;
        }
        frame->resize(1280, 800);
        frame->show();
        if (!app.InitInstance(arguments)) {
            result = 1;
        } else if (!screenshot.isEmpty()) {
            if (app.GetAllDocuments().empty()) {
                std::fprintf(stderr, "VQ_Trevan: no line opened\n");
                result = 1;
            } else {
                QCoreApplication::processEvents();
                if (!frame->grab().save(screenshot, "PNG")) {
                    std::fprintf(stderr, "VQ_Trevan: cannot write %s\n", qPrintable(screenshot));
                    result = 1;
                }
            }
        } else {
            result = QApplication::exec();
        }
    }
    return result;
}
