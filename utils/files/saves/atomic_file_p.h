#pragma once
// The pieces of an atomic save that the group commit shares with CAtomicFile.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "utils/files/saves/save_seams.h"

namespace Orlo {

/// The folder holding `path`: its parent, or "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& path);

/// The name prefix of the temporary files of saves of `target`; a full name adds six random characters.
std::string TemporaryPrefix(const std::filesystem::path& target);

/// Creates a new temporary file of `target` beside it (O_EXCL, never through a link) and locks it, so
/// that other saves see it is alive: the open descriptor and its name, or -1 with errno set.
int CreateLockedTemporary(const std::filesystem::path& target, std::filesystem::path& name);

/// Gives the file open at `fd` the mode and, where the process may, the owner and group of `old`.
void TakeOwnerAndMode(int fd, const struct stat& old);

/// Gives the file open at `fd` what a save gives its new file: the mode and owner of the file it replaces
/// (`old`, TakeOwnerAndMode), or with none the usual mode under the umask. Bits already right are left
/// alone, so the inode is not touched again.
void TakeSaveMode(int fd, const struct stat* old);

/// CheckSaveTarget for a target whose stat(2) is known: `st`, or null when it does not exist.
int CheckSaveTarget(const std::filesystem::path& target, const struct stat* st);

/// The save-fault seam of this thread (save_seams.h): true, with `err` set, when this rename must fail.
bool SaveMustFail(int& err);

/// Calls the group-rename hook of this thread (save_seams.h), if one is installed, with `member`.
void CallGroupRenameHook(std::size_t member);

/// Calls the save-step hook of this thread (save_seams.h), if one is installed.
void CallSaveStepHook(ESaveStep step);

// The system calls of the saves, each after the step hook: every rename, link, unlink and flush of the
// saves goes through these.
inline int StepRename(const char* from, const char* to) {
    CallSaveStepHook(ESaveStep::kRename);
    return ::rename(from, to);
}
inline int StepLink(const char* from, const char* to) {
    CallSaveStepHook(ESaveStep::kLink);
    return ::link(from, to);
}
inline int StepUnlink(const char* path) {
    CallSaveStepHook(ESaveStep::kUnlink);
    return ::unlink(path);
}
inline int StepUnlinkAt(int dir, const char* name, int flags) {
    CallSaveStepHook(ESaveStep::kUnlink);
    return ::unlinkat(dir, name, flags);
}
inline int StepFsync(int fd) {
    CallSaveStepHook(ESaveStep::kFsync);
    return ::fsync(fd);
}

}  // namespace Orlo
