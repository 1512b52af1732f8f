#pragma once
// What a folder holds, to tell whether a run removed, made or rewrote anything in it: every entry below
// it (folders, links and files, hidden ones too) with its kind, and for files their size, modification
// time and bytes.

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "testing/scratch_dir.h"

namespace Orlo::Kordel::Testing {

inline std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        if (::lstat(item.path().c_str(), &st) != 0) continue;
        std::string& entry = entries[fs::relative(item.path(), root).string()];
        if (S_ISLNK(st.st_mode)) {
            entry = "link to " + fs::read_symlink(item.path()).string();
        } else if (S_ISDIR(st.st_mode)) {
            entry = "folder";
        } else {
            entry = "file of " + std::to_string(st.st_size) + " bytes, changed at " +
                    std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ": " +
                    Orlo::Testing::ReadFileBytes(item.path());
        }
    }
    return entries;
}

}  // namespace Orlo::Kordel::Testing
