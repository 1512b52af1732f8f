// VADRO_Project: the project manager.
//
//   VADRO_Project [project.qrb]
//   VADRO_Project --screenshot <file.png> [project.qrb]
//
// The second form starts up as usual (opening the project, or a new one), waits until the main window is
// shown and laid out, saves a picture of it to the PNG file and exits: 0 when every step succeeded. It
// needs no display (QT_QPA_PLATFORM=offscreen) and no one to answer: any dialog that start-up would
// show is dismissed as if closed, and named on the standard error.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>
#include <cstdio>
#include <optional>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/reports/report_host.h"
#include "apps/project_manager/reports/report_openers.h"
#include "dialogs/modal_run.h"

namespace {

using Orlo::ProjectManager::CVADRO_ProjectApp;

// Lets pending show, layout and paint events run for a little while.
void SettleEvents() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// No one is there to answer a picture run: a message box gets its escape button, a dialog is closed.
void Dismiss(QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    std::fprintf(stderr, "VADRO_Project: dismissed \"%s\"\n",
                 qPrintable(box ? box->text() : dialog.windowTitle()));
    if (box && box->escapeButton()) {
        box->escapeButton()->click();
        return;
    }
    dialog.reject();
}

int Screenshot(CVADRO_ProjectApp& app, const QStringList& arguments, const QString& target) {
    if (!app.InitInstance(arguments)) {
        std::fprintf(stderr, "VADRO_Project: start-up failed\n");
        app.ExitInstance();
        return 1;
    }
    auto* frame = app.MainFrame();
    // A window with no size of its own yet (the first start) is shown at a size a desktop would give it.
    if (frame) frame->resize(frame->size().expandedTo(QSize(1024, 720)));
    SettleEvents();
    // Offscreen, nothing paints until the picture is taken; the map gives its rulers their ranges when
    // it paints, after they painted. A first picture lets it do so, and the rulers lay themselves out.
    if (frame) frame->grab();
    SettleEvents();
    int result = 0;
    if (!frame || !frame->isVisible()) {
        std::fprintf(stderr, "VADRO_Project: the main window is not shown\n");
        result = 1;
    } else {
        const QPixmap picture = frame->grab();
        if (picture.isNull() || !picture.save(target, "PNG")) {
            std::fprintf(stderr, "VADRO_Project: cannot save the picture to %s\n", qPrintable(target));
            result = 1;
        }
    }
    // Close the project as the user would. Nothing is saved: a save question (an upgraded project) is
    // dismissed, and the document then goes, unsaved, with the application.
    app.CloseActiveDocument();
    app.ExitInstance();
    return result;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The report pages' scheme is known to the web engine before the application exists.
    Orlo::ProjectManager::RegisterReportSchemes();
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName("Halvex Inc.");
    QCoreApplication::setApplicationName(CVADRO_ProjectApp::kAppName);
    // Made before the application, so that it still answers while the application goes.
    std::optional<Orlo::CScopedModalAnswer> unattended;
    CVADRO_ProjectApp app;
    Orlo::ProjectManager::RegisterReportOpeners(app.Services());

    auto arguments = QApplication::arguments();
    arguments.removeFirst();
    QString screenshot;
    if (const auto at = arguments.indexOf("--screenshot"); at >= 0) {
        if (at + 1 >= arguments.size()) {
            std::fprintf(stderr, "usage: VADRO_Project [--screenshot <file.png>] [project.qrb]\n");
            return 2;
        }
        // Absolute now: opening the project makes its work folder the current folder.
        screenshot = QFileInfo(arguments[at + 1]).absoluteFilePath();
        arguments.remove(at, 2);
    }
    if (!screenshot.isEmpty()) {
        unattended.emplace(&Dismiss);
        return Screenshot(app, arguments, screenshot);
    }

    if (!app.InitInstance(arguments)) {
        app.ExitInstance();
        return 1;
    }
    QApplication::exec();
    return app.ExitInstance();
}
