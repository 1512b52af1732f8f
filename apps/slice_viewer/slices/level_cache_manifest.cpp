#include "apps/slice_viewer/slices/level_cache_manifest.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "utils/files/saves/atomic_file.h"

namespace Orlo::Kordel {

void CLevelCacheManifest::Open(const std::filesystem::path& file) {
    file_ = file;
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
    CAtomicFile out(file_);
    if (!out.Open() || !out.Write(bytes.data(), bytes.size()) || !out.Commit()) {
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

}  // namespace Orlo::Kordel
