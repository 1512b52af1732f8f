/*
 * Mounts a size-limited tmpfs on a fresh folder and removes both again; a failed step throws
 * nothing, so only Mounted() tells whether the limit applies.
 */
#include "testing/small_disk.h"

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

namespace Orlo::Testing {

SmallDisk::SmallDisk(std::uint64_t bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "orlo-disk-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) return;
    path_ = name.data();
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    if (path_.empty()) return;
    // Detaching works even while files there are open, and must precede remove_all, which cannot
    // delete a mount point.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::uint64_t SmallDisk::FreeBytes() const {
    struct statvfs info {};
    if (::statvfs(path_.c_str(), &info) != 0) return 0;
    // Blocks count in f_frsize units: 256 of 4096 bytes give 1048576.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace Orlo::Testing
