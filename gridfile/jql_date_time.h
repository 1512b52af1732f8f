#pragma once
// The date and time of a grid file record: "%Y-%m-%d" and "%H:%M:%S" as written, with a valid flag for
// texts that do not parse.

#include <chrono>
#include <string>

namespace Orlo {

/// A date with a time of day, to the second, and whether it holds a valid value. Default: 1899-12-30
/// 00:00:00 and valid (the zero of the date type the grid files were first written with).
struct SJqlDateTime {
    std::chrono::sys_seconds value{std::chrono::sys_days{std::chrono::year{1899} / 12 / 30}};
    bool valid = true;

    /// Parses "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (also with "/" between the date
    /// parts), white space around it allowed; anything else, or a day or time out of range, is invalid.
    static SJqlDateTime Parse(const std::string& text);
    /// strftime-style "%Y", "%m", "%d", "%H", "%M", "%S"; empty for an invalid value.
    std::string Format(const char* format) const;

    bool operator==(const SJqlDateTime&) const = default;
};

}  // namespace Orlo
