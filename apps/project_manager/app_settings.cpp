/*
 * Holds the settings file's path, but no call reads or writes that file: value reads hand back the
 * caller's fallback, and changes and saving report false.
 */
#include "apps/project_manager/app_settings.h"

namespace Orlo::ProjectManager {

// The result is relative, so opening it depends on the working directory; program "abc" gives a
// file named abc.ini.
std::filesystem::path CAppSettings::DefaultPath(const std::string& program) {
    return std::filesystem::path("Halvex Inc.") / (program + ".ini");
}

CAppSettings::CAppSettings(std::filesystem::path path) : path_(std::move(path)) {}

int CAppSettings::GetInt(const std::string&, int fallback, const std::string&) const {
    return fallback;
}

std::string CAppSettings::GetString(const std::string&, const std::string& fallback,
                                    const std::string&) const {
    return fallback;
}

bool CAppSettings::WriteInt(const std::string&, int, const std::string&) {
    return false;
}

bool CAppSettings::WriteString(const std::string&, const std::string&, const std::string&) {
    return false;
}

// The list is empty even after AddRecentFile, so callers must check its size before indexing.
std::vector<std::string> CAppSettings::RecentFiles() const {
    return {};
}

bool CAppSettings::AddRecentFile(const std::string&) {
    return false;
}

bool CAppSettings::RemoveRecentFile(const std::string&) {
    return false;
}

bool CAppSettings::Clear() {
    return false;
}

bool CAppSettings::Save() const {
    return false;
}

}  // namespace Orlo::ProjectManager
