// Work folders with an owner that a later start can tell apart.

#include "utils/files/work_folder.h"
#include "utils/files/work_folder_note.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "utils/core/orlo_error.h"
#include "utils/core/units/number_text.h"
#include "utils/files/orlo_file.h"
#include "utils/files/orlo_file_p.h"

namespace fs = std::filesystem;

namespace Orlo {

namespace {

const char kSource[] = "work_folder";
// A folder is made under a hidden name and gets its own name once it holds its lock: the listing never
// looks at hidden names, so it never sees a folder without its owner.
const char kBirthPrefix[] = ".new-";

[[noreturn]] void Fail(const std::string& what, const fs::path& path, int error) {
    throw CError(-1600 - error, what + ": " + path.string() + ": " + std::generic_category().message(error),
                 3, kSource);
}

/// An owned descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

/// The folder itself, never a link to one.
int OpenFolder(const fs::path& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

/// Writes this process's id into the lock file, as decimal text and a line feed, and the owner's note
/// on a line of its own when there is one.
bool WriteOwner(int fd, const std::string& note = {}) {
    std::string text = NumberText::Integer(::getpid()) + "\n";
    if (!note.empty()) text += note + "\n";
    // Written over the old text before what is left of it goes: a kill in between never leaves the file
    // without an owner, as emptying it first would.
    return ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
           ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
}

/// The process id a lock file holds; 0 when it holds none.
pid_t ReadOwner(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    std::size_t used = 0;
    const long long pid = NumberText::ToInteger(text, &used);
    return used > 0 && text[used] == '\n' && pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

/// The note a lock file holds after its owner's line; empty when none.
std::string ReadNote(int fd) {
    std::string text(8192, '\0');
    const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::size_t owner_end = text.find('\n');
    if (owner_end == std::string::npos) return {};
    const std::size_t note_end = text.find('\n', owner_end + 1);
    if (note_end == std::string::npos) return {};  // cut short: being written
    return text.substr(owner_end + 1, note_end - owner_end - 1);
}

/// Gives the new folder its name without ever replacing another (an empty folder of that name included).
int NameFolder(const fs::path& birth, const fs::path& folder) {
    if (::renameat2(AT_FDCWD, birth.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    // A file system without that kind of rename: the name is checked first, which random names make safe.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0) return EEXIST;
    return ::rename(birth.c_str(), folder.c_str()) == 0 ? 0 : errno;
}

thread_local CScopedWorkFolderHook* t_hook = nullptr;

/// Whether the folder open at `folder` holds no entry but the lock file.
bool HoldsOnlyLockFile(int folder) {
    const int listed = ::dup(folder);
    if (listed < 0) return false;
    DIR* listing = ::fdopendir(listed);
    if (!listing) {
        ::close(listed);
        return false;
    }
    bool only = true;
    while (const dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (std::strcmp(name, CWorkFolder::kLockFile) != 0) {
            only = false;
            break;
        }
    }
    ::closedir(listing);
    return only;
}

/// Removes one folder `name` of `base` (open at `dir`) that a maker left under its birth name, when no
/// live process holds its lock.
bool RemoveStaleNewFolder(int dir, const char* name) {
    const Descriptor folder(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0 || !HoldsOnlyLockFile(folder.get())) return false;
    const Descriptor lock(
        ::openat(folder.get(), CWorkFolder::kLockFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (lock.get() >= 0) {
        // A maker holds its lock from before the folder may be named: one nobody holds was given up by a
        // process that died. Held here until the folder is gone, so a maker that opened the file just now
        // waits, then sees it unlinked and starts again under another name.
        struct stat held {};
        struct stat named {};
        if (::fstat(lock.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
            ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 ||
            ::fstatat(folder.get(), CWorkFolder::kLockFile, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_ino != held.st_ino || named.st_dev != held.st_dev ||
            ::unlinkat(folder.get(), CWorkFolder::kLockFile, 0) != 0)
            return false;
    } else if (errno != ENOENT) {
        return false;
    }
    // Without a lock file the folder is empty, and only an empty folder can go: a maker that has just made
    // it finds it gone when it makes its lock file, and starts again.
    return ::unlinkat(dir, name, AT_REMOVEDIR) == 0;
}

}  // namespace

CScopedWorkFolderHook::CScopedWorkFolderHook(std::function<void(int)> hook)
    : hook_(std::move(hook)), outer_(t_hook) {
    t_hook = this;
}

CScopedWorkFolderHook::~CScopedWorkFolderHook() {
    t_hook = outer_;
}

void CScopedWorkFolderHook::Call(int step) {
    if (CScopedWorkFolderHook* hook = t_hook; hook && hook->hook_) hook->hook_(step);
}

std::size_t RemoveStaleNewWorkFolders(const fs::path& base) noexcept {
    const Descriptor dir(OpenFolder(base));
    if (dir.get() < 0) return 0;
    std::vector<std::string> names;
    {
        const int listed = ::dup(dir.get());
        if (listed < 0) return 0;
        DIR* listing = ::fdopendir(listed);
        if (!listing) {
            ::close(listed);
            return 0;
        }
        try {
            while (const dirent* entry = ::readdir(listing))
                if (std::strncmp(entry->d_name, kBirthPrefix, sizeof kBirthPrefix - 1) == 0)
                    names.emplace_back(entry->d_name);
        } catch (...) {
            // Out of memory: what was listed is still looked at.
        }
        ::closedir(listing);
    }
    std::size_t removed = 0;
    for (const std::string& name : names)
        if (RemoveStaleNewFolder(dir.get(), name.c_str())) ++removed;
    return removed;
}

Detail::CHeldFolderLock::CHeldFolderLock(CHeldFolderLock&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {
    other.path_.clear();
}

Detail::CHeldFolderLock& Detail::CHeldFolderLock::operator=(CHeldFolderLock&& other) noexcept {
    if (this != &other) {
        Release();
        path_ = std::move(other.path_);
        other.path_.clear();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void Detail::CHeldFolderLock::Release() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

CWorkFolder CWorkFolder::Make(const fs::path& sub_folder) {
    if (sub_folder.empty()) Fail("work folder: no base folder", sub_folder, EINVAL);
    const fs::path base = Detail::WorkFolderBase(sub_folder, true);
    // What makers that died left under birth names goes first: nothing ever lists it, nor removes it.
    RemoveStaleNewWorkFolders(base);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = Detail::RandomWorkName();
        const fs::path birth = base / (kBirthPrefix + name);
        const fs::path folder = base / name;
        if (::mkdir(birth.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            Fail("work folder", birth, errno);
        }
        CScopedWorkFolderHook::Call(1);
        const fs::path lock_file = birth / kLockFile;
        Descriptor lock(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        int err = lock.get() < 0 ? errno : 0;
        // Another start may take the folder for one a dead maker left, in the moment before its lock file
        // exists or is locked (the lock then waits for that start to let go): the folder or the lock file
        // is gone then, and the folder is made again under another name.
        bool swept = err == ENOENT;
        if (err == 0) {
            CScopedWorkFolderHook::Call(2);
            struct stat held {};
            struct stat named {};
            // Shared: the programs it starts to work in the folder hold the same lock beside it.
            if (::flock(lock.get(), LOCK_SH) != 0 || ::fstat(lock.get(), &held) != 0) {
                err = errno ? errno : EIO;
            } else if (held.st_nlink == 0 || ::lstat(lock_file.c_str(), &named) != 0 ||
                       named.st_ino != held.st_ino || named.st_dev != held.st_dev) {
                swept = true;
                err = ENOENT;
            } else if (!WriteOwner(lock.get())) {
                err = errno ? errno : EIO;
            }
        }
        if (err == 0) {
            CScopedWorkFolderHook::Call(3);
            err = NameFolder(birth, folder);
        }
        if (err == 0) return CWorkFolder(folder, lock.release());
        if (!swept) ::unlink(lock_file.c_str());
        ::rmdir(birth.c_str());
        if (err != EEXIST && !swept) Fail("work folder", folder, err);
    }
    Fail("work folder: no free name", base, EEXIST);
}

CWorkFolder CWorkFolder::Adopt(const fs::path& folder) {
    const Descriptor dir(OpenFolder(folder));
    if (dir.get() < 0) return {};
    // O_NONBLOCK: a pipe planted at the name must not stall the start.
    int fd = ::openat(dir.get(), kLockFile, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        fd = ::openat(dir.get(), kLockFile, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    Descriptor lock(fd);
    if (lock.get() < 0) return {};
    struct stat held {};
    struct stat named {};
    // Still the file of that name once locked: a folder being removed by its last owner is not taken.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(lock.get(), &held) != 0 ||
        !S_ISREG(held.st_mode) || ::fstatat(dir.get(), kLockFile, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_ino != held.st_ino || named.st_dev != held.st_dev || !WriteOwner(lock.get()))
        return {};
    return CWorkFolder(folder, lock.release());
}

bool CWorkFolder::Remove() noexcept {
    if (!lock_.Held()) return false;
    const fs::path& path = lock_.Path();
    try {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        std::vector<fs::path> entries;
        for (const fs::directory_entry& entry : fs::directory_iterator(path))
            if (entry.path().filename() != kLockFile) entries.push_back(entry.path());
        for (const fs::path& entry : entries) cfile::Delete(entry);
    } catch (...) {
        return false;  // what could not go stays, with its lock file, for recovery
    }
    // The emptied folder takes a birth name again before its lock file goes: a kill from here on leaves
    // what the next start removes, never a named folder without an owner.
    fs::path folder = path;
    const fs::path birth = path.parent_path() / (kBirthPrefix + path.filename().string());
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, birth.c_str(), RENAME_NOREPLACE) == 0) folder = birth;
    // Once the lock file is gone another start may remove the empty folder first.
    if (::unlink((folder / kLockFile).c_str()) != 0 || (::rmdir(folder.c_str()) != 0 && errno != ENOENT)) {
        if (folder != path) (void)::rename(folder.c_str(), path.c_str());
        return false;
    }
    Release();
    return true;
}

CWorkFolderShare CWorkFolderShare::Take(const fs::path& folder) {
    const Descriptor dir(OpenFolder(folder));
    if (dir.get() < 0) return {};
    // Read only, never made: a folder without a lock file was not made by a program of the suite.
    Descriptor lock(
        ::openat(dir.get(), CWorkFolder::kLockFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (lock.get() < 0) return {};
    struct stat held {};
    if (::fstat(lock.get(), &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid()) return {};
    // Another start asking whether the folder was left behind holds it exclusively for a moment.
    for (int attempt = 0; ::flock(lock.get(), LOCK_SH | LOCK_NB) != 0; ++attempt) {
        if (errno != EWOULDBLOCK || attempt == 50) return {};
        ::usleep(10000);
    }
    struct stat named {};
    // Still the file of that name once locked: a folder being removed by its owner is not taken.
    if (::fstatat(dir.get(), CWorkFolder::kLockFile, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_ino != held.st_ino || named.st_dev != held.st_dev)
        return {};
    return CWorkFolderShare(folder, lock.release());
}

bool NoteWorkFolder(const CWorkFolder& folder, const std::string& note) noexcept {
    if (!folder || note.find('\n') != std::string::npos) return false;
    try {
        // The lock is this process's already: a second descriptor of the same file only writes.
        const Descriptor lock(::open((folder.Path() / CWorkFolder::kLockFile).c_str(),
                                     O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        return lock.get() >= 0 && WriteOwner(lock.get(), note);
    } catch (...) {
        return false;
    }
}

std::vector<SStaleWorkFolder> ListStaleWorkFolders(const fs::path& base) {
    std::vector<SStaleWorkFolder> stale;
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        SStaleWorkFolder entry;
        entry.folder = it->path();
        const std::string name = entry.folder.filename().string();
        if (name.empty() || name[0] == '.') continue;  // being made, or not a work folder
        const Descriptor dir(OpenFolder(entry.folder));
        if (dir.get() < 0) continue;  // files, and links, which may lead anywhere
        const Descriptor lock(
            ::openat(dir.get(), CWorkFolder::kLockFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (lock.get() >= 0) {
            struct stat st {};
            if (::fstat(lock.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            // Refused while the owner or a program working beside it holds its share; closing the
            // descriptor lets it go.
            if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) continue;
            entry.owner = ReadOwner(lock.get());
            entry.note = ReadNote(lock.get());
        } else if (errno != ENOENT) {
            continue;
        }
        std::error_code time_error;
        entry.modified = fs::last_write_time(entry.folder, time_error);
        stale.push_back(std::move(entry));
    }
    std::sort(stale.begin(), stale.end(),
              [](const SStaleWorkFolder& a, const SStaleWorkFolder& b) { return a.folder < b.folder; });
    return stale;
}

std::vector<SHeldWorkFolder> ListHeldWorkFolders(const fs::path& base) {
    std::vector<SHeldWorkFolder> held;
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        SHeldWorkFolder entry;
        entry.folder = it->path();
        const std::string name = entry.folder.filename().string();
        if (name.empty() || name[0] == '.') continue;
        const Descriptor dir(OpenFolder(entry.folder));
        if (dir.get() < 0) continue;
        const Descriptor lock(
            ::openat(dir.get(), CWorkFolder::kLockFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (lock.get() < 0 || ::fstat(lock.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // The owner and the viewers working in the folder hold the lock shared: an exclusive lock is
        // refused while any of them lives, and granted, the folder has no live owner.
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) continue;
        entry.owner = ReadOwner(lock.get());
        entry.note = ReadNote(lock.get());
        held.push_back(std::move(entry));
    }
    std::sort(held.begin(), held.end(),
              [](const SHeldWorkFolder& a, const SHeldWorkFolder& b) { return a.folder < b.folder; });
    return held;
}

}  // namespace Orlo
