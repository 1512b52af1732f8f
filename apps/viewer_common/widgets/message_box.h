#pragma once
// The viewers' message box: captioned with the program's name, run through the modal hook; the last
// error's text and the failures of the settings-file access shown in one.

#include <QMessageBox>
#include <QString>
#include <string>

class QWidget;

namespace Orlo {

class INIAccess;
struct SIniFailure;

/// A message box captioned "<program> <title>" ("<program> " alone without a title), run through the
/// modal hook; the button pressed.
QMessageBox::StandardButton ProgramMessageBox(
    const std::string& program, const std::string& title, QWidget* owner, const QString& text,
    QMessageBox::Icon icon = QMessageBox::Information, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

/// The system's description of the last error of this thread (errno), empty when there is none; with
/// `show`, also in a message box with `title`.
std::string ReportLastError(bool show, const std::string& title, const std::string& program = "Trevan");

/// Shows a failure of the settings-file access in the program's box, in the words it was told in.
void ShowIniFailure(const std::string& program, const SIniFailure& failure);
/// Shows every failure of `ini` from now on in its program's box as it happens.
void ShowIniFailures(INIAccess& ini);

}  // namespace Orlo

namespace Trevan {

/// A message of the line viewer: captioned "Trevan " and the title.
QMessageBox::StandardButton AppMessageBox(const std::string& title, QWidget* owner, const QString& text,
                                          QMessageBox::Icon icon = QMessageBox::Information,
                                          QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                          QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

}  // namespace Trevan
