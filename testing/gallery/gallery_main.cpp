// orlo_gallery OUTPUT_DIR SCALE: renders every gallery entry to OUTPUT_DIR/<name>@<SCALE>x.png at that
// screen scale (1 or 2), offscreen. Exit status 1 when an entry cannot be made or saved.

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/gallery/gallery.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::string(argv[2]) != "1" && std::string(argv[2]) != "2")) {
        std::fprintf(stderr, "usage: orlo_gallery OUTPUT_DIR 1|2\n");
        return 2;
    }
    // The scale is the screen's, as a user's setting would give it: fonts, layouts and painting all
    // follow it.
    qputenv("QT_SCALE_FACTOR", argv[2]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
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
        const QString file = out.filePath(QString::fromStdString(entry.name) + "@" + argv[2] + "x.png");
        if (!widget->grab().save(file)) {
            std::fprintf(stderr, "orlo_gallery: cannot save %s\n", file.toLocal8Bit().constData());
            status = 1;
        }
    }
    return status;
}
