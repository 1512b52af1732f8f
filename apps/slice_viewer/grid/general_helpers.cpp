/*
 * Turns numbers, colours, paths and window placements into text or back, and wraps a few file
 * system and keyboard queries. The colour and placement readers are lenient: missing parts count
 * as zero or keep the caller's value. The folder functions use std::error_code and report through
 * their results, and both kinds of separator are accepted wherever a path is cut.
 */
#include "apps/slice_viewer/grid/general_helpers.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QStandardPaths>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "utils/core/units/number_text.h"

namespace Orlo::Kordel {
namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

std::string FormatValue(double value, int decimals, const char* unit) {
    if (decimals < 0) decimals = 15;
    const double scale = std::pow(10.0, decimals);
    // floor(x + 0.5) sends halves towards plus infinity: with no decimals 2.5 becomes 3 and -2.5
    // becomes -2.
    const double rounded = std::floor(value * scale + 0.5) / scale;
    std::string text = NumberText::Fixed(rounded, decimals);
    if (unit) text += std::string(" ") + unit;
    return text;
}

std::string FormatThreeDecimals(double value) {
    return NumberText::Fixed(value, 3);
}

// The result tells the caller what the text now ends with: "2.500" becomes "2.5" and gives '5',
// while "3.000" becomes "3." and gives '.', a point left for the caller to deal with.
char TrimTrailingZeros(std::string& text) {
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    if (text.size() <= 1) return 0;
    return text.back();
}

void SplitPath(const std::string& path, std::string* folder, std::string* fileName) {
    size_t cut = path.size();
    while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
    if (folder) *folder = path.substr(0, cut);
    if (fileName) *fileName = path.substr(cut);
}

void TokenizeToArray(const std::string& text, const std::string& delimiters,
                     std::vector<std::string>& tokens) {
    tokens.clear();
    size_t at = 0;
    while ((at = text.find_first_not_of(delimiters, at)) != std::string::npos) {
        const size_t end = text.find_first_of(delimiters, at);
        tokens.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end;
    }
}

uint32_t ParseColour(const std::string& text) {
    uint32_t parts[3] = {0, 0, 0};
    size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        const size_t comma = text.find(',', at);
        const std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // strtol gives 0 for text without digits, and the mask keeps the low byte, so 300 becomes
        // 44 and -1 becomes 255.
        parts[k] = uint32_t(std::strtol(part.c_str(), nullptr, 10)) & 0xFFu;
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return parts[0] + parts[1] * 256u + parts[2] * 65536u;
}

std::string ColourText(uint32_t colour) {
    return std::to_string(colour & 0xFFu) + "," + std::to_string((colour >> 8) & 0xFFu) + "," +
           std::to_string((colour >> 16) & 0xFFu);
}

bool ParseWindowPlacement(const std::string& text, QRect& rect) {
    std::vector<std::string> parts;
    TokenizeToArray(text, ",", parts);
    // The rectangle's own edges come first, so values missing at the end keep them; the 1 added
    // here is taken off again below.
    int values[4] = {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    const size_t n = std::min<size_t>(parts.size(), 4);
    for (size_t k = 0; k < n; ++k) values[k] = int(std::strtol(parts[k].c_str(), nullptr, 10));
    rect = QRect(QPoint(values[0], values[1]), QPoint(values[2] - 1, values[3] - 1));
    return n >= 3;
}

double ConvertUnits(double value, Enum<UNIT_TYPE> from, Enum<UNIT_TYPE> to) {
    return CMeasure::ConvertTo(value, from, to);
}

const char* YesNoText(bool flag) {
    return flag ? "Y" : "N";
}

bool IsShiftDown() {
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

bool IsControlDown() {
    return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
}

void WriteDebugLog(const std::string& text, bool enable, const std::filesystem::path& folder) {
    if (!enable) return;
    // The user's own data folder: the program's folder is not the user's to write.
    std::filesystem::path where = folder;
    if (where.empty())
        where = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString();
    std::error_code ec;
    std::filesystem::create_directories(where, ec);
    std::ofstream log(where / "DEBUG.LOG", std::ios::binary | std::ios::app);
    if (!log) return;
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    // The numbers are not padded with zeros: 125007 ms past the hour prints as 2:5:7.
    log << text << ' ' << (ms / 60000) % 60 << ':' << (ms / 1000) % 60 << ':' << ms % 1000 << "\r\n";
}

bool IsImageFile(const std::filesystem::path& path) {
    QImageReader reader(QString::fromStdString(path.string()));
    // canRead() is only a quick test, so the whole image is decoded as well to catch a file
    // damaged further in.
    return reader.canRead() && !reader.read().isNull();
}

bool DeleteTemporaryFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    // A folder that was not there counts as deleted, since remove_all reports no error for it.
    return bool(error) || std::filesystem::exists(folder, error);
}

bool CreateFolderPath(const std::string& path) {
    // Starting at index 3 passes over a root such as "C:\", which is not to be created.
    // "C:/data/sub/x" makes "C:/data" and then "C:/data/sub".
    for (size_t i = 3; i < path.size(); ++i) {
        if (!IsSeparator(path[i])) continue;
        const std::filesystem::path folder(path.substr(0, i));
        std::error_code error;
        if (std::filesystem::is_directory(folder, error)) continue;
        // create_directory also gives false when something else made the folder after the check
        // above, hence the second look before failing.
        if (!std::filesystem::create_directory(folder, error) &&
            !std::filesystem::is_directory(folder, error))
            return false;
    }
    return true;
}

std::string FindExistingFolder(std::string path) {
    std::error_code error;
    while (!path.empty()) {
        if (std::filesystem::is_directory(path, error)) return path;
        size_t cut = path.size();
        while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
        if (cut == 0) return {};
        // The separator goes with the component, so every pass shortens the path and the loop
        // ends.
        path.resize(cut - 1);
    }
    return {};
}

}  // namespace Orlo::Kordel
