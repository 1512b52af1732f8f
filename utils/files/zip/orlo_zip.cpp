// Orlo::Zip over the archive layer, with the whole-folder operations that the project container uses to
// open and save a project.

#include "utils/files/zip/orlo_zip.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "utils/core/orlo_error.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/work_folder.h"

namespace Orlo {

namespace {

const char kSource[] = "orlo_zip";

// Drops a leading "./" or ".\" (the walk of the folder "." gives names such as "./Linesets/line.dt1").
const char* DropDotSlash(const char* name) {
    if (name && name[0] == '.' && (name[1] == '/' || name[1] == '\\')) return name + 2;
    return name;
}

// Closes the archive when an operation leaves by an exception, so no handle is leaked.
class CloseOnThrow {
public:
    explicit CloseOnThrow(Zip& zip) : zip_(zip) {}
    CloseOnThrow(const CloseOnThrow&) = delete;
    CloseOnThrow& operator=(const CloseOnThrow&) = delete;
    ~CloseOnThrow() {
        if (armed_ && zip_.Handle()) zip_.Close();
    }
    void Disarm() { armed_ = false; }

private:
    Zip& zip_;
    bool armed_ = true;
};

// The temporary archive of a pack is closed however the pack ends (cancelled, failed, or left by an
// exception); the atomic file that made it removes it unless it was put in place of the archive.
class ClosingArchive {
public:
    explicit ClosingArchive(Zip& zip) : zip_(zip) {}
    ClosingArchive(const ClosingArchive&) = delete;
    ClosingArchive& operator=(const ClosingArchive&) = delete;
    ~ClosingArchive() {
        if (zip_.Handle()) zip_.Close();
    }

private:
    Zip& zip_;
};

int PackCode(EZResult r) {
    return static_cast<int>(-1000 - static_cast<long long>(r));
}

}  // namespace

void Zip::Create(const char* file, const char* password) {
    handle_ = CreateZip(file, password);
}
void Zip::Create(void* buffer, std::uint32_t length, const char* password) {
    handle_ = CreateZip(buffer, length, password);
}
void Zip::CreateHandle(int fd, const char* password) {
    handle_ = CreateZipHandle(fd, password);
}

EZResult Zip::Add(const char* name, const char* source_file) {
    return status_ = ZipAdd(handle_, DropDotSlash(name), DropDotSlash(source_file));
}
EZResult Zip::Add(const char* name, const void* buffer, std::uint32_t length) {
    return status_ = ZipAdd(handle_, name, buffer, length);
}
EZResult Zip::AddHandle(const char* name, int fd, std::uint32_t length) {
    return status_ = ZipAddHandle(handle_, name, fd, length);
}
EZResult Zip::AddFolder(const char* name) {
    return status_ = ZipAddFolder(handle_, name);
}
EZResult Zip::GetMemory(void** buffer, unsigned long* length) {
    return status_ = ZipGetMemory(handle_, buffer, length);
}

EZResult Zip::Close() {
    if (!handle_) return status_ = ZR_ARGS;
    status_ = IsZipHandleU(handle_) ? CloseZipU(handle_) : CloseZipZ(handle_);
    handle_ = nullptr;  // the layer freed it either way
    return status_;
}

void Zip::Open(const char* file, const char* password) {
    handle_ = OpenZip(file, password);
}
void Zip::Open(const void* buffer, std::uint32_t length, const char* password) {
    handle_ = OpenZip(buffer, length, password);
}
void Zip::OpenHandle(int fd, const char* password) {
    handle_ = OpenZipHandle(fd, password);
}

EZResult Zip::GetItemInfo(int index, ZIPENTRY* entry) {
    return status_ = GetZipItem(handle_, index, entry);
}
EZResult Zip::FindItemInfo(const char* name, bool ignore_case, int* index, ZIPENTRY* entry) {
    return status_ = FindZipItem(handle_, name, ignore_case, index, entry);
}
bool Zip::ItemExists(const char* name) {
    int index = -1;
    status_ = FindZipItem(handle_, name, true, &index, nullptr);
    return index != -1;
}
EZResult Zip::UnzipItem(int index, const char* target_file) {
    return status_ = Orlo::UnzipItem(handle_, index, target_file);
}
EZResult Zip::UnzipItem(int index, void* buffer, std::uint32_t length) {
    return status_ = Orlo::UnzipItem(handle_, index, buffer, length);
}
EZResult Zip::UnzipItemHandle(int index, int fd) {
    return status_ = Orlo::UnzipItemHandle(handle_, index, fd);
}
EZResult Zip::SetUnzipBaseDir(const char* folder) {
    return status_ = Orlo::SetUnzipBaseDir(handle_, folder);
}

std::string Zip::ErrorMessage() const {
    char buffer[511];
    FormatZipMessageZ(status_, buffer, sizeof buffer);
    return buffer;
}

EZResult Zip::UnzipAll(const char* archive, const char* password, const MessengerPtr& messenger,
                       const char* folder) {
    namespace fs = std::filesystem;
    const bool into_folder = folder && *folder;
    const fs::path base = into_folder ? fs::path(folder) : fs::path(".");
    Open(archive, password);
    CloseOnThrow guard(*this);
    // Relative item names are unpacked below the target folder without making it current.
    if (handle_ && into_folder) SetUnzipBaseDir(folder);
    ZIPENTRY entry;
    GetItemInfo(-1, &entry);
    const std::int64_t count = entry.item_index;

    auto refuse = [&](const std::string& why) {
        status_ = ZR_CORRUPT;
        throw CError(static_cast<int>(status_), ErrorMessage() + ": " + why, 2, kSource);
    };
    if (static_cast<std::uint64_t>(count) > kMaxItems)
        refuse("more than " + std::to_string(kMaxItems) + " items");

    // An archive may unpack to a hundred times its size (and a gigabyte more), which real data never
    // passes; beyond that it is taken for a bomb.
    std::error_code ec;
    const std::uint64_t packed = fs::file_size(archive ? fs::path(archive) : fs::path(), ec);
    const std::uint64_t limit =
        std::min<std::uint64_t>(kMaxUnpackedBytes, (ec ? 0 : packed) * kMaxUnpackRatio + kUnpackAllowance);

    // Every item is checked before the first one is written, so a refused archive leaves nothing behind.
    std::vector<std::string> targets(static_cast<std::size_t>(count));
    std::set<std::string> seen;
    std::uint64_t total = 0;
    std::vector<std::string> parts;
    for (std::int64_t i = 0; i < count; ++i) {
        if (GetItemInfo(static_cast<int>(i), &entry) != ZR_OK) {
            throw CError(static_cast<int>(status_), ErrorMessage(), 2, kSource);
        }
        // Shown without what follows a NUL, which a message cannot carry.
        const std::string shown = entry.item_name.substr(0, entry.item_name.find('\0'));
        if (entry.item_name.find('\0') != std::string::npos)
            refuse("refused item \"" + shown + "\" with a NUL byte in its name");
        if (entry.attributes & ZA_LINK) refuse("refused link item \"" + shown + "\"");
        if (!ZipSafeParts(entry.item_name, parts) || (parts.empty() && !(entry.attributes & ZA_FOLDER))) {
            refuse("refused item \"" + shown + "\" outside the target folder");
        }
        total += static_cast<std::uint64_t>(std::max<std::int64_t>(entry.uncompressed_size, 0));
        if (total > limit) refuse("unpacked size above " + std::to_string(limit) + " bytes");
        std::string& target = targets[static_cast<std::size_t>(i)];
        for (const auto& part : parts) target += (target.empty() ? "" : "/") + part;
        // A work folder's lock belongs to the process that holds the folder: an item of that name would
        // replace it, so it is passed over.
        if (target == CWorkFolder::kLockFile) {
            target.clear();
            continue;
        }
        // Two items of one name: which one wins would depend on the order, so neither does.
        if (!target.empty() && !seen.insert(target).second) refuse("two items named \"" + shown + "\"");
    }
    struct statvfs fs_info {};
    if (count > 0 && ::statvfs(base.c_str(), &fs_info) == 0) {
        // What stays free afterwards must be at least a twentieth of the disk.
        const std::uint64_t free_bytes = static_cast<std::uint64_t>(fs_info.f_bavail) * fs_info.f_frsize;
        const std::uint64_t reserve = static_cast<std::uint64_t>(fs_info.f_blocks) * fs_info.f_frsize / 20;
        if (total > free_bytes || free_bytes - total < reserve)
            refuse("unpacked size of " + std::to_string(total) + " bytes exceeds the free space");
    }

    // What the unpacking makes goes again when it fails: the first part of each item's path that did
    // not exist before (a new folder with all below it, or the new file).
    std::vector<fs::path> made;
    struct Undo {
        std::vector<fs::path>& made;
        bool armed = true;
        ~Undo() {
            if (!armed) return;
            for (auto it = made.rbegin(); it != made.rend(); ++it) {
                std::error_code ignored;
                fs::remove_all(*it, ignored);  // never follows links
            }
        }
    } undo{made};

    for (std::int64_t i = 0; i < count; ++i) {
        if (messenger)
            messenger->SetProgress(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(count));
        if (GetItemInfo(static_cast<int>(i), &entry) != ZR_OK) {
            throw CError(static_cast<int>(status_), ErrorMessage(), 2, kSource);
        }
        const std::string& target = targets[static_cast<std::size_t>(i)];
        if (target.empty()) continue;  // the folder "./" itself
        fs::path step = base;
        for (const auto& part : fs::path(target)) {
            step /= part;
            if (!fs::exists(fs::symlink_status(step, ec))) {
                made.push_back(step);
                break;
            }
        }
        UnzipItem(static_cast<int>(i), target.c_str());
        // An empty item that the inflater calls faulty is skipped.
        const bool accepted = status_ == ZR_OK || (status_ == ZR_FLATE && entry.uncompressed_size == 0);
        if (!accepted) throw CError(static_cast<int>(status_), ErrorMessage(), 2, kSource);
    }
    undo.armed = false;
    guard.Disarm();
    return Close();
}

EZResult Zip::ZipAll(const char* archive, const char* folder, const MessengerPtr& messenger, const char* base,
                     const std::vector<std::string>& passOver) {
    namespace fs = std::filesystem;
    // The tree is read where it lies; the names stored are those of a walk of `folder` itself.
    const fs::path root = base && *base ? fs::path(base) / folder : fs::path(folder);

    // A new temporary beside the archive (never a fixed name that a link or another file may hold);
    // stale ones of earlier packs that died go first. A read-only archive or folder stops the pack here,
    // before anything is written.
    CAtomicFile save{fs::path(archive)};
    if (!save.Open()) {
        if (save.Error() == std::errc::permission_denied || save.Error() == std::errc::is_a_directory)
            throw CError(-1600, "Access Denied: " + std::string(archive), 3, kSource);
        status_ = ZR_NOFILE;
        throw CError(PackCode(status_), ErrorMessage(), 5, kSource);
    }
    // The archive is written through the descriptor that created the temporary; its name is never
    // opened again, so nothing planted there is followed.
    CreateHandle(save.Descriptor(), nullptr);
    if (!handle_) {
        status_ = ZR_NOFILE;
        throw CError(PackCode(status_), ErrorMessage(), 5, kSource);
    }
    ClosingArchive pending(*this);
    // The temporary archive may lie inside the folder being packed; it is never packed into itself.
    struct stat own {};
    ::fstat(save.Descriptor(), &own);
    auto is_own = [&](const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 && st.st_dev == own.st_dev && st.st_ino == own.st_ino;
    };
    // Nor is the lock of a work folder (it is its owner's, and an archive never carries it), nor a file
    // the caller passes over.
    const std::size_t root_length = root.native().size();
    auto is_lock = [&](const fs::path& p) {
        const std::string& source = p.native();
        const std::size_t name = source.find_first_not_of('/', root_length);
        if (name == std::string::npos) return false;
        if (source.compare(name, std::string::npos, CWorkFolder::kLockFile) == 0) return true;
        for (const std::string& passed : passOver)
            if (source.compare(name, std::string::npos, passed) == 0) return true;
        return false;
    };

    bool stopped = false;
    try {
        std::uint64_t files = 0;
        // Links are passed over: neither their targets (which may lie anywhere) nor the links themselves,
        // which an unpack refuses, go into the archive.
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (!e.is_symlink() && e.is_regular_file() && !is_own(e.path()) && !is_lock(e.path())) ++files;
        }

        std::uint64_t done = 0;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.is_symlink()) continue;
            const std::string& source = e.path().native();
            // The walk appends to `root`, so what follows it is the entry's name below `folder`.
            const std::string path = folder + source.substr(root_length);
            // Stored names are never absolute, whatever folder was given.
            const std::size_t lead = path.find_first_not_of('/');
            const std::string name = lead == std::string::npos ? path : path.substr(lead);
            if (e.is_regular_file()) {
                if (is_own(e.path()) || is_lock(e.path())) continue;
                if (messenger) {
                    if (messenger->UserCancelled()) {
                        stopped = true;
                        break;
                    }
                    messenger->SetProgress(done, files);
                }
                Add(name.c_str(), source.c_str());
                if (status_ == ZR_NOFILE) {
                    stopped = true;
                    break;
                }
                if (status_ != ZR_OK) throw CError(PackCode(status_), ErrorMessage(), 5, kSource);
                ++done;
            } else if (e.is_directory()) {
                if (AddFolder(name.c_str()) != ZR_OK)
                    throw CError(PackCode(status_), ErrorMessage(), 5, kSource);
            }
        }
    } catch (const fs::filesystem_error& e) {
        // A folder that cannot be read: the pack fails like any other, with the old archive untouched.
        throw CError(-1600, e.what(), 5, kSource);
    }
    const EZResult closed = Close();
    // A cancelled pack, or a temporary archive that did not close cleanly, is incomplete: it goes, and
    // the old archive stays.
    if (stopped) return status_ = ZR_NOFILE;
    if (closed != ZR_OK) return closed;
    // rename() replaces the archive in one step: at every moment either the old or the new one is there.
    if (!save.Commit()) throw CError(-1600, "Access Denied: " + std::string(archive), 3, kSource);
    return closed;
}

}  // namespace Orlo
