#pragma once
// The user's settings of the project manager: an INI file in the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config) under "Halvex Inc.", with the same key names the program has always
// used, and the list of recently used project files kept in the same file. Numbers are written and read
// without the user's locale. Every write saves the file at once, atomically (a new file renamed over
// the old), so a crash never leaves half a settings file; it reads the file again first and makes its
// change to what it finds, so that what another running program wrote meanwhile (a project it added to
// the recent list) stays.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Orlo::ProjectManager {

class CAppSettings {
public:
    /// The section that holds the program's settings.
    static constexpr const char* kSection = "Settings";
    /// The section and entry names of the recent-file list ("File1" is the newest).
    static constexpr const char* kRecentSection = "Recent File List";
    static constexpr int kRecentFiles = 10;

    /// The settings file of the program named `program` ("VADRO_Project"): the configuration folder,
    /// "Halvex Inc.", then `program` + ".ini".
    static std::filesystem::path DefaultPath(const std::string& program);

    /// Reads the file at `path`; a missing or unreadable file gives no settings (all defaults).
    explicit CAppSettings(std::filesystem::path path);

    const std::filesystem::path& Path() const { return path_; }

    /// The value of `key` in `section`; `fallback` when missing or (for integers) not a number.
    int GetInt(const std::string& key, int fallback, const std::string& section = kSection) const;
    std::string GetString(const std::string& key, const std::string& fallback = {},
                          const std::string& section = kSection) const;
    /// Stores and saves; false when the file could not be saved (the value is kept in memory).
    bool WriteInt(const std::string& key, int value, const std::string& section = kSection);
    bool WriteString(const std::string& key, const std::string& value, const std::string& section = kSection);

    /// The recent files, newest first, without empty entries.
    std::vector<std::string> RecentFiles() const;
    /// Puts `path` first (removing an older entry of it), keeps kRecentFiles entries, saves.
    bool AddRecentFile(const std::string& path);
    bool RemoveRecentFile(const std::string& path);

    /// Removes every setting and the recent files (not the file itself); saves.
    bool Clear();

private:
    using Sections = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

    /// Reads `path` into `sections`; false when the file is there but cannot be read.
    static bool Read(const std::filesystem::path& path, Sections& sections);
    /// Makes `change` to the file as it is now, after the changes whose saves failed, and saves.
    bool Change(std::function<void(Sections&)> change);
    bool Save() const;

    std::filesystem::path path_;
    /// section -> key -> value, in the order written (a stable file for people who read it).
    Sections sections_;
    /// The changes not saved yet (their save failed): made again to the file read before the next save.
    std::vector<std::function<void(Sections&)>> pending_;
};

}  // namespace Orlo::ProjectManager
