/*
 * Shows messages in boxes captioned with a program's name. The other functions all end in
 * ProgramMessageBox, which alone decides whether a box can be shown. Errors of the settings file
 * arrive through a reporter set on the INIAccess object, so that they are shown as they happen.
 */
#include "apps/viewer_common/widgets/message_box.h"

#include <QApplication>

#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "dialogs/modal_run.h"

namespace Orlo {

QMessageBox::StandardButton ProgramMessageBox(const std::string& program, const std::string& title,
                                              QWidget* owner, const QString& text, QMessageBox::Icon icon,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton) {
    // Without a window system there is nobody to ask: the box's escape answer stands.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok;
    return ShowMessageBox(owner, icon, QString::fromStdString(program + " " + title), text, buttons,
                          defaultButton);
}

std::string ReportLastError(bool show, const std::string& title, const std::string& program) {
    // The error is read before anything else runs, since later calls may change errno. The text is
    // returned whether or not it is shown.
    std::string text = LastErrorText();
    if (show && !text.empty())
        ProgramMessageBox(program, title, nullptr, QString::fromStdString(text), QMessageBox::Information);
    return text;
}

void ShowIniFailure(const std::string& program, const SIniFailure& failure) {
    ProgramMessageBox(program, failure.title, nullptr, QString::fromStdString(failure.text),
                      failure.warning ? QMessageBox::Warning : QMessageBox::Information);
}

void ShowIniFailures(INIAccess& ini) {
    // The name is copied when the reporter is set, so the lambda does not refer back to `ini`, and
    // a later change of the name does not reach the captions.
    ini.ReportFailuresTo(
        [program = ini.Program()](const SIniFailure& failure) { ShowIniFailure(program, failure); });
}

}  // namespace Orlo

namespace Trevan {

QMessageBox::StandardButton AppMessageBox(const std::string& title, QWidget* owner, const QString& text,
                                          QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton) {
    return Orlo::ProgramMessageBox("Trevan", title, owner, text, icon, buttons, defaultButton);
}

}  // namespace Trevan
