#pragma once
// Saving a file without ever leaving a damaged one behind: the bytes go to a temporary file in the
// target's folder, which is flushed to disk and then renamed over the target. A failure at any step
// removes the temporary file; the old file stays as it was.

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace Orlo {

/// One atomic replacement of a file. `Open`, any number of `Write`s, then `Commit`; a destroyed or
/// aborted object that was not committed removes its temporary file.
class CAtomicFile {
public:
    /// replace false: `Commit` fails (EEXIST) when the target exists by then, and never replaces it.
    explicit CAtomicFile(std::filesystem::path target, bool replace = true);
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    /// Creates the temporary file beside the target (a symbolic link is followed to its target).
    bool Open();
    /// Appends bytes; false (and the error kept) on any failure, including a full disk.
    bool Write(const void* data, std::size_t size);
    /// Flushes, gives the temporary file the old file's permissions, and renames it over the target.
    bool Commit();
    /// Removes the temporary file; the target is untouched.
    void Abort();

    /// The error of the first failed step.
    const std::error_code& Error() const { return error_; }
    /// Bytes written so far.
    std::size_t Written() const { return written_; }
    const std::filesystem::path& Target() const { return target_; }
    /// The temporary file while one is open, else empty.
    const std::filesystem::path& TempPath() const { return temp_; }

private:
    bool Fail(int err);

    std::filesystem::path target_;
    std::filesystem::path temp_;
    bool replace_;
    int fd_ = -1;
    std::size_t written_ = 0;
    std::size_t flushed_ = 0;  // bytes whose write-back to disk has been started
    std::error_code error_;
};

/// Puts a completely written file in place of the target in one rename: the written file is flushed to
/// disk first, and the rename is made durable after. For writers that must write by path (archives,
/// databases); on failure the target is untouched and the written file stays where it was.
bool ReplaceFileWith(const std::filesystem::path& written, const std::filesystem::path& target,
                     std::error_code* error = nullptr);

/// Flushes the folder holding `path`, so that a rename or creation in it survives a crash.
void SyncFolderOf(const std::filesystem::path& path);

/// Replaces (or, with replace false, creates) the file with the given bytes atomically.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::error_code* error = nullptr, bool replace = true);

}  // namespace Orlo
