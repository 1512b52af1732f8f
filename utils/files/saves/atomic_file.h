#pragma once
// Saving a file without ever leaving a damaged one behind: the bytes go to a temporary file in the
// target's folder, which is flushed to disk and then renamed over the target. A failure at any step
// removes the temporary file; the old file stays as it was.
//
// Every save follows one rule: a link is kept and the file it finally points to is replaced; the new
// file gets the old one's permission bits, and its owner and group where the process may set them; a
// target without its owner's write bit, or in a folder without its owner's write bit, is refused
// (EACCES) and left as it is. The mode bits decide, not access(), which a privileged process passes.

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace Orlo {

/// One atomic replacement of a file. `Open`, any number of `Write`s, then `Commit`; a destroyed or
/// aborted object that was not committed removes its temporary file. Writers that need a descriptor of
/// their own (archives) write through `Descriptor` between `Open` and `Commit`: the temporary is created
/// exclusively and never opened again by name, so nothing planted at its name is ever written.
class CAtomicFile {
public:
    /// replace false: `Commit` fails (EEXIST) when the target exists by then, and never replaces it.
    explicit CAtomicFile(std::filesystem::path target, bool replace = true);
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    /// Checks the target (see above), removes stale temporaries of it that no live process holds, and
    /// creates a new temporary file beside it (a symbolic link is followed to its final target).
    bool Open();
    /// Appends bytes; false (and the error kept) on any failure, including a full disk.
    bool Write(const void* data, std::size_t size);
    /// Gives the temporary file the old file's mode and owner and flushes it to disk: the first half of
    /// `Commit`, for a caller that puts the file in place itself (a group of files).
    bool Flush();
    /// Flushes, gives the temporary file the old file's mode and owner, and renames it over the target.
    bool Commit();
    /// Removes the temporary file; the target is untouched.
    void Abort();

    /// The error of the first failed step.
    const std::error_code& Error() const { return error_; }
    /// Bytes written so far.
    std::size_t Written() const { return written_; }
    /// The file that is replaced: after `Open`, the final target of a link.
    const std::filesystem::path& Target() const { return target_; }
    /// The temporary file while one is open, else empty.
    const std::filesystem::path& TempPath() const { return temp_; }
    /// The open temporary's descriptor (-1 when none); it stays this object's, and is closed by it.
    int Descriptor() const { return fd_; }

private:
    // The group commit renames the temporary itself once the group's record is in place.
    friend class CFileGroupCommit;

    bool Fail(int err);
    /// The checks and the mode of `Flush`, without the flush to disk.
    bool Ready();
    /// Gives up the temporary's name without removing it (it was renamed, or a commit record names it)
    /// and closes the descriptor.
    void Release();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    bool replace_;
    int fd_ = -1;
    std::size_t written_ = 0;
    std::size_t flushed_ = 0;  // bytes whose write-back to disk has been started
    std::error_code error_;
};

/// The file a save of `path` replaces: the final target of a chain of links, else the path itself.
std::filesystem::path SaveTargetOf(const std::filesystem::path& path);

/// Whether a save may replace (or create) `target` by the rule above: 0, or the errno that refuses it
/// (EACCES for a read-only file or folder, EISDIR for a folder, EINVAL for another kind of file).
int CheckSaveTarget(const std::filesystem::path& target);

/// Finishes or rolls back a group commit that a dead process left naming `target` (group_commit.h),
/// then removes the temporary files of earlier saves of `target` (".NAME.tmp-XXXXXX" beside it) that no
/// live process holds; returns how many went. Nothing goes while a live group commit names the file.
std::size_t RemoveStaleTemporaries(const std::filesystem::path& target);
/// The same for several files at once: each folder among them is listed once (the files of a line pair
/// share one listing).
std::size_t RemoveStaleTemporaries(const std::vector<std::filesystem::path>& targets);

/// Puts a completely written file in place of the target in one rename, by the rule above: the
/// written file is given the old file's mode and owner and flushed to disk first, and the rename is
/// made durable after. For writers that must write by path (databases); on failure the target is
/// untouched and the written file stays where it was.
bool ReplaceFileWith(const std::filesystem::path& written, const std::filesystem::path& target,
                     std::error_code* error = nullptr);

/// Flushes the folder holding `path`, so that a rename or creation in it survives a crash.
void SyncFolderOf(const std::filesystem::path& path);

/// Replaces (or, with replace false, creates) the file with the given bytes atomically.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::error_code* error = nullptr, bool replace = true);

}  // namespace Orlo
