#include "utils/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace Orlo {

namespace fs = std::filesystem;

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
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target_, ec))) {
        fs::path resolved = fs::weakly_canonical(target_, ec);
        if (!ec) target_ = resolved;
    }
    fs::path folder = target_.parent_path();
    if (folder.empty()) folder = ".";
    std::string pattern = (folder / ("." + target_.filename().string() + ".tmp-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return Fail(errno);
    fd_ = fd;
    temp_ = name.data();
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

bool CAtomicFile::Commit() {
    if (fd_ < 0) return Fail(error_ ? error_.value() : EBADF);
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0) {
        if (!replace_) return Fail(EEXIST);
        // A folder (or other non-file) in the way is not ours to replace.
        if (S_ISDIR(old.st_mode)) return Fail(EISDIR);
        (void)::fchmod(fd_, old.st_mode & 07777);
    } else {
        // mkstemp makes 0600; a new file gets the usual mode under the umask.
        mode_t mask = ::umask(0);
        ::umask(mask);
        (void)::fchmod(fd_, 0666 & ~mask);
    }
    if (::fsync(fd_) != 0) return Fail(errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Fail(errno);
    if (replace_) {
        if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(errno);
    } else {
        // link() refuses an existing target, so a file that appeared meanwhile is never replaced.
        if (::link(temp_.c_str(), target_.c_str()) != 0) return Fail(errno);
        ::unlink(temp_.c_str());
    }
    temp_.clear();
    SyncFolderOf(target_);
    return true;
}

void CAtomicFile::Abort() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

void SyncFolderOf(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {  // some file systems refuse to open folders; the rename itself stands
        (void)::fsync(fd);
        ::close(fd);
    }
}

bool ReplaceFileWith(const fs::path& written, const fs::path& target, std::error_code* error) {
    auto fail = [error](int err) {
        if (error) *error = std::error_code(err, std::generic_category());
        return false;
    };
    const int fd = ::open(written.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    const int synced = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (synced != 0) return fail(err);
    if (::rename(written.c_str(), target.c_str()) != 0) return fail(errno);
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
