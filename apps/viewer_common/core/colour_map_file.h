#pragma once
// The text of a colour-map file (".cmp"), as every program of the suite reads it: a description line, then
// one colour per line, "red, green, blue" on 0..1. Every line after the first is a colour line, an empty
// one included. What a program makes of the colours (table size, blending, messages) is its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orlo {

struct SColourMapText {
    std::string description;
    std::vector<std::string> lines;  ///< the colour lines, without their line ends
};

/// The most colour lines a map may hold: one for each value of a 16-bit sample. A longer table has
/// entries no sample reaches, and the maps users make hold a few hundred.
inline constexpr std::size_t kMaxColourLines = 65536;
/// The largest file a map may be: its most lines at 64 characters each.
inline constexpr std::uintmax_t kMaxColourMapBytes = kMaxColourLines * 64;

/// Reads the file at `path` into `text`: 0, -201 when it cannot be opened or is no regular file (a pipe
/// is never waited on; `cause` EINVAL), -202 on a read error, -204 when it holds more than
/// `kMaxColourLines` colour lines or `kMaxColourMapBytes` bytes (refused before it is read whole).
/// `cause` receives the system's error number of a failure.
int ReadColourMapText(const std::string& path, SColourMapText& text, int* cause = nullptr);

struct SColourValues {
    double red = 0;
    double green = 0;
    double blue = 0;
};

/// One colour line: red at the start, green after the first comma (red when none), blue after the second
/// comma (green when none); each the leading number of its text (0 when none), always with a decimal
/// point whatever the user's locale.
SColourValues ParseColourLine(std::string_view line);

}  // namespace Orlo
