// orlo_gallery OUTPUT_DIR SCALE: renders every gallery entry to OUTPUT_DIR/<name>@<SCALE>x.png at that
// screen scale (1 or 2), offscreen, and checks what a user would see wrong: a label's, button's or check
// box's text that does not fit the widget, and visible sibling widgets that overlap. Each fault is
// written to standard error as "orlo_gallery: <name>@<SCALE>x: ...". Exit status 1 when an entry cannot
// be made or saved or shows a fault.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/gallery/gallery.h"
#include "testing/gallery/gallery_check.h"
#ifdef ORLO_GALLERY_REPORTS
#include "apps/project_manager/reports/report_host.h"
#include "apps/project_manager/reports/sanitizer_options.h"
#endif

int main(int argc, char** argv) {
    if (argc != 3 || (std::string(argv[2]) != "1" && std::string(argv[2]) != "2")) {
        std::fprintf(stderr, "usage: orlo_gallery OUTPUT_DIR 1|2\n");
        return 2;
    }
    // Windows that open the sample project make their work folders under the temporary folder, and a
    // viewer offers at start-up to recover any that an earlier run left there: the gallery works in a
    // temporary folder of its own, so that it never waits on that question and leaves nothing behind.
    const QTemporaryDir privateTmp;
    if (!privateTmp.isValid()) {
        std::fprintf(stderr, "orlo_gallery: cannot make a temporary folder\n");
        return 1;
    }
    qputenv("TMPDIR", QFile::encodeName(privateTmp.path()));
    // The scale is the screen's, as a user's setting would give it: fonts, layouts and painting all
    // follow it.
    qputenv("QT_SCALE_FACTOR", argv[2]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef ORLO_GALLERY_REPORTS
    // The report pages' web engine runs as root only without its sandbox, and wants its scheme first.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    Orlo::ProjectManager::RegisterReportSchemes();
#endif
    QApplication app(argc, argv);
    // Absolute now: a window shown with a project open makes the project's work folder current.
    const QDir out(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "orlo_gallery: cannot make %s\n", argv[1]);
        return 1;
    }
    int status = 0;
    for (const auto& entry : Orlo::Testing::GalleryEntries()) {
        const auto widget = entry.make();
        widget->ensurePolished();
        widget->resize(widget->sizeHint().expandedTo(widget->minimumSizeHint()));
        widget->show();
        QApplication::processEvents();
        // Offscreen nothing paints before the picture is taken: a window that hands others what they draw
        // as it paints (the map gives its rulers their ranges) paints once first, as on a screen.
        widget->grab();
        QApplication::processEvents();
        const QString picture = QString::fromStdString(entry.name) + "@" + argv[2] + "x";
        const QString file = out.filePath(picture + ".png");
        if (!widget->grab().save(file)) {
            std::fprintf(stderr, "orlo_gallery: cannot save %s\n", file.toLocal8Bit().constData());
            status = 1;
        }
        for (const QString& fault : Orlo::Testing::LayoutFaults(*widget)) {
            std::fprintf(stderr, "orlo_gallery: %s: %s\n", picture.toLocal8Bit().constData(),
                         fault.toLocal8Bit().constData());
            status = 1;
        }
    }
    return status;
}
