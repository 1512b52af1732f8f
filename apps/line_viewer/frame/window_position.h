#pragma once
// A window's placement in a settings file: [General] "Window Position" holds its normal rectangle
// (left, top, right, bottom, the right and bottom edges outside it), the placement flags and the show
// command, as whole numbers separated by commas.

#include <QRect>
#include <string>

namespace Orlo {
class INIAccess;
}

namespace Trevan {

/// The show commands the value records.
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMaximized = 3;

/// The value for a window whose normal rectangle is `normal`.
std::string WindowPositionText(const QRect& normal, bool maximised);
/// Points `ini` at `file` (without reading a font) and writes the value there, unless the window is
/// minimised.
void SaveWindowPosition(const std::string& file, Orlo::INIAccess& ini, const QRect& normal, bool maximised,
                        bool minimised);

}  // namespace Trevan
