/*
 * Loads a colour-map file as raw text lines and, as a separate step, turns one such line into
 * three numbers. Loading does not look at the colours, so a malformed colour line never makes it
 * fail.
 */
#include "apps/viewer_common/colour_map_file.h"

#include <cerrno>
#include <fstream>

#include "utils/core/number_text.h"

namespace Orlo {

namespace {

/// A line read in text mode: a carriage return before its end is dropped.
bool ReadLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

int ReadColourMapText(const std::string& path, SColourMapText& text, int* cause) {
    text = {};
    // Cleared so that a failure which sets no error number reports 0 instead of a stale one.
    errno = 0;
    std::ifstream in(path);
    if (!in) {
        if (cause) *cause = errno;
        return -201;
    }
    // The result is ignored: an empty file gives an empty description, no colour lines and a
    // return of 0.
    ReadLine(in, text.description);
    for (std::string line; ReadLine(in, line);) text.lines.push_back(line);
    // Reaching the end of the file does not set the bad bit, so normal completion is not taken for
    // an error.
    if (in.bad()) {
        if (cause) *cause = errno;
        return -202;
    }
    return 0;
}

SColourValues ParseColourLine(std::string_view text) {
    // "0.2,0.5" has no second comma, so blue reuses the green text and the result is 0.2, 0.5,
    // 0.5.
    const std::size_t firstComma = text.find(',');
    const std::string_view greenText =
        firstComma == std::string_view::npos ? text : text.substr(firstComma + 1);
    const std::size_t secondComma =
        firstComma == std::string_view::npos ? std::string_view::npos : greenText.find(',');
    const std::string_view blueText =
        secondComma == std::string_view::npos ? greenText : greenText.substr(secondComma + 1);
    return {NumberText::ToDouble(text), NumberText::ToDouble(greenText), NumberText::ToDouble(blueText)};
}

}  // namespace Orlo
