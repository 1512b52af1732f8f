/*
 * Lets a viewer run with nobody at the screen. The constructor takes the picture's file name from
 * the arguments and, when there is one, installs a handler that closes dialogs for as long as the
 * object lives; Finish then saves the window and returns the exit code.
 */
#include "apps/viewer_common/widgets/unattended_run.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QWidget>
#include <cstdio>
#include <utility>

namespace Orlo::Viewer {

namespace {

constexpr QLatin1StringView kScreenshot("--screenshot=");

}  // namespace

CUnattendedRun::CUnattendedRun(std::string program, QStringList& arguments) : program_(std::move(program)) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (!arguments[i].startsWith(kScreenshot)) continue;
        file_ = arguments[i].mid(kScreenshot.size());
        // The removal shifts the later arguments down, so the loop must stop here; a second such
        // option stays in the list.
        arguments.removeAt(i);
        break;
    }
    // An option with no file name is still removed, but leaves the run inactive.
    if (file_.isEmpty()) return;
    answer_.emplace([this](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        std::fprintf(stderr, "%s: dismissed \"%s\"\n", program_.c_str(),
                     qPrintable(box ? box->text() : dialog.windowTitle()));
        // A message box may have no escape button; it is then rejected like other dialogs.
        if (box && box->escapeButton()) {
            box->escapeButton()->click();
            return;
        }
        dialog.reject();
    });
}

int CUnattendedRun::Finish(QWidget& window, bool opened, const char* nothingOpened) const {
    if (!opened) {
        std::fprintf(stderr, "%s: %s\n", program_.c_str(), nothingOpened);
        return 1;
    }
    // Lets waiting layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    if (!window.grab().save(file_, "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", program_.c_str(), qPrintable(file_));
        return 1;
    }
    return 0;
}

}  // namespace Orlo::Viewer
