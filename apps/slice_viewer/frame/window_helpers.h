#pragma once
// The slice viewer's small window chores: its message box, the printer check, the window placement it
// stores, a view's client area on the clipboard and a file dialog that keeps the file type last chosen.
// The windowless helpers beside them are in apps/slice_viewer/grid/general_helpers.h.

#include <QMessageBox>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace Orlo {
class INIAccess;
}

namespace Orlo::Kordel {

/// "left,top,right,bottom" of a window's normal geometry, as `ParseWindowPlacement` reads it.
std::string WindowPlacementText(const QWidget& window);
/// Writes that text under `section` and `key` through the program's settings file.
void SaveWindowPlacement(const QWidget& window, INIAccess& ini, const std::string& section,
                         const std::string& key);

/// A message box captioned "Kordel", or "Kordel: <title>", over `owner`; the button pressed.
QMessageBox::StandardButton KordelMessageBox(QWidget* owner, const QString& text, const QString& title = {},
                                             QMessageBox::Icon icon = QMessageBox::Information,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok);
/// True when the system has a default printer; otherwise says so (title "Warning") and gives false.
bool HasDefaultPrinter(QWidget* owner);
/// As above, with `present` asked in place of the system when it is given.
bool HasDefaultPrinter(QWidget* owner, const std::function<bool()>& present);
/// The system's text for the last error of this thread (errno), empty when there is none; with `show`
/// also in a message box titled `title`.
std::string ReportLastError(bool show, const QString& title);
/// Puts the window's client area, less `width` at the right and `height` at the bottom, on the
/// clipboard as an image; nothing when that is empty.
void CopyClientToClipboard(QWidget& window, int width, int height);

/// The open (or save) file dialog titled `title`, offering `filter` (";;" between types). With
/// `typeIndex`, opens on the type it holds and stores the type chosen, so the next dialog opens on it.
/// The chosen path, empty when cancelled; a save asks before it replaces a file.
QString AskFileNameKeepingType(QWidget* parent, bool save, const QString& title, const QString& folder,
                               const QString& filter, const QString& suffix, uint8_t* typeIndex);

}  // namespace Orlo::Kordel
