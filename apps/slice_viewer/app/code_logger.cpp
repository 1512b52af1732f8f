/*
 * Keeps one text line per source location in a sorted map and mirrors that map in a log file. The
 * constructor settles the level and the path, then loads what an earlier run wrote. Each logged
 * call replaces the line of its location, and the whole file is rewritten at destruction, or after
 * each call at level 2. Reading and writing must agree on the seven lines before the entries and
 * on the key, which is an entry's text up to its first comma. The settings and clock objects are
 * only pointed to, and writing asks the clock, so it has to outlive the logger.
 */
#include "apps/slice_viewer/app/code_logger.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "apps/slice_viewer/app/app_clock.h"
#include "apps/viewer_common/core/file_version_info.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "utils/core/units/number_text.h"
#include "utils/files/saves/atomic_file.h"

namespace Orlo::Kordel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "CODE_LOGGER";
constexpr const char* kLevelKey = "LOG_LEVEL";
// LocalDateTime fills both the Date and the Time column, since its text holds a comma itself.
constexpr const char* kHeader =
    "Filename:Line Number, Date, Time, CPU Clock, Function Prototype, Decorated Function Name, Stack, Custom "
    "String (Optional)";

std::string BareFileName(std::string_view file) {
    const auto cut = file.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? file : file.substr(cut + 1));
}

fs::path DataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over, so the log never lands relative to the current
    // folder because of it.
    if (data != nullptr && *data == '/') return fs::path(data) / "Halvex";
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : ".") / ".local" / "share" / "Halvex";
}

}  // namespace

CCodeLogger::CCodeLogger(INIAccess* ini, fs::path logFile, const CAppClock* clock)
    : clock_(clock), logFile_(std::move(logFile)), ini_(ini) {
    if (ini_ != nullptr) SetLogLevel(ini_->ReadIni(kSection, kLevelKey, 1));
    if (logFile_.empty()) logFile_ = DefaultLogFile();
    // Set before the log is read: an existing log replaces it with its own first line, and without
    // one this text stands.
    startLine_ = "Start Time, " + LocalDateTime();
    ReadLogFile();
}

CCodeLogger::~CCodeLogger() {
    // Runs at level 0 too, so the lines carried over are written back even when nothing was
    // recorded.
    WriteLogFile();
}

std::string CCodeLogger::LocalDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%d-%02d-%02d, %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

fs::path CCodeLogger::DefaultLogFile() {
    std::error_code ec;
    std::string program = fs::read_symlink("/proc/self/exe", ec).stem().string();
    // A link that cannot be read gives an empty path and so an empty stem, which is caught here.
    if (program.empty()) program = "VQ_Kordel";
    std::string version;
    CFileVersionInfo info;
    if (info.Open() >= 0) info.GetString("ProductVersion", version);
    std::string digits;
    // A version "2.1.0" gives "210", so the name ends in " (210).log"; with no readable version it
    // ends in " ().log".
    for (const char c : version)
        if (c != '.') digits += c;
    return DataFolder() / (program + " (" + digits + ").log");
}

void CCodeLogger::LogFunctionCall(std::string_view file, int line, std::string_view prototype,
                                  std::string_view decorated, const char* custom) {
    if (level_ == 0) return;
    char number[24];
    // Padding to five places makes the map's text order follow the line numbers within a file: ":
    // 42" sorts before ":  117".
    std::snprintf(number, sizeof number, ":%5d", line);
    std::string key = BareFileName(file) + number;
    std::string entry = key;
    entry.reserve(key.size() + prototype.size() + decorated.size() + 64);
    entry += ", ";
    entry += LocalDateTime();
    entry += ", ";
    entry += std::to_string(static_cast<long long>(std::clock()));
    entry += ", ";
    entry += prototype;
    entry += ", ";
    entry += decorated;
    entry += ", , ";  // the stack field, kept empty
    // A custom text (an import report, say) may run over several lines; the log keeps one line per
    // location, so its line breaks become " | ".
    if (custom != nullptr) {
        // A separator is written only when text follows a break and some came before it.
        // "a\r\n\r\nb" becomes "a | b", and breaks at the start or end leave nothing.
        bool broken = false;
        bool wrote = false;
        for (const char* c = custom; *c != '\0'; ++c) {
            if (*c == '\r' || *c == '\n') {
                broken = true;
                continue;
            }
            if (broken && wrote) entry += " | ";
            broken = false;
            wrote = true;
            entry += *c;
        }
    }
    functions_.insert_or_assign(std::move(key), std::move(entry));
    if (level_ == 2) WriteLogFile();
}

bool CCodeLogger::SetLogLevel(int level) {
    level_ = level;
    if (ini_ == nullptr) return false;
    ini_->WriteIni(kSection, kLevelKey, level);
    return true;
}

bool CCodeLogger::ReadLogFile() {
    std::ifstream in(logFile_, std::ios::binary);
    if (!in) return true;
    auto next = [&in](std::string& line) {
        if (!std::getline(in, line)) return false;
        // Lines are written with CR LF but split at LF; a CR left on would be doubled at the next
        // write.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    std::string line;
    if (!next(line)) return false;
    startLine_ = line;
    // Passes over the end time, coverage, clock, statistics, blank and column header lines. A line
    // added to that block in WriteLogFile must be counted here.
    for (int skip = 0; skip < 6; ++skip)
        if (!next(line)) return false;
    while (next(line)) {
        const auto comma = line.find(',');
        functions_.insert_or_assign(line.substr(0, comma), line);
    }
    return in.eof();
}

bool CCodeLogger::WriteLogFile() {
    std::string text;
    auto add = [&text](const std::string& line) {
        text += line;
        text += "\r\n";
    };
    add(startLine_);
    add("End Time, " + LocalDateTime());
    const auto covered = functions_.size();
    // The cast to double keeps the fraction: 80 covered locations of 320 give 25 %.
    add("Code Coverage, " + NumberText::General(static_cast<double>(covered) / kTracedLocations * 100.0, 4) +
        "%, " + NumberText::Integer(covered) + " out of " + NumberText::Integer(kTracedLocations));
    std::string stats;
    if (clock_ != nullptr && clock_->GetStatsText(stats)) {
        add("AppClock, " + std::to_string(clock_->GetTotalSeconds(true)));
        add("AppStats, " + stats);
    } else {
        // The two names are written even without figures, so the number of lines before the
        // entries stays the same.
        add("AppClock");
        add("AppStats");
    }
    add("");
    add(kHeader);
    for (const auto& [key, line] : functions_) add(line);

    std::error_code ec;
    fs::create_directories(logFile_.parent_path(), ec);
    CAtomicFile file(logFile_);
    if (!file.Open() || !file.Write(text.data(), text.size()) || !file.Commit()) {
        file.Abort();
        return false;
    }
    return true;
}

}  // namespace Orlo::Kordel
