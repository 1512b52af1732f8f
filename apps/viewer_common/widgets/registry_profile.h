#pragma once
// The string values the viewers kept under their maker's key, in a settings file of the user's own:
// "<configuration folder>/<company>/registry.ini", section [Values]. Failures are results only.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace Orlo {

/// The file of the company's values; nothing for a company text that is no plain folder name.
std::optional<std::filesystem::path> RegistryProfilePath(const std::string& company);
/// The value, or an empty text when it is missing or longer than `maxLength` bytes.
std::string ReadRegistryString(const std::string& company, const std::string& valueName,
                               std::size_t maxLength);
/// Stores the first `byteCount` bytes of `data` (a trailing NUL dropped); true when stored.
bool WriteRegistryString(const std::string& company, const std::string& valueName, const std::string& data,
                         std::size_t byteCount);
/// Removes the value; true when the file holds it no longer.
bool DeleteRegistryValue(const std::string& company, const std::string& valueName);

}  // namespace Orlo
