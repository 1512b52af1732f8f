#pragma once
// Small helpers the viewers share, without windows: text and number formatting, parameter texts,
// folder and process helpers, text anchoring and the last error's text. They hold no state but the
// test seam of the process count. The program's message box is in apps/viewer_common/widgets/message_box.h.

#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace Orlo {

/// The folder of `path` (ending in its separator, "\" or "/") and its last component; either may be null.
void SplitPath(const std::string& path, std::string* folder, std::string* fileName);
/// The token after `key` without its last character ("ATTENU=" looks for "ATTENU") in `list` split at any
/// of `delimiters`; empty when the key is not there.
std::string GetTokenAfter(const std::string& list, const std::string& delimiters, const std::string& key);
/// Replaces that token by `value`; no change when the key is not there.
void SetTokenAfter(std::string& list, const std::string& delimiters, const std::string& key,
                   const std::string& value);
/// "r,g,b" as a colour word, red in the lowest byte; missing parts count as 0, parts past the third are
/// ignored.
uint32_t ParseColourTriplet(const std::string& text);
/// The characters after the first "." (0 without one).
int CountDecimals(const std::string& text);
/// A carriage return before the first blank at or after every 40th character.
std::string WrapHintText(std::string text);
/// "%*.*f" of the value, padded with blanks to width + precision + 1 characters at its end (padRight)
/// or start.
std::string FormatPaddedNumber(bool padRight, double value, int precision, int width);
/// Deletes the folder and all it holds; true when that failed (as the callers have always read it).
bool DeleteFolderTree(const std::string& folder);
/// Creates the folder before every separator from the fourth character on (a last part with no
/// separator after it is not created); false when one cannot be made.
bool CreateFolderPath(const std::string& path);
/// The path when it names a folder, else the nearest folder above it by cutting at separators; empty
/// when none is left.
std::string GetExistingFolder(std::string path);
/// The running processes whose program's base name begins with `name`, ignoring case. While a
/// `CScopedProcessCount` lives on the calling thread, its count instead.
int CountProcessesNamed(const std::string& name);
/// While it lives, `CountProcessesNamed` answers `count` on this thread for every name, without looking
/// at the machine: a test decides how many copies of a program run, whatever else runs beside it. Seams
/// nest: an inner one stands in for the outer one while it lives.
class CScopedProcessCount {
public:
    explicit CScopedProcessCount(int count);
    ~CScopedProcessCount();
    CScopedProcessCount(const CScopedProcessCount&) = delete;
    CScopedProcessCount& operator=(const CScopedProcessCount&) = delete;

private:
    friend int CountProcessesNamed(const std::string& name);

    int count_;
    CScopedProcessCount* outer_;
};
/// Text-alignment flags: horizontal (flags & 6) 0 left, 2 right, else centre; vertical (flags & 24) 0
/// top, 8 bottom, else the middle. The anchor point in `rect` (its right and bottom edges exclusive).
QPoint GetAlignedPoint(unsigned flags, const QRect& rect);
/// The system's description of the last error of this thread (errno), empty when there is none.
std::string LastErrorText();

}  // namespace Orlo
