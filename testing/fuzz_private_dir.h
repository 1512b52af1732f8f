#pragma once
// A private folder (mode 0700, made with mkdtemp) for a fuzz target that must touch the disk, removed with
// everything in it when the process ends.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace Orlo::Testing {

inline std::filesystem::path& FuzzPrivateDirSlot() {
    static std::filesystem::path dir;
    return dir;
}

/// Made on the first call; the same folder afterwards. Empty when no folder can be made.
inline const std::filesystem::path& FuzzPrivateDir(const char* tag) {
    std::filesystem::path& dir = FuzzPrivateDirSlot();
    if (!dir.empty()) return dir;
    std::error_code ec;
    const std::string pattern =
        (std::filesystem::temp_directory_path(ec) / (std::string(tag) + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) return dir;
    dir = name.data();
    ::atexit([] {
        std::error_code ignored;
        std::filesystem::permissions(FuzzPrivateDirSlot(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(FuzzPrivateDirSlot(), ignored);
    });
    return dir;
}

/// Empties a folder below the private one (making it when missing) for the next input.
inline void FuzzFreshFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
}

}  // namespace Orlo::Testing
