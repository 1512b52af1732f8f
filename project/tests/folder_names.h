#pragma once
// Small helpers of the tests that look at folders on disk and hand paths to the shell.

#include <filesystem>
#include <set>
#include <string>

namespace ProjectTest {

/// The names of the entries directly in the folder.
inline std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

/// The path in single quotes, for a shell command line.
inline std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

}  // namespace ProjectTest
