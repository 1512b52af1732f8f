/*
 * Keeps named strings for a company in one section of an INI file. Every call works out the path,
 * gives up on an unusable company name and loads the file afresh, so nothing is held between
 * calls. Writing and deleting change the text in memory and save it only when something changed.
 */
#include "apps/viewer_common/widgets/registry_profile.h"

#include <algorithm>

#include "apps/viewer_common/core/profile_text_p.h"
#include "apps/viewer_common/paint/ini_access.h"

namespace Orlo {

namespace {

constexpr const char* kSection = "Values";

}  // namespace

std::optional<std::filesystem::path> RegistryProfilePath(const std::string& company) {
    // The company text names one folder: no separators, no "..".
    if (company.empty() || company.find_first_of("/\\") != std::string::npos || company == "." ||
        company == "..")
        return std::nullopt;
    // The parent is taken so that the company's folder lies beside the program's own.
    const std::filesystem::path base = INIAccess::ConfigFolder().parent_path();
    return base / company / "registry.ini";
}

std::string ReadRegistryString(const std::string& company, const std::string& valueName,
                               std::size_t maxLength) {
    const auto file = RegistryProfilePath(company);
    if (!file) return {};
    CProfileText text;
    text.Refresh(*file);
    const auto value = text.Value(kSection, valueName);
    // A value that is too long is not cut; it reads as empty, like a missing one.
    if (!value || value->size() > maxLength) return {};
    return *value;
}

bool WriteRegistryString(const std::string& company, const std::string& valueName, const std::string& data,
                         std::size_t byteCount) {
    const auto file = RegistryProfilePath(company);
    if (!file || valueName.empty()) return false;
    // `byteCount` may include the closing zero: "abc" and its zero, count 4, are stored as "abc".
    std::string value = data.substr(0, std::min(byteCount, data.size()));
    while (!value.empty() && value.back() == '\0') value.pop_back();
    // A value is one line of the file.
    if (value.find_first_of("\r\n") != std::string::npos || value.find('\0') != std::string::npos)
        return false;
    std::error_code error;
    std::filesystem::create_directories(file->parent_path(), error);
    CProfileText text;
    text.Refresh(*file);
    if (!text.Set(kSection, valueName, value)) return true;
    return text.Save(error);
}

bool DeleteRegistryValue(const std::string& company, const std::string& valueName) {
    const auto file = RegistryProfilePath(company);
    if (!file) return false;
    CProfileText text;
    text.Refresh(*file);
    // A value that was not there counts as deleted.
    if (!text.Remove(kSection, valueName)) return true;
    std::error_code error;
    return text.Save(error);
}

}  // namespace Orlo
