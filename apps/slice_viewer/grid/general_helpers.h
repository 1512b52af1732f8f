#pragma once
// Small helpers the slice viewer's classes share: number, colour and list texts, unit conversion, key
// states, its message box, error texts, folders, a debug log, image checks and a file dialog that keeps
// the file type last chosen. None keeps state between calls.

#include <QMessageBox>
#include <QRect>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "utils/core/measure.h"

class QWidget;

namespace Orlo {
class INIAccess;
}

namespace Orlo::Kordel {

/// The value rounded half up to `decimals` (negative: 15) as "%0.*f", then a blank and `unit` when given.
std::string FormatValue(double value, int decimals, const char* unit = nullptr);
/// "%.3f" of the value.
std::string FormatThreeDecimals(double value);
/// Removes trailing "0" characters, never the first character; the last character kept, or 0 when it
/// stopped at the first character.
char TrimTrailingZeros(std::string& text);
/// The folder of `path` (ending in its separator) and its last component; either may be null.
void SplitPath(const std::string& path, std::string* folder, std::string* fileName);
/// Every token of `text` between any of `delimiters` (runs count as one, empty tokens dropped).
void TokenizeToArray(const std::string& text, const std::string& delimiters,
                     std::vector<std::string>& tokens);
/// Red + green * 256 + blue * 65536 from "red,green,blue"; missing values count 0, further ones are
/// ignored, each value is taken as its low byte.
uint32_t ParseColour(const std::string& text);
/// "red,green,blue" of a colour value.
std::string ColourText(uint32_t colour);
/// Up to four integers "left,top,right,bottom" into `rect`; true when at least three were given.
bool ParseWindowPlacement(const std::string& text, QRect& rect);
/// "left,top,right,bottom" of a window's normal geometry, as `ParseWindowPlacement` reads it.
std::string WindowPlacementText(const QWidget& window);
/// Writes that text under `section` and `key` through the program's settings file.
void SaveWindowPlacement(const QWidget& window, INIAccess& ini, const std::string& section,
                         const std::string& key);
double ConvertUnits(double value, Enum<UNIT_TYPE> from, Enum<UNIT_TYPE> to);
const char* YesNoText(bool flag);
bool IsShiftDown();
bool IsControlDown();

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
/// With `enable`, appends "<text> <minute>:<second>:<millisecond>" (UTC) and CR LF to "DEBUG.LOG" in
/// `folder` (the user's data folder of the program when empty).
void WriteDebugLog(const std::string& text, bool enable, const std::filesystem::path& folder = {});
/// Puts the window's client area, less `width` at the right and `height` at the bottom, on the
/// clipboard as an image; nothing when that is empty.
void CopyClientToClipboard(QWidget& window, int width, int height);
/// True when the file reads as an image.
bool IsImageFile(const std::filesystem::path& path);
/// Deletes the folder with all it holds; true when that failed.
bool DeleteTemporaryFolder(const std::filesystem::path& folder);
/// Creates every missing folder before each separator ("/" or "\") from the fourth character on; the
/// part after the last separator is not created. False when a folder cannot be made.
bool CreateFolderPath(const std::string& path);
/// The path cut at its last separator until it names an existing folder; empty when none is left.
std::string FindExistingFolder(std::string path);

/// The open (or save) file dialog titled `title`, offering `filter` (";;" between types). With
/// `typeIndex`, opens on the type it holds and stores the type chosen, so the next dialog opens on it.
/// The chosen path, empty when cancelled; a save asks before it replaces a file.
QString AskFileNameKeepingType(QWidget* parent, bool save, const QString& title, const QString& folder,
                               const QString& filter, const QString& suffix, uint8_t* typeIndex);

}  // namespace Orlo::Kordel
