// Orlo::Zip over the archive layer, with the whole-folder operations that the project container uses to
// open and save a project.

#include "utils/files/orlo_zip.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "utils/core/orlo_error.h"
#include "utils/files/atomic_file.h"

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

// The temporary archive of a pack: unless the pack put it in place of the archive, it is closed and
// removed however the pack ends (cancelled, failed, or left by an exception), so none is left behind.
class TemporaryArchive {
public:
    TemporaryArchive(Zip& zip, std::filesystem::path file) : zip_(zip), file_(std::move(file)) {}
    TemporaryArchive(const TemporaryArchive&) = delete;
    TemporaryArchive& operator=(const TemporaryArchive&) = delete;
    ~TemporaryArchive() {
        if (kept_) return;
        if (zip_.Handle()) zip_.Close();
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }
    void Keep() { kept_ = true; }

private:
    Zip& zip_;
    std::filesystem::path file_;
    bool kept_ = false;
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
    const bool into_folder = folder && *folder;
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

    // Every item is checked before the first one is written, so a refused archive leaves nothing behind.
    std::vector<std::string> targets(static_cast<std::size_t>(count));
    std::uint64_t total = 0;
    std::vector<std::string> parts;
    for (std::int64_t i = 0; i < count; ++i) {
        if (GetItemInfo(static_cast<int>(i), &entry) != ZR_OK) {
            throw CError(static_cast<int>(status_), ErrorMessage(), 2, kSource);
        }
        if (entry.attributes & ZA_LINK) refuse("refused link item \"" + entry.item_name + "\"");
        if (!ZipSafeParts(entry.item_name, parts) || (parts.empty() && !(entry.attributes & ZA_FOLDER))) {
            refuse("refused item \"" + entry.item_name + "\" outside the target folder");
        }
        total += static_cast<std::uint64_t>(std::max<std::int64_t>(entry.uncompressed_size, 0));
        if (total > kMaxUnpackedBytes)
            refuse("unpacked size above " + std::to_string(kMaxUnpackedBytes) + " bytes");
        std::string& target = targets[static_cast<std::size_t>(i)];
        for (const auto& part : parts) target += (target.empty() ? "" : "/") + part;
    }
    struct statvfs fs_info {};
    if (count > 0 && ::statvfs(into_folder ? folder : ".", &fs_info) == 0 &&
        total > static_cast<std::uint64_t>(fs_info.f_bavail) * fs_info.f_frsize) {
        refuse("unpacked size of " + std::to_string(total) + " bytes exceeds the free space");
    }

    for (std::int64_t i = 0; i < count; ++i) {
        if (messenger)
            messenger->SetProgress(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(count));
        if (GetItemInfo(static_cast<int>(i), &entry) != ZR_OK) {
            throw CError(static_cast<int>(status_), ErrorMessage(), 2, kSource);
        }
        const std::string& target = targets[static_cast<std::size_t>(i)];
        if (target.empty()) continue;  // the folder "./" itself
        UnzipItem(static_cast<int>(i), target.c_str());
        // An empty item that the inflater calls faulty is skipped.
        const bool accepted = status_ == ZR_OK || (status_ == ZR_FLATE && entry.uncompressed_size == 0);
        if (!accepted) throw CError(static_cast<int>(status_), ErrorMessage(), 2, kSource);
    }
    guard.Disarm();
    return Close();
}

EZResult Zip::ZipAll(const char* archive, const char* folder, const MessengerPtr& messenger,
                     const char* base) {
    namespace fs = std::filesystem;
    const fs::path target(archive);
    const fs::path temporary(std::string(archive) + ".tmp");
    // The tree is read where it lies; the names stored are those of a walk of `folder` itself.
    const fs::path root = base && *base ? fs::path(base) / folder : fs::path(folder);

    // A stale temporary from an earlier pack goes first; one that cannot go (a folder in the way) stops
    // the pack before anything is written, and is left as it is.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(temporary, ec))) {
        fs::remove(temporary, ec);
        if (ec) throw CError(-1600, "Cannot remove " + temporary.string() + ": " + ec.message(), 5, kSource);
    }

    Create(temporary.c_str(), nullptr);
    if (!handle_) {
        status_ = ZR_NOFILE;
        throw CError(PackCode(status_), ErrorMessage(), 5, kSource);
    }
    TemporaryArchive pending(*this, temporary);
    // The temporary archive may lie inside the folder being packed; it is never packed into itself.
    struct stat own {};
    ::stat(temporary.c_str(), &own);
    auto is_own = [&](const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 && st.st_dev == own.st_dev && st.st_ino == own.st_ino;
    };

    bool stopped = false;
    try {
        std::uint64_t files = 0;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.is_regular_file() && !is_own(e.path())) ++files;
        }

        std::uint64_t done = 0;
        const std::size_t root_length = root.native().size();
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const std::string& source = e.path().native();
            // The walk appends to `root`, so what follows it is the entry's name below `folder`.
            const std::string path = folder + source.substr(root_length);
            // Stored names are never absolute, whatever folder was given.
            const std::size_t lead = path.find_first_not_of('/');
            const std::string name = lead == std::string::npos ? path : path.substr(lead);
            if (e.is_regular_file()) {
                if (is_own(e.path())) continue;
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
    if (!ReplaceFileWith(temporary, target))
        throw CError(-1600, "Access Denied: " + std::string(archive), 3, kSource);
    pending.Keep();
    return closed;
}

}  // namespace Orlo
