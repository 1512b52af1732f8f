#pragma once
// Moves of line and collection files that never replace anything and can be taken back, and the checks
// that keep paths built from stored or typed names inside their folder.

#include <fcntl.h>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/stored_path.h"

namespace Orlo::DB::FileMoves {

/// `stored` below `base` (links resolved, strictly inside), or CError -1600 naming the refused text.
inline std::filesystem::path RequireInside(const std::filesystem::path& base, std::string_view stored,
                                           const char* source) {
    auto joined = CheckedJoin(base, stored);
    if (!joined) throw CError(-1600, "Refusing a path outside its folder: " + std::string(stored), 3, source);
    return *joined;
}

/// A typed name for a line or collection: one plain component ("", ".", "..", "a/b" and "..\x" are
/// refused), then sanitised for the file system. Raises CError -1600 when refused.
inline std::string CheckedNewName(const std::string& typed, const char* source) {
    std::string name = typed;
    const bool oneComponent = !name.empty() && name.find_first_of("/\\") == std::string::npos;
    if (!oneComponent || !cfile::SanitizeName(name, false) || name.empty() || name == "." || name == "..")
        throw CError(-1600, "Not a valid name: \"" + typed + "\"", 3, source);
    return name;
}

/// Renames `from` to `to` unless something exists at `to`; never replaces a file or folder.
inline std::error_code RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    const int err = errno;
    if (err != EINVAL && err != ENOSYS) return {err, std::generic_category()};
    // A file system without the flag: test first, then rename.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(to, ec)))
        return std::make_error_code(std::errc::file_exists);
    std::filesystem::rename(from, to, ec);
    return ec;
}

/// The moves of one operation, so that a failure half-way puts every file back where it was.
class MoveJournal {
public:
    MoveJournal() = default;
    MoveJournal(const MoveJournal&) = delete;
    MoveJournal& operator=(const MoveJournal&) = delete;
    /// Moves made and not kept are taken back.
    ~MoveJournal() { Undo(); }

    /// Moves without replacing; the error, or none when the move was made (and recorded).
    std::error_code Move(const std::filesystem::path& from, const std::filesystem::path& to) {
        std::error_code ec = RenameNoReplace(from, to);
        if (!ec) moves_.emplace_back(from, to);
        return ec;
    }
    /// Takes back the moves in reverse order, as far as they can be.
    void Undo() noexcept {
        for (auto it = moves_.rbegin(); it != moves_.rend(); ++it) RenameNoReplace(it->second, it->first);
        moves_.clear();
    }
    /// Keeps the moves made.
    void Keep() noexcept { moves_.clear(); }

private:
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moves_;
};

}  // namespace Orlo::DB::FileMoves
