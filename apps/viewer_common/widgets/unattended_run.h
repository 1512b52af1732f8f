#pragma once
// The viewers' unattended form, "--screenshot=<file.png>": started with no display and no one to answer, a
// viewer dismisses every box its start-up shows, names each on the standard error, saves its main window
// as a PNG picture and exits. Used by the programs' main functions and by the checks that start them.

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "dialogs/modal_run.h"

class QWidget;

namespace Orlo::Viewer {

/// The unattended run of one program, named `program` in its messages.
class CUnattendedRun {
public:
    /// Takes "--screenshot=<file>" off `arguments` (the first one only). From then on, when it was there,
    /// every modal box is answered with its escape button and every other dialog is rejected: make this
    /// before the application object, so that it still answers while that goes.
    CUnattendedRun(std::string program, QStringList& arguments);

    /// Whether the option was given.
    bool Active() const { return !file_.isEmpty(); }

    /// Saves the picture of `window` once the pending events have run; the exit code: 1, with its reason
    /// on the standard error, when start-up opened nothing (`nothingOpened` names that) or the file cannot
    /// be written.
    int Finish(QWidget& window, bool opened, const char* nothingOpened) const;

private:
    std::string program_;
    QString file_;
    std::optional<CScopedModalAnswer> answer_;
};

}  // namespace Orlo::Viewer
