#pragma once
// The plain peers of benchmarks that read or rewrite a file: read it whole with read(), write it to a new
// file beside the target, and rename that over the target, as a careful program without this suite
// would; and the same reads into fresh memory, the floor of any load, which must allocate its buffer and
// take the page faults of its first touch.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orlo::Bench {

/// Reads up to `size` bytes of the file into `data`; the bytes read.
inline size_t ReadInto(const char* path, char* data, size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot read the bench file");
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    return got;
}

/// Reads the whole file into `buffer`, whose pages are already mapped: the cost of the copy itself.
inline size_t ReadAll(const char* path, std::vector<char>& buffer) {
    return ReadInto(path, buffer.data(), buffer.size());
}

/// Pages this process has never touched, mapped for one use and unmapped with the object: what a loader
/// gets when it allocates its buffer (an allocator may hand back pages it touched before; this never
/// does). A large block starts on a 2 MiB boundary with the advice to back it with huge pages, as a
/// practised Linux programmer maps a buffer of tens of megabytes: on a virtual machine each small page's
/// first touch costs several microseconds, which would make the floor far weaker than the load it bounds.
class FreshPages {
public:
    explicit FreshPages(size_t bytes) : size_(std::max<size_t>(bytes, 1)) {
        constexpr size_t kHuge = size_t(2) << 20;
        const bool huge = size_ >= kHuge;
        mapped_ = huge ? size_ + kHuge : size_;
        void* p = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("cannot map fresh pages");
        base_ = static_cast<char*>(p);
        const auto start = reinterpret_cast<std::uintptr_t>(p);
        data_ = huge ? reinterpret_cast<char*>((start + kHuge - 1) / kHuge * kHuge) : base_;
#ifdef MADV_HUGEPAGE
        if (huge) (void)::madvise(data_, size_, MADV_HUGEPAGE);  // advice only
#endif
    }
    FreshPages(const FreshPages&) = delete;
    FreshPages& operator=(const FreshPages&) = delete;
    ~FreshPages() {
        ::munmap(base_, mapped_);
    }
    char* data() const {
        return data_;
    }
    size_t size() const {
        return size_;
    }

private:
    char* base_ = nullptr;
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;
};

/// Writes `size` bytes to a new file at `path`, flushed to disk when asked.
inline void WriteNew(const std::string& path, const char* data, size_t size, bool flush) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write the bench copy");
    size_t put = 0;
    while (put < size) {
        const ssize_t n = ::write(fd, data + put, size - put);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write the bench copy");
        }
        put += size_t(n);
    }
    if (flush) ::fsync(fd);
    ::close(fd);
}

/// Reads `source` into `data` and writes it to a new file beside `target`, flushed when asked, then
/// renamed over `target`.
inline void PlainReplace(const char* source, const std::string& target, std::vector<char>& data, bool flush) {
    const size_t size = ReadAll(source, data);
    const std::string temp = target + ".new";
    WriteNew(temp, data.data(), size, flush);
    if (::rename(temp.c_str(), target.c_str()) != 0) throw std::runtime_error("cannot rename the bench copy");
}

}  // namespace Orlo::Bench
