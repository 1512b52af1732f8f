#include "apps/project_manager/app/app_settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

#include "utils/files/orlo_file.h"
#include "utils/files/saves/atomic_file.h"

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kBlanks = " \t";

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// Names compare as the registry compared them, ignoring ASCII case; python's configparser also writes
// keys back in lower case, which must still be found.
bool SameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// A text that would break the line structure of the file (or be read back as something else) is not
// stored: a line feed or carriage return anywhere, and for names also '=' and a leading '['.
bool StorableValue(const std::string& value) {
    return value.find_first_of("\r\n") == std::string::npos;
}

bool StorableName(const std::string& name) {
    const auto trimmed = Trim(name);
    return !trimmed.empty() && trimmed == name && StorableValue(name) &&
           name.find('=') == std::string::npos && name.front() != '[' && name.front() != ';' &&
           name.front() != '#';
}

std::string RecentKey(int number) {
    return "File" + std::to_string(number);
}

using Entries = std::vector<std::pair<std::string, std::string>>;
using Sections = std::vector<std::pair<std::string, Entries>>;

Entries* FindSection(Sections& sections, const std::string& name) {
    const auto found = std::find_if(sections.begin(), sections.end(),
                                    [&](const auto& s) { return SameName(s.first, name); });
    return found == sections.end() ? nullptr : &found->second;
}

Entries& SectionOf(Sections& sections, const std::string& name) {
    if (auto* entries = FindSection(sections, name)) return *entries;
    return sections.emplace_back(name, Entries{}).second;
}

// The list as MFC kept it: "File1" the newest, numbered without gaps.
void SetRecentEntries(Sections& sections, const std::vector<std::string>& files) {
    auto& entries = SectionOf(sections, CAppSettings::kRecentSection);
    entries.clear();
    for (std::size_t i = 0; i < files.size(); ++i) entries.emplace_back(RecentKey(int(i) + 1), files[i]);
}

}  // namespace

std::filesystem::path CAppSettings::DefaultPath(const std::string& program) {
    // The configuration folder as every program of the suite finds it; without one (no HOME), the
    // settings live beside the current folder's "Halvex Inc." rather than nowhere.
    return cfile::app_shared_data_dir() / "Halvex Inc." / (program + ".ini");
}

CAppSettings::CAppSettings(std::filesystem::path path) : path_(std::move(path)) {
    Read(path_, sections_);
}

bool CAppSettings::Read(const std::filesystem::path& path, Sections& sections) {
    sections.clear();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return !error;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    Entries* section = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto text = Trim(line);
        if (text.empty() || text.front() == ';' || text.front() == '#') continue;
        if (text.front() == '[') {
            const auto close = text.find(']');
            const auto name = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            section = &SectionOf(sections, name);
            continue;
        }
        const auto equals = text.find('=');
        if (section == nullptr || equals == std::string::npos) continue;
        auto key = Trim(text.substr(0, equals));
        auto value = Trim(text.substr(equals + 1));
        const auto found = std::find_if(section->begin(), section->end(),
                                        [&](const auto& entry) { return SameName(entry.first, key); });
        if (found != section->end())
            found->second = std::move(value);  // the last one wins, as an INI reader takes it
        else
            section->emplace_back(std::move(key), std::move(value));
    }
    return !in.bad();
}

bool CAppSettings::Change(std::function<void(Sections&)> change) {
    pending_.push_back(std::move(change));
    // What another program saved since this one read the file is kept; a file that cannot be read now
    // is not taken for an empty one.
    Sections now;
    if (!Read(path_, now)) now = sections_;
    for (const auto& made : pending_) made(now);
    sections_ = std::move(now);
    if (!Save()) return false;
    pending_.clear();
    return true;
}

int CAppSettings::GetInt(const std::string& key, int fallback, const std::string& section) const {
    const auto text = GetString(key, {}, section);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    return (error == std::errc() && end == last && first != last) ? value : fallback;
}

std::string CAppSettings::GetString(const std::string& key, const std::string& fallback,
                                    const std::string& section) const {
    for (const auto& [name, entries] : sections_) {
        if (!SameName(name, section)) continue;
        for (const auto& [entryKey, value] : entries)
            if (SameName(entryKey, key)) return value;
    }
    return fallback;
}

bool CAppSettings::WriteInt(const std::string& key, int value, const std::string& section) {
    return WriteString(key, std::to_string(value), section);
}

bool CAppSettings::WriteString(const std::string& key, const std::string& value, const std::string& section) {
    // A value with blanks at its ends would come back trimmed: it is refused like one that breaks lines.
    if (!StorableName(key) || !StorableName(section) || !StorableValue(value) || Trim(value) != value)
        return false;
    return Change([key, value, section](Sections& sections) {
        auto& entries = SectionOf(sections, section);
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const auto& e) { return SameName(e.first, key); });
        if (entry != entries.end())
            entry->second = value;
        else
            entries.emplace_back(key, value);
    });
}

std::vector<std::string> CAppSettings::RecentFiles() const {
    std::vector<std::string> files;
    for (int number = 1; number <= kRecentFiles; ++number) {
        auto file = GetString(RecentKey(number), {}, kRecentSection);
        if (!file.empty()) files.push_back(std::move(file));
    }
    return files;
}

namespace {

/// The recent files of `sections`, newest first, without empty entries.
std::vector<std::string> RecentOf(const Sections& sections) {
    std::vector<std::string> files;
    for (int number = 1; number <= CAppSettings::kRecentFiles; ++number)
        for (const auto& [name, entries] : sections) {
            if (!SameName(name, CAppSettings::kRecentSection)) continue;
            const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) {
                return SameName(e.first, RecentKey(number));
            });
            if (found != entries.end() && !found->second.empty()) files.push_back(found->second);
            break;
        }
    return files;
}

}  // namespace

bool CAppSettings::AddRecentFile(const std::string& path) {
    if (path.empty() || !StorableValue(path) || Trim(path) != path) return false;
    return Change([path](Sections& sections) {
        auto files = RecentOf(sections);
        files.erase(std::remove(files.begin(), files.end(), path), files.end());
        files.insert(files.begin(), path);
        if (files.size() > std::size_t(kRecentFiles)) files.resize(kRecentFiles);
        SetRecentEntries(sections, files);
    });
}

bool CAppSettings::RemoveRecentFile(const std::string& path) {
    const std::vector<std::string> known = RecentFiles();
    if (std::find(known.begin(), known.end(), path) == known.end() && pending_.empty()) return true;
    return Change([path](Sections& sections) {
        auto files = RecentOf(sections);
        const auto kept = std::remove(files.begin(), files.end(), path);
        if (kept == files.end()) return;
        files.erase(kept, files.end());
        SetRecentEntries(sections, files);
    });
}

bool CAppSettings::Clear() {
    return Change([](Sections& sections) { sections.clear(); });
}

bool CAppSettings::Save() const {
    // Plain "key=value" lines, the value's bytes as they are: a GPS format record keeps its quotes,
    // commas and degree bytes, and any INI reader (python's configparser included) reads it back whole.
    std::string text;
    for (const auto& [name, entries] : sections_) {
        if (!text.empty()) text += '\n';
        text += '[' + name + "]\n";
        for (const auto& [key, value] : entries) text += key + '=' + value + '\n';
    }
    std::error_code error;
    std::filesystem::create_directories(path_.parent_path(), error);
    const bool existed = std::filesystem::exists(path_, error);
    if (!WriteFileAtomically(path_, text, &error)) return false;
    // The file may hold the containers' pass phrase: a new one is the user's alone. A file that existed
    // keeps the mode the user gave it.
    if (!existed) (void)::chmod(path_.c_str(), S_IRUSR | S_IWUSR);
    return true;
}

}  // namespace Orlo::ProjectManager
