#pragma once
// Orlo::Zip: the suite's one way to read and write ZIP archives, a thin stateful wrapper over the archive
// layer, plus packing a folder tree into an archive and unpacking an archive into the current folder.

#include <cstdint>
#include <string>
#include <vector>

#include "utils/core/interfaces/i_messenger.h"
#include "utils/files/zip/zip_archive.h"

namespace Orlo {

using EZResult = ZRESULT;

/// A handle and the result of the last operation. The handle is not owned: copies share one archive, and
/// whoever opened it calls Close (which clears the handle, so a second Close is refused, not a crash).
class Zip {
public:
    /// Safety limits of UnzipAll: archives beyond them are refused before anything is written. The
    /// unpacked total may reach neither kMaxUnpackedBytes nor kMaxUnpackRatio times the archive's size
    /// plus kUnpackAllowance, and must leave a twentieth of the target's disk free.
    static constexpr std::uint64_t kMaxItems = 1'000'000;
    static constexpr std::uint64_t kMaxUnpackedBytes = 1ULL << 40;
    static constexpr std::uint64_t kMaxUnpackRatio = 100;
    static constexpr std::uint64_t kUnpackAllowance = 1ULL << 30;

    Zip() = default;

    void Create(const char* file, const char* password);
    void Create(void* buffer, std::uint32_t length, const char* password);
    void CreateHandle(int fd, const char* password);
    /// Adds a file; a leading "./" or ".\" is dropped from both names.
    EZResult Add(const char* name, const char* source_file);
    EZResult Add(const char* name, const void* buffer, std::uint32_t length);
    EZResult AddHandle(const char* name, int fd, std::uint32_t length);
    EZResult AddFolder(const char* name);
    EZResult GetMemory(void** buffer, unsigned long* length);
    EZResult Close();

    void Open(const char* file, const char* password);
    void Open(const void* buffer, std::uint32_t length, const char* password);
    void OpenHandle(int fd, const char* password);
    EZResult GetItemInfo(int index, ZIPENTRY* entry);
    EZResult FindItemInfo(const char* name, bool ignore_case, int* index, ZIPENTRY* entry);
    /// Whether the archive holds the name, ignoring case.
    bool ItemExists(const char* name);
    EZResult UnzipItem(int index, const char* target_file);
    EZResult UnzipItem(int index, void* buffer, std::uint32_t length);
    EZResult UnzipItemHandle(int index, int fd);
    EZResult SetUnzipBaseDir(const char* folder);

    std::string ErrorMessage() const;
    EZResult Status() const { return status_; }
    HZIP Handle() const { return handle_; }

    /// Unpacks every item into `folder` (null or empty: the current folder), each at its stored name below
    /// it; the current folder is never changed. Unsafe names (absolute, drive letters, "..", a NUL byte),
    /// links, two items of one name and archives beyond the limits are refused (CError) before anything
    /// is written; an unpacking that fails later removes the files and folders it made. An item named as
    /// a work folder's lock file (`CWorkFolder::kLockFile`) at the top is passed over: the lock of the
    /// folder unpacked into stays its owner's. Returns the result of closing; 0x10000 when the archive
    /// cannot be opened.
    EZResult UnzipAll(const char* archive, const char* password, const MessengerPtr& messenger,
                      const char* folder = nullptr);
    /// Packs the folder tree `folder` into `archive` through a new temporary file beside it (the shared
    /// atomic save: links, mode and owner kept, a read-only archive refused with -1600 "Access Denied"),
    /// which replaces the archive only when it was created and closed without error. A relative `folder` is
    /// taken below `base` when one is given (else the current folder, which is never changed); the names
    /// stored are those of a walk of `folder` itself, less a work folder's lock file at its top and less
    /// every link (never followed, never stored). The
    /// temporary is written through the descriptor that created it, never opened again by name. Returns
    /// 0x200 when cancelled or a file could not be read, else the result of closing. Whatever the outcome
    /// short of success, the old archive is untouched and the temporary is gone; failures of the file system
    /// are CError. Files named in `passOver` at the top of `folder` are not packed either (a database's
    /// log and its index, once the caller has folded the log into the database).
    EZResult ZipAll(const char* archive, const char* folder, const MessengerPtr& messenger,
                    const char* base = nullptr, const std::vector<std::string>& passOver = {});

private:
    HZIP handle_ = nullptr;
    EZResult status_ = ZR_OK;
};

}  // namespace Orlo
