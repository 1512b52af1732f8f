#include "utils/files/saves/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "utils/files/saves/atomic_file_p.h"
#include "utils/files/saves/group_commit.h"

namespace Orlo {

namespace fs = std::filesystem;

fs::path FolderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// The step that puts a written file in place: rename(2), or link(2) where an existing target must be
// kept. The test seam fails the step itself, so a caller that ignored the step's result would be seen.
int PutInPlace(const char* from, const char* to, bool replace) {
    if (int err = 0; SaveMustFail(err)) {
        errno = err;
        return -1;
    }
    return replace ? StepRename(from, to) : StepLink(from, to);
}

// Gives a new file the mode and, where the process may, the owner and group of the file it replaces.
// The owner comes first: changing it may clear set-id bits that the mode then puts back.
void TakeOwnerAndMode(int fd, const struct stat& old) {
    struct stat now {};
    const bool known = ::fstat(fd, &now) == 0;
    const bool owned = known && now.st_uid == old.st_uid && now.st_gid == old.st_gid;
    if (known && !owned) {
        // An ordinary user cannot give a file away, but may keep its group when a member of it.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    // A change of mode, even to the same bits, dirties the file's inode anew, and each flush of a group
    // would then wait for a journal commit of its own: bits already right are left alone.
    if (!owned || (now.st_mode & 07777) != (old.st_mode & 07777)) (void)::fchmod(fd, old.st_mode & 07777);
}

// The process's umask, read without changing it: umask(0) and back would leave a moment in which a file
// that another thread creates gets every permission.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    // Without that line (a kernel before 4.7) the kernel answers only by setting it: our own saves at
    // least take turns.
    static std::mutex asking;
    const std::lock_guard<std::mutex> lock(asking);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

void TakeSaveMode(int fd, const struct stat* old) {
    if (old) {
        TakeOwnerAndMode(fd, *old);
        return;
    }
    // mkstemp makes 0600; a new file gets the usual mode under the umask.
    const mode_t mode = 0666 & ~CurrentUmask();
    struct stat now {};
    if (::fstat(fd, &now) != 0 || (now.st_mode & 07777) != mode) (void)::fchmod(fd, mode);
}

// The name prefix of the temporary files of saves of `target`; a full name adds six random characters.
std::string TemporaryPrefix(const fs::path& target) {
    return "." + target.filename().string() + ".tmp-";
}

int CreateLockedTemporary(const fs::path& target, fs::path& name) {
    const std::string pattern = (FolderOf(target) / TemporaryPrefix(target)).string() + "XXXXXX";
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::vector<char> made(pattern.begin(), pattern.end());
        made.push_back('\0');
        // O_EXCL alone refuses a link at the name; O_NOFOLLOW says so where it is read.
        const int fd = ::mkostemp(made.data(), O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return -1;
        // The lock tells other saves that this temporary is alive. Another save may have taken it for
        // stale in the moment before the lock; then it is gone, and a new one is made.
        struct stat st {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            name = made.data();
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

fs::path SaveTargetOf(const fs::path& path) {
    fs::path current = path;
    // The kernel's own limit on links followed in one lookup; a longer chain (or a loop) is saved as is,
    // which then fails when the link cannot be resolved.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::error_code ec;
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) return current;
        current = next.is_absolute() ? next : (FolderOf(current) / next).lexically_normal();
    }
    return current;
}

int CheckSaveTarget(const fs::path& target, const struct stat* st) {
    if (st) {
        if (S_ISDIR(st->st_mode)) return EISDIR;
        if (!S_ISREG(st->st_mode)) return EINVAL;
        if ((st->st_mode & S_IWUSR) == 0) return EACCES;
    }
    struct stat folder {};
    if (::stat(FolderOf(target).c_str(), &folder) != 0) return errno;
    if (!S_ISDIR(folder.st_mode)) return ENOTDIR;
    if ((folder.st_mode & S_IWUSR) == 0) return EACCES;
    return 0;
}

int CheckSaveTarget(const fs::path& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) return CheckSaveTarget(target, &st);
    return errno == ENOENT ? CheckSaveTarget(target, nullptr) : errno;
}

std::size_t RemoveStaleTemporaries(const fs::path& target) {
    return RemoveStaleTemporaries(std::vector<fs::path>{target});
}

std::size_t RemoveStaleTemporaries(const std::vector<fs::path>& targets) {
    // A group commit that names a file is finished (or rolled back) first; while one is running, its
    // temporaries and the old files it keeps aside are its own. Every record is settled before any
    // folder is listed: rolling one forward may rename a temporary of another file of the group.
    struct STarget {
        fs::path folder;
        std::string prefix;
        bool listed = false;
    };
    std::vector<STarget> pending;
    for (const fs::path& target : targets)
        if (FinishGroupCommit(target) != EBUSY)
            pending.push_back({FolderOf(target), TemporaryPrefix(target)});

    std::size_t removed = 0;
    const std::string kCompanion = ".old";
    // Files of one folder (the two files of a line) share one listing of it.
    for (STarget& first : pending) {
        if (first.listed) continue;
        std::vector<const std::string*> prefixes;
        for (STarget& t : pending)
            if (!t.listed && t.folder == first.folder) {
                t.listed = true;
                prefixes.push_back(&t.prefix);
            }
        // opendir opens with O_CLOEXEC already; fdopendir would ask for the flags and set them again.
        DIR* listing = ::opendir(first.folder.c_str());
        if (!listing) continue;
        const int dir = ::dirfd(listing);
        std::vector<std::string> candidates;
        std::vector<std::string> companions;
        while (const dirent* entry = ::readdir(listing)) {
            const std::size_t length = std::strlen(entry->d_name);
            for (const std::string* prefix : prefixes) {
                if (std::strncmp(entry->d_name, prefix->c_str(), prefix->size()) != 0) continue;
                if (length == prefix->size() + 6) {
                    candidates.emplace_back(entry->d_name);
                    break;
                }
                if (length == prefix->size() + 6 + kCompanion.size() &&
                    std::strcmp(entry->d_name + prefix->size() + 6, kCompanion.c_str()) == 0) {
                    // A writer's second name for the old file beside its temporary, kept while the save
                    // runs.
                    companions.emplace_back(entry->d_name);
                    break;
                }
            }
        }
        for (const std::string& name : candidates) {
            // A live save holds a lock on its temporary; one nobody holds was left by a save that died.
            const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat held {};
            struct stat named {};
            if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                named.st_ino == held.st_ino && named.st_dev == held.st_dev &&
                StepUnlinkAt(dir, name.c_str(), 0) == 0) {
                ++removed;
            }
            ::close(fd);
        }
        for (const std::string& name : companions) {
            // Alive only beside a temporary of its own name; the old file itself keeps its own name.
            struct stat st {};
            const std::string owner = name.substr(0, name.size() - kCompanion.size());
            if (::fstatat(dir, owner.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
                ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                StepUnlinkAt(dir, name.c_str(), 0) == 0) {
                ++removed;
            }
        }
        ::closedir(listing);  // closes `dir` too
    }
    return removed;
}

CAtomicFile::CAtomicFile(fs::path target, bool replace) : target_(std::move(target)), replace_(replace) {}

CAtomicFile::~CAtomicFile() {
    Abort();
}

bool CAtomicFile::Fail(int err) {
    if (!error_) error_ = std::error_code(err, std::generic_category());
    Abort();
    return false;
}

bool CAtomicFile::Open() {
    Abort();
    error_.clear();
    written_ = flushed_ = 0;
    // Replace the file a link points to, not the link itself.
    target_ = SaveTargetOf(target_);
    if (const int refused = CheckSaveTarget(target_)) return Fail(refused);
    RemoveStaleTemporaries(target_);
    fs::path name;
    const int fd = CreateLockedTemporary(target_, name);
    if (fd < 0) return Fail(errno);
    fd_ = fd;
    temp_ = std::move(name);
    return true;
}

bool CAtomicFile::Write(const void* data, std::size_t size) {
    if (fd_ < 0) return Fail(error_ ? error_.value() : EBADF);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // Linux moves at most about 2 GiB per call.
        std::size_t chunk = size < (std::size_t(1) << 30) ? size : (std::size_t(1) << 30);
        ssize_t n = ::write(fd_, p, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        if (n == 0) return Fail(EIO);
        p += n;
        size -= static_cast<std::size_t>(n);
        written_ += static_cast<std::size_t>(n);
    }
    // Start writing back what is complete while the caller prepares the next piece, so that the flush
    // of Commit waits for little more than the last one.
    constexpr std::size_t kWriteBack = std::size_t(8) << 20;
    if (written_ - flushed_ >= kWriteBack) {
        (void)::sync_file_range(fd_, off64_t(flushed_), off64_t(written_ - flushed_), SYNC_FILE_RANGE_WRITE);
        flushed_ = written_;
    }
    return true;
}

bool CAtomicFile::Ready() {
    if (fd_ < 0) return Fail(error_ ? error_.value() : EBADF);
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists) {
        if (!replace_) return Fail(EEXIST);
        // Whatever came in the way since Open (a folder, a read-only file) is not ours to replace.
        if (const int refused = CheckSaveTarget(target_, &old)) return Fail(refused);
    }
    TakeSaveMode(fd_, exists ? &old : nullptr);
    return true;
}

bool CAtomicFile::Flush() {
    if (!Ready()) return false;
    // The descriptor also flushes what a writer wrote by path into the same file.
    if (StepFsync(fd_) != 0) return Fail(errno);
    return true;
}

bool CAtomicFile::Commit() {
    if (!Flush()) return false;
    // The name is moved, not the descriptor: it must still be the file written. A link or another file
    // put in its place is never moved in, and is not ours to remove either.
    struct stat named {};
    struct stat held {};
    if (::lstat(temp_.c_str(), &named) != 0 || ::fstat(fd_, &held) != 0 || named.st_ino != held.st_ino ||
        named.st_dev != held.st_dev) {
        temp_.clear();
        return Fail(ESTALE);
    }
    // Without replace, link() refuses an existing target, so a file that appeared meanwhile is never
    // replaced; the temporary's own name then goes.
    if (PutInPlace(temp_.c_str(), target_.c_str(), replace_) != 0) return Fail(errno);
    if (!replace_) StepUnlink(temp_.c_str());
    temp_.clear();
    const int fd = fd_;
    fd_ = -1;
    ::close(fd);  // after the rename, so that the temporary was locked for as long as it had its name
    SyncFolderOf(target_);
    return true;
}

void CAtomicFile::Release() {
    temp_.clear();
    Abort();
}

void CAtomicFile::Abort() {
    if (!temp_.empty()) {
        StepUnlink(temp_.c_str());
        temp_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void SyncFolderOf(const fs::path& path) {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {  // some file systems refuse to open folders; the rename itself stands
        (void)StepFsync(fd);
        ::close(fd);
    }
}

bool ReplaceFileWith(const fs::path& written, const fs::path& given, std::error_code* error) {
    auto fail = [error](int err) {
        if (error) *error = std::error_code(err, std::generic_category());
        return false;
    };
    const fs::path target = SaveTargetOf(given);
    if (const int refused = CheckSaveTarget(target)) return fail(refused);
    const int fd = ::open(written.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat old {};
    // A new file follows the umask as every other save's does, not the writer's private mode.
    TakeSaveMode(fd, ::stat(target.c_str(), &old) == 0 ? &old : nullptr);
    const int synced = StepFsync(fd);
    const int err = errno;
    ::close(fd);
    if (synced != 0) return fail(err);
    if (PutInPlace(written.c_str(), target.c_str(), true) != 0) return fail(errno);
    SyncFolderOf(target);
    if (error) error->clear();
    return true;
}

bool WriteFileAtomically(const fs::path& target, std::string_view bytes, std::error_code* error,
                         bool replace) {
    CAtomicFile file(target, replace);
    bool ok = file.Open() && file.Write(bytes.data(), bytes.size()) && file.Commit();
    if (error) *error = file.Error();
    return ok;
}

}  // namespace Orlo
