#pragma once
#include <cstdint>
#include <filesystem>

namespace Orlo::Testing {

/// A small, private memory disk (tmpfs) mounted on a fresh folder, to see what a full disk does to a
/// save or an unpacking. Mounting needs a privileged test run: where it is refused, `Mounted` is false
/// and the caller skips. Unmounted and removed when the object goes.
class SmallDisk {
public:
    explicit SmallDisk(std::uint64_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    /// Bytes still free for an ordinary file on the disk.
    std::uint64_t FreeBytes() const;

private:
    std::filesystem::path path_;
    bool mounted_ = false;
};

}  // namespace Orlo::Testing
