#pragma once
// A window's placement in a settings file: [General] "Window Position" holds its normal rectangle
// (left, top, right, bottom, the right and bottom edges outside it), the placement flags and the show
// command, as whole numbers separated by commas.

#include <QRect>
#include <optional>
#include <string>
#include <vector>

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

/// A placement read back: the normal rectangle and whether the window was maximised.
struct SWindowPlacement {
    QRect normal;
    bool maximised = false;
};
/// The placement a value gives; none unless it holds exactly six whole numbers whose first four are not
/// all 0.
std::optional<SWindowPlacement> ParseWindowPosition(const std::string& text);
/// Points `ini` at `file` (without reading a font) and reads the value there (the default "0,0,0,0,0",
/// written back as every read is).
std::optional<SWindowPlacement> ReadWindowPosition(const std::string& file, Orlo::INIAccess& ini);
/// `rect` where it lies on one of `screens` (at least a strip of it to take hold of); otherwise moved
/// onto the nearest of them and cut to its size. Unchanged without screens.
QRect PlaceOnScreens(const QRect& rect, const std::vector<QRect>& screens);

}  // namespace Trevan
