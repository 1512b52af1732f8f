#include "gridfile/rename_log.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;

namespace Orlo {
namespace {

const char kSource[] = "rename_log";

/// File-system failures of the moves leave as CError with -1600 minus the system's error number.
template <typename Body>
decltype(auto) FileSystemEdge(Body&& body) {
    return AsCErrorWithErrno(-1600, 5, kSource, std::forward<Body>(body));
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool SameNameIgnoringCase(const fs::path& a, const fs::path& b) {
    return sq_stricmp(a.filename().string().c_str(), b.filename().string().c_str()) == 0;
}

bool SameStemIgnoringCase(const fs::path& a, const fs::path& b) {
    return sq_stricmp(a.stem().string().c_str(), b.stem().string().c_str()) == 0;
}

// Removes a folder that the moves have left empty; a folder that still holds anything stays.
void RemoveIfEmptyFolder(const fs::path& folder) {
    std::error_code ec;
    if (!folder.empty() && fs::is_directory(fs::symlink_status(folder, ec)) && fs::is_empty(folder, ec) &&
        !ec)
        fs::remove(folder);
}

// A rename that falls back to copy and delete when source and target lie on different volumes.
void MoveFile(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    fs::rename(source, target, ec);
    if (!ec) return;
    if (ec != std::errc::cross_device_link)
        throw CError(-1600 - ec.value(),
                     "rename \"" + source.string() + "\" to \"" + target.string() + "\": " + ec.message(), 5,
                     kSource);
    if (fs::is_directory(fs::symlink_status(source))) {
        fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::remove_all(source);
    } else {
        fs::copy(source, target, fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks);
        fs::remove(source);
    }
}

// Makes the target's folder exist. A file that stands where the folder must go is moved into the new
// folder, under the target's path without its extension.
void PrepareTargetFolder(const fs::path& target) {
    const fs::path folder = target.parent_path();
    if (folder.empty()) return;
    std::error_code ec;
    const auto status = fs::symlink_status(folder, ec);
    if (!fs::exists(status)) {
        fs::create_directories(folder);
    } else if (fs::is_regular_file(status)) {
        fs::path aside = folder;
        aside.replace_extension(".file");
        MoveFile(folder, aside);
        fs::create_directory(folder);
        fs::path inside = target;
        inside.replace_extension();
        MoveFile(aside, inside);
    }
}

// Renames the file standing at `target` to a new unique hidden name in its folder and returns that name;
// empty when nothing but a folder, or nothing at all, stands there. The name is reserved by creating it,
// and the rename then replaces the empty placeholder, so no other file can be hit.
fs::path SetAside(const fs::path& target) {
    std::error_code ec;
    const auto status = fs::symlink_status(target, ec);
    if (!fs::exists(status) || fs::is_directory(status)) return fs::path();
    const fs::path folder = target.parent_path();
    std::string name = (folder / ("." + target.filename().string() + ".replaced-XXXXXX")).string();
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        const int error = errno;
        throw CError(-1600 - error,
                     "keep \"" + target.string() + "\" aside: " + std::generic_category().message(error), 5,
                     kSource);
    }
    close(fd);
    const fs::path kept(name);
    fs::rename(target, kept, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(kept, ignored);
        throw CError(-1600 - ec.value(), "keep \"" + target.string() + "\" aside: " + ec.message(), 5,
                     kSource);
    }
    return kept;
}

// Puts a file set aside back under the target's name.
void PutBack(RenameFiles::SRename& entry) {
    if (entry.kept.empty()) return;
    MoveFile(entry.kept, entry.target);
    entry.kept.clear();
}

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return a.lexically_normal() == b.lexically_normal() || fs::equivalent(a, b, ec);
}

}  // namespace

RenameFiles::~RenameFiles() = default;

void RenameFiles::Add(fs::path source, fs::path target) {
    bool copy = false;
    if (!Exists(source) && !entries_.empty()) {
        for (const SRename& entry : entries_) {
            if (!SameNameIgnoringCase(entry.source, source) && !SameNameIgnoringCase(entry.target, source))
                continue;
            if (Exists(entry.source))
                source = entry.source;
            else if (Exists(entry.target))
                source = entry.target;
            copy = true;
            break;
        }
    }
    if (!entries_.empty() && source == entries_.front().source) source = entries_.back().target;
    entries_.push_back(SRename{std::move(source), std::move(target), false, copy, {}});
}

bool RenameFiles::Rename(std::string* log_text, int mode) {
    return FileSystemEdge([&]() -> bool {
        if (mode != 0 && mode != 1) return false;
        for (SRename& entry : entries_) {
            if (entry.done) continue;
            if (log_text)
                *log_text = "\"" + entry.source.string() + "\" to \"" + entry.target.string() + "\"";
            const bool source_exists = Exists(entry.source);
            if (source_exists && SameFile(entry.source, entry.target)) {
                entry.done = true;  // nothing to move; the restore leaves it alone as well
                continue;
            }
            if (mode == 0 && Exists(entry.target)) {
                // The target is taken. When the source is gone the move was made before and there is nothing
                // to do; otherwise this is a collision: stop before touching either file so that the caller
                // can restore what was moved and report it.
                if (!source_exists) continue;
                return false;
            }
            if (!source_exists) continue;
            PrepareTargetFolder(entry.target);
            if (entry.copy) {
                fs::copy_file(entry.source, entry.target);  // fails onto an existing file
            } else {
                if (mode == 1) entry.kept = SetAside(entry.target);
                try {
                    MoveFile(entry.source, entry.target);
                } catch (...) {
                    // The target gets its own file back at once; should that fail too, Restore tries again.
                    try {
                        PutBack(entry);
                    } catch (...) {
                    }
                    throw;
                }
            }
            entry.done = true;
            if (!entry.copy) RemoveIfEmptyFolder(entry.source.parent_path());
        }
        return true;
    });
}

void RenameFiles::Restore() {
    FileSystemEdge([&]() -> void {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (it->done) {
                if (!SameFile(it->source, it->target)) {
                    if (it->copy) {
                        fs::remove(it->target);  // the source was never moved
                    } else {
                        if (!it->source.parent_path().empty())
                            fs::create_directories(it->source.parent_path());
                        MoveFile(it->target, it->source);
                    }
                }
                it->done = false;
            }
            PutBack(*it);
        }
    });
}

bool RenameFiles::Accept() {
    bool all = true;
    for (SRename& entry : entries_) {
        if (entry.kept.empty()) continue;
        std::error_code ec;
        fs::remove(entry.kept, ec);
        if (ec) all = false;
        entry.kept.clear();
    }
    return all;
}

bool RenameFiles::RenameWithCompanions(std::string* log_text, int mode) {
    return FileSystemEdge([&]() -> bool {
        RenameFiles companions;
        for (const SRename& entry : entries_) {
            const fs::path folder = entry.source.parent_path();
            std::error_code ec;
            if (!fs::is_directory(folder.empty() ? fs::path(".") : folder, ec)) continue;
            std::vector<fs::path> files;
            for (const auto& item : fs::directory_iterator(folder.empty() ? fs::path(".") : folder)) {
                std::error_code sec;
                if (!item.is_regular_file(sec) || item.is_symlink(sec)) continue;
                const fs::path file = folder / item.path().filename();
                if (!keep_.empty() && SameFile(file, keep_)) continue;
                files.push_back(file);
            }
            std::sort(files.begin(), files.end());  // a stable order whatever the file system lists
            for (const fs::path& file : files) {
                const bool own_stem = SameStemIgnoringCase(file, entry.source);
                const bool first_stem =
                    !companions.entries_.empty() && file.stem() == companions.entries_.front().source.stem();
                if (!own_stem && !first_stem) continue;
                fs::path target = entry.target;
                target.replace_extension(file.extension());
                companions.Add(file, target);
            }
        }
        entries_ = std::move(companions.entries_);
        return Rename(log_text, mode);
    });
}

}  // namespace Orlo
