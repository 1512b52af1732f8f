/*
 * Loads a text colour map into a table of colours and turns data values into colours by linear
 * blending. LoadColourMap reads the lines, sizes the table, parses one entry per line and sets the
 * bin width that GetColour divides by. Its error exits go through Fail, which records the message
 * and clears the name. A failure before allocation leaves the previous table and description
 * usable, while a failed allocation leaves no table and GetColour then answers grey.
 */
#include "apps/project_manager/views/previews/colour_map.h"

#include <QString>
#include <cmath>
#include <new>

#include "apps/viewer_common/core/colour_map_file.h"
#include "utils/files/orlo_log.h"

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kFormatHint =
    "\n\nThe colour map file must have a description line followed by lines with red, green, and blue values "
    "separated by commas, where values are on range 0 to 1 inclusive.";

// The cause is passed even for patterns that hold only %s, because printf-style formatting ignores
// surplus arguments. The cast to unsigned matches %u.
std::string Format(const char* pattern, const std::string& path, int cause = 0) {
    return QString::asprintf(pattern, path.c_str(), static_cast<unsigned>(cause)).toStdString();
}

}  // namespace

int CColourMap::Fail(int result, std::string message) {
    message_ = std::move(message);
    name_.clear();
    DebugOutput("Orlo::ProjectManager::CColourMap: " + message_ + '\n');
    return result;
}

int CColourMap::LoadColourMap(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    // Both separators count, so "maps\a.cmp" and "maps/a.cmp" each give "a.cmp". The name is set
    // before the read, and Fail clears it again if a later step fails.
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    SColourMapText text;
    int cause = 0;
    const int read = ReadColourMapText(path, text, &cause);
    if (read == -201)
        return Fail(-201,
                    Format("An error occurred opening colour map file: \n%s\nError = %u\nOperation aborted.",
                           path, cause));
    if (read == -204)
        return Fail(-204,
                    Format("An error occurred reading colour map file:\n%s\nError = Too large: a colour map "
                           "holds at most %u colours.\nOperation aborted.",
                           path, static_cast<int>(kMaxColourLines)) +
                        kFormatHint);
    if (read != 0)
        return Fail(-202,
                    Format("An error occurred reading colour map file:\n%s\nError = %u\nOperation aborted.",
                           path, cause) +
                        kFormatHint);
    const std::vector<std::string>& lines = text.lines;
    if (lines.empty())
        return Fail(-203, Format("An error occurred reading colour map file:\n%s\nError = No RGB triplets "
                                 "found.\nOperation aborted.",
                                 path) +
                              kFormatHint);
    // The lines are not empty here, so the count is above 0 and a nonzero result can only mean
    // that memory ran out.
    if (AllocateColourMap(static_cast<int>(lines.size())) != 0)
        return Fail(
            -9999,
            Format("A memory allocation error occurred while loading colour map file:\n%s\nOperation "
                   "aborted.",
                   path) +
                "\nIt is recommended you save your work under a new filename and restart application.");
    description_ = text.description;
    for (std::size_t i = 0; i < lines.size(); ++i) table_[i] = ParseColourLine(lines[i]);
    CalcParam();
    message_.clear();
    return 0;
}

// With 4 entries over -50 to 50 a bin is 25 wide, so -12.5 gives p = 1.5, halfway between entries
// 1 and 2. From 25 upwards p is at least 3 and the last entry is returned. That check also keeps i
// + 1 inside the table below, even for a table of one entry.
SColour CColourMap::GetColour(float value) const {
    if (table_.empty() || !(binWidth_ > 0)) return SColour{0.5f, 0.5f, 0.5f, 1.0f};
    const float p = (value - minimum_) / binWidth_;
    if (!(p > 0)) return table_.front();  // NaN too
    if (p >= static_cast<float>(LastIndex())) return table_.back();
    const auto i = static_cast<std::size_t>(p);
    const float f = p - static_cast<float>(i);
    const SColour& a = table_[i];
    const SColour& b = table_[i + 1];
    return {a.red + f * (b.red - a.red), a.green + f * (b.green - a.green), a.blue + f * (b.blue - a.blue),
            1.0f};
}

// Clearing alone would keep the vector's capacity, hence the request to shrink. The bin width
// stays as it was, which does no harm because GetColour tests for an empty table first.
void CColourMap::Flush() {
    table_.clear();
    table_.shrink_to_fit();
}

int CColourMap::AllocateColourMap(int count) {
    if (count <= 0) return -1;
    Flush();
    try {
        table_.assign(static_cast<std::size_t>(count), SColour{});
    } catch (const std::bad_alloc&) {
        return -9999;
    }
    CalcParam();
    return 0;
}

void CColourMap::CalcParam() {
    if (!table_.empty()) binWidth_ = (maximum_ - minimum_) / static_cast<float>(table_.size());
}

SColour CColourMap::ParseColourLine(const std::string& line) {
    // The qualification is needed: inside the class the bare name finds this member, not the
    // namespace function that does the parsing.
    const SColourValues v = Orlo::ParseColourLine(line);
    return {static_cast<float>(v.red), static_cast<float>(v.green), static_cast<float>(v.blue), 1.0f};
}

}  // namespace Orlo::ProjectManager
