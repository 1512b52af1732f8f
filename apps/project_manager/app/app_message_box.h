#pragma once
// The message boxes the whole program uses: owned by the main window, captioned with the application's
// name. Apart from the application's header so that what needs the application but shows no box (the
// document) does not take in the widgets with it.

#include <QMessageBox>
#include <QString>

namespace Orlo::ProjectManager {

class CVADRO_ProjectApp;

/// A message box owned by `app`'s main window (none without one), captioned with the application name
/// unless `caption` is given; the button pressed.
QMessageBox::StandardButton AppMessageBox(const CVADRO_ProjectApp& app, const QString& text,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::Icon icon = QMessageBox::NoIcon,
                                          const QString& caption = {},
                                          QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
/// AppMessageBox with a numbered text (AppString).
QMessageBox::StandardButton AppMessageBoxRes(
    const CVADRO_ProjectApp& app, int textId, QMessageBox::StandardButtons buttons,
    QMessageBox::Icon icon = QMessageBox::NoIcon,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

}  // namespace Orlo::ProjectManager
