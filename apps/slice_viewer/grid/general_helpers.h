#pragma once
// Small helpers the slice viewer's classes share: number, colour, list and placement texts, unit
// conversion, key states, folders, a debug log and image checks. None opens a window (those that do are
// in apps/slice_viewer/frame/window_helpers.h) and none keeps state between calls.

#include <QRect>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "utils/core/units/measure.h"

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
double ConvertUnits(double value, Enum<UNIT_TYPE> from, Enum<UNIT_TYPE> to);
const char* YesNoText(bool flag);
bool IsShiftDown();
bool IsControlDown();

/// With `enable`, appends "<text> <minute>:<second>:<millisecond>" (UTC) and CR LF to "DEBUG.LOG" in
/// `folder` (the user's data folder of the program when empty).
void WriteDebugLog(const std::string& text, bool enable, const std::filesystem::path& folder = {});
/// True when the file reads as an image.
bool IsImageFile(const std::filesystem::path& path);
/// Deletes the folder with all it holds; true when that failed.
bool DeleteTemporaryFolder(const std::filesystem::path& folder);
/// Creates every missing folder before each separator ("/" or "\") from the fourth character on; the
/// part after the last separator is not created. False when a folder cannot be made.
bool CreateFolderPath(const std::string& path);
/// The path cut at its last separator until it names an existing folder; empty when none is left.
std::string FindExistingFolder(std::string path);

}  // namespace Orlo::Kordel
