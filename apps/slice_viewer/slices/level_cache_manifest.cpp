#include "apps/slice_viewer/slices/level_cache_manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Orlo::Kordel {

namespace {

/// True for a name WriteDerivedFile gives its temporary: a cache file's name (a level file ends in
/// ".tmp", the manifest is "levels.manifest") and the six characters mkostemp puts after the dot.
bool IsDerivedTemporary(const std::string& name) {
    constexpr size_t kSuffix = 7;  // ".XXXXXX"
    if (name.size() <= kSuffix || name[name.size() - kSuffix] != '.') return false;
    for (size_t i = name.size() - kSuffix + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    const std::string base = name.substr(0, name.size() - kSuffix);
    return base == "levels.manifest" || (base.size() > 4 && base.compare(base.size() - 4, 4, ".tmp") == 0);
}

}  // namespace

void CLevelCacheManifest::Open(const std::filesystem::path& file) {
    file_ = file;
    // A run killed inside a write leaves the temporary it was filling; the cache is ours to tidy, and a
    // temporary is never read, so it goes before anything of the cache is used.
    std::error_code ec;
    if (std::filesystem::symlink_status(file.parent_path(), ec).type() ==
        std::filesystem::file_type::directory) {
        for (const auto& e : std::filesystem::directory_iterator(file.parent_path(), ec)) {
            std::error_code kind;
            if (e.symlink_status(kind).type() == std::filesystem::file_type::regular &&
                IsDerivedTemporary(e.path().filename().string()))
                std::filesystem::remove(e.path(), kind);
        }
    }
    entries_.clear();
    saved_.clear();
    waiting_.clear();
    dirty_ = false;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) continue;
        entries_[line.substr(0, tab)] = line.substr(tab + 1);
    }
    for (const auto& entry : entries_) saved_.insert(entry.first);
}

bool CLevelCacheManifest::Matches(const std::string& cacheName, const std::string& stamp) const {
    const auto it = entries_.find(cacheName);
    return it != entries_.end() && it->second == stamp;
}

const std::string* CLevelCacheManifest::Find(const std::string& cacheName) const {
    const auto it = entries_.find(cacheName);
    return it == entries_.end() ? nullptr : &it->second;
}

bool CLevelCacheManifest::Record(const std::string& cacheName, const std::string& stamp) {
    // Written only as a file of its own in a real folder, never through a link.
    std::error_code ec;
    if (file_.empty() ||
        std::filesystem::symlink_status(file_.parent_path(), ec).type() !=
            std::filesystem::file_type::directory ||
        std::filesystem::is_symlink(std::filesystem::symlink_status(file_, ec)))
        return false;
    entries_[cacheName] = stamp;
    waiting_.insert(cacheName);
    dirty_ = true;
    // Saving each record would write the whole list once per cache file: quadratic in the lines.
    if (waiting_.size() < std::max<size_t>(1, saved_.size())) return true;
    return Save();
}

void CLevelCacheManifest::Forget(const std::string& cacheName) {
    if (entries_.erase(cacheName) == 0) return;
    waiting_.erase(cacheName);
    dirty_ = true;
}

bool CLevelCacheManifest::Release(const std::string& cacheName) {
    Forget(cacheName);
    return saved_.count(cacheName) == 0 || Save();
}

bool CLevelCacheManifest::Flush() {
    return !dirty_ || Save();
}

bool CLevelCacheManifest::Save() {
    if (file_.empty()) return false;
    std::ostringstream text;
    for (const auto& [name, value] : entries_) text << name << '\t' << value << '\n';
    const std::string bytes = text.str();
    if (!WriteDerivedFile(file_, bytes.data(), bytes.size())) {
        // The saved file is as it was: it never learns these records.
        for (const std::string& name : waiting_) entries_.erase(name);
        waiting_.clear();
        return false;
    }
    saved_.clear();
    for (const auto& entry : entries_) saved_.insert(entry.first);
    waiting_.clear();
    dirty_ = false;
    return true;
}

std::string DigestText(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

std::string DigestBytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    uint64_t h = 1469598103934665603ull ^ size;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p + i, 8);
        h = (h ^ word) * 1099511628211ull;
        h ^= h >> 29;
    }
    for (; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

bool WriteDerivedFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::string temp = path.string() + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0644) == 0;
    const char* p = static_cast<const char*>(data);
    for (std::size_t left = size; ok && left > 0;) {
        const ssize_t n = ::write(fd, p, std::min<std::size_t>(left, std::size_t(1) << 30));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= std::size_t(n);
    }
    ok = ::close(fd) == 0 && ok;
    // The name is taken only by a whole file; a link at it is replaced, not followed.
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace Orlo::Kordel
