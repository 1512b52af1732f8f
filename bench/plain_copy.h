#pragma once
// The plain peer of benchmarks that rewrite a file: read it whole with read(), write it to a new file
// beside the target, and rename that over the target, as a careful program without this suite would.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orlo::Bench {

/// Reads the whole file into `buffer`, whose pages are already mapped: the cost of the copy itself.
inline size_t ReadAll(const char* path, std::vector<char>& buffer) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot read the bench file");
    size_t got = 0;
    while (got < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    return got;
}

/// Reads `source` into `data` and writes it to a new file beside `target`, flushed when asked, then
/// renamed over `target`.
inline void PlainReplace(const char* source, const std::string& target, std::vector<char>& data, bool flush) {
    const size_t size = ReadAll(source, data);
    const std::string temp = target + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write the bench copy");
    size_t put = 0;
    while (put < size) {
        const ssize_t n = ::write(fd, data.data() + put, size - put);
        if (n <= 0) throw std::runtime_error("cannot write the bench copy");
        put += size_t(n);
    }
    if (flush) ::fsync(fd);
    ::close(fd);
    if (::rename(temp.c_str(), target.c_str()) != 0) throw std::runtime_error("cannot rename the bench copy");
}

}  // namespace Orlo::Bench
