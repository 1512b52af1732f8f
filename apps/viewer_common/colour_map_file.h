#pragma once
// The text of a colour-map file (".cmp"), as every program of the suite reads it: a description line, then
// one colour per line, "red, green, blue" on 0..1. Every line after the first is a colour line, an empty
// one included. What a program makes of the colours (table size, blending, messages) is its own.

#include <string>
#include <string_view>
#include <vector>

namespace Orlo {

struct SColourMapText {
    std::string description;
    std::vector<std::string> lines;  ///< the colour lines, without their line ends
};

/// Reads the file at `path` into `text`: 0, -201 when it cannot be opened, -202 on a read error. `cause`
/// receives the system's error number of a failure.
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
