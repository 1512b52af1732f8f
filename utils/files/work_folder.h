#pragma once
// Work folders that a later start can tell apart. Each holds a lock file whose lock (flock) its owner
// keeps for as long as it works there, with the owner's process id written in it. The lock goes with the
// owner object, and with the process when that dies; so a folder whose lock nobody holds was left behind,
// and one whose lock is held belongs to a live process and is never touched.
//
// The owner holds the lock shared, and so do the programs it starts to work in its folder (the viewers):
// the folder stays taken while any of them lives, the owner gone or not. Whoever takes a folder over, or
// asks whether it was left behind, needs the lock exclusively, which nobody gets while one of them lives.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Orlo {

namespace Detail {
/// A folder and the descriptor of the lock file in it, for the life of the object; moving hands both on,
/// destroying closes the descriptor (and so lets go of its lock).
class CHeldFolderLock {
public:
    CHeldFolderLock() = default;
    CHeldFolderLock(std::filesystem::path path, int fd) noexcept : path_(std::move(path)), fd_(fd) {}
    ~CHeldFolderLock() { Release(); }
    CHeldFolderLock(CHeldFolderLock&& other) noexcept;
    CHeldFolderLock& operator=(CHeldFolderLock&& other) noexcept;
    CHeldFolderLock(const CHeldFolderLock&) = delete;
    CHeldFolderLock& operator=(const CHeldFolderLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    const std::filesystem::path& Path() const { return path_; }
    void Release() noexcept;

private:
    std::filesystem::path path_;
    int fd_ = -1;
};
}  // namespace Detail

/// One work folder and the lock on it for the life of the object; moving hands both on. Destroying the
/// object lets go of the lock and leaves the folder: only `Remove` removes it. The lock's descriptor is
/// closed on exec, so programs started meanwhile never hold it.
class CWorkFolder {
public:
    /// The lock file inside every work folder. Archives of a work folder never hold it.
    static constexpr const char* kLockFile = ".orlo-work-lock";

    /// No folder.
    CWorkFolder() = default;
    CWorkFolder(CWorkFolder&& other) noexcept = default;
    CWorkFolder& operator=(CWorkFolder&& other) noexcept = default;
    CWorkFolder(const CWorkFolder&) = delete;
    CWorkFolder& operator=(const CWorkFolder&) = delete;

    /// A new work folder "xxxx-xxxx-xxxx-xxxx" (random hexadecimal, mode 0700) under the temporary folder
    /// joined with `sub_folder`, which is made private as `cfile::tempdir` makes it. The folder gets its
    /// name only once its lock is held, so no other process ever sees it unowned. CError -1600 minus the
    /// error number when it cannot be made; an empty `sub_folder` is refused (EINVAL).
    static CWorkFolder Make(const std::filesystem::path& sub_folder);
    /// Takes over a work folder whose owner is gone: its lock, with this process's id written in it. A
    /// folder without a lock file (made before folders had one) gets one. An empty object when a live
    /// process holds the folder, or it is not a real folder.
    static CWorkFolder Adopt(const std::filesystem::path& folder);

    explicit operator bool() const { return lock_.Held(); }
    /// The folder; empty when none is held.
    const std::filesystem::path& Path() const { return lock_.Path(); }

    /// Removes the folder with everything in it, its lock file last: the lock is let go only when the
    /// folder is gone, so that nobody takes it for left behind meanwhile. False when something could not
    /// be removed; then the folder and its lock file stay for recovery, and the lock is still held.
    bool Remove() noexcept;
    /// Lets go of the lock and leaves the folder.
    void Release() noexcept { lock_.Release(); }

private:
    CWorkFolder(std::filesystem::path path, int fd) : lock_(std::move(path), fd) {}

    Detail::CHeldFolderLock lock_;
};

/// A program working in a work folder that another program made (a viewer started in the project
/// manager's folder): the folder's lock, held shared for the life of the object, so that the folder is
/// never taken for left behind while this program works in it, even after its maker died. Nothing in the
/// folder is made, written or removed.
class CWorkFolderShare {
public:
    /// No folder.
    CWorkFolderShare() = default;
    CWorkFolderShare(CWorkFolderShare&& other) noexcept = default;
    CWorkFolderShare& operator=(CWorkFolderShare&& other) noexcept = default;
    CWorkFolderShare(const CWorkFolderShare&) = delete;
    CWorkFolderShare& operator=(const CWorkFolderShare&) = delete;

    /// Shares the lock of `folder`: an empty object when it is not a real folder (a link is not
    /// followed), holds no lock file of its own (no program of the suite made it), or someone holds the
    /// lock exclusively (a recovery took it over).
    static CWorkFolderShare Take(const std::filesystem::path& folder);

    explicit operator bool() const { return lock_.Held(); }
    /// The folder; empty when none is held.
    const std::filesystem::path& Path() const { return lock_.Path(); }
    /// Lets go of the lock.
    void Release() noexcept { lock_.Release(); }

private:
    CWorkFolderShare(std::filesystem::path path, int fd) : lock_(std::move(path), fd) {}

    Detail::CHeldFolderLock lock_;
};

/// Removes what processes that died while making a work folder left under `base`: folders still under
/// their hidden birth name that hold nothing but a lock file nobody holds, or nothing at all. A folder
/// whose lock is held belongs to a process making it now and is never touched, nor is anything that holds
/// more, a link, or a named work folder. Returns how many went. `CWorkFolder::Make` calls it first.
std::size_t RemoveStaleNewWorkFolders(const std::filesystem::path& base) noexcept;

/// While it lives, `hook` is called on this thread at each step of `CWorkFolder::Make`: 1 once the folder
/// exists under its hidden birth name, 2 once its lock file exists, 3 once the lock is held and the owner
/// written, just before the folder gets its name. A test's child process stops itself there to leave what
/// a kill at that moment leaves. Hooks nest as the save seams do.
class CScopedWorkFolderHook {
public:
    explicit CScopedWorkFolderHook(std::function<void(int)> hook);
    ~CScopedWorkFolderHook();
    CScopedWorkFolderHook(const CScopedWorkFolderHook&) = delete;
    CScopedWorkFolderHook& operator=(const CScopedWorkFolderHook&) = delete;

    /// Calls the innermost hook of this thread, if any, with `step`.
    static void Call(int step);

private:
    std::function<void(int)> hook_;
    CScopedWorkFolderHook* outer_;
};

/// A work folder whose owner is gone.
struct SStaleWorkFolder {
    std::filesystem::path folder;
    /// The process that held it; 0 when the folder has no lock file (one made before folders had one).
    pid_t owner = 0;
    /// When an entry of the folder itself last changed.
    std::filesystem::file_time_type modified;
    /// What its owner noted with `NoteWorkFolder` (the project file it had open); empty when nothing.
    std::string note;
};

/// The work folders directly under `base` whose owner is gone, in name order: real folders whose lock
/// file nobody holds, or that have none. Folders still being made and folders of live processes (this
/// one included) are never listed. Only reads: nothing is changed or removed.
std::vector<SStaleWorkFolder> ListStaleWorkFolders(const std::filesystem::path& base);

}  // namespace Orlo
