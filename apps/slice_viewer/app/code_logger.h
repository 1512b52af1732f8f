#pragma once
// The slice viewer's coverage log: which of its traced methods have run, one line per source location
// with the time of the location's last call. Support reads the log to see what a user did before a
// fault, so it is kept per user (in the data folder, never beside the program) and carries the lines of
// earlier runs forward: a location once covered stays in the log.

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace Orlo {
class INIAccess;
}

namespace Orlo::Kordel {

class CAppClock;

class CCodeLogger {
public:
    /// The number of traced locations the coverage is reported against.
    static constexpr int kTracedLocations = 320;

    /// `ini` (may be null) holds [CODE_LOGGER] "LOG_LEVEL" (default 1, written back so the key exists
    /// after the first run); `logFile` empty means `DefaultLogFile()`; `clock` (may be null) gives the
    /// usage lines. Reads what an earlier run left in the log.
    CCodeLogger(INIAccess* ini, std::filesystem::path logFile, const CAppClock* clock);
    /// Writes the log a last time.
    ~CCodeLogger();
    CCodeLogger(const CCodeLogger&) = delete;
    CCodeLogger& operator=(const CCodeLogger&) = delete;

    /// Records one call: the file name (a folder in front is cut off), the line, the signature, the
    /// linker-facing name and an optional free text (its line breaks become " | "). Nothing at level 0;
    /// level 2 writes the log at once.
    void LogFunctionCall(std::string_view file, int line, std::string_view prototype,
                         std::string_view decorated, const char* custom = nullptr);

    /// 0 off, 1 on, 2 on and written after every call.
    int GetLogLevel() const { return level_; }
    /// Sets the level and stores it in the settings file; false when there is none.
    bool SetLogLevel(int level);
    std::filesystem::path GetLogFilePath() const { return logFile_; }
    std::size_t GetCoveredFunctionCount() const { return functions_.size(); }

    /// Rewrites the whole log (CR LF lines, replaced atomically); false when it cannot be written.
    bool WriteLogFile();
    /// Takes the start line and the function lines of an existing log; true when there was none or all
    /// of it was read.
    bool ReadLogFile();

    /// "<program> (<product version without dots>).log" in the user's "Halvex" data folder
    /// ($XDG_DATA_HOME, else ~/.local/share).
    static std::filesystem::path DefaultLogFile();
    /// The local date and time as the log writes them: "2016-05-03, 09:07:02".
    static std::string LocalDateTime();

private:
    std::map<std::string, std::string> functions_;  // location key -> last line recorded for it
    int level_ = 1;
    const CAppClock* clock_;
    std::filesystem::path logFile_;
    std::string startLine_;
    INIAccess* ini_;
};

}  // namespace Orlo::Kordel

/// Records the enclosing method's call on `logger` (a pointer; nothing when it is null).
#define KORDEL_LOG_CALL(logger)                                                           \
    do {                                                                                  \
        if ((logger) != nullptr)                                                          \
            (logger)->LogFunctionCall(__FILE__, __LINE__, __PRETTY_FUNCTION__, __func__); \
    } while (false)
