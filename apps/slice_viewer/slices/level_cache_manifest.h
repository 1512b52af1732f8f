#pragma once
// What each cached level file of a grid was made from: the settings it depends on and the size and time
// of the line's trace files, one entry per cache file, kept in one small file in the temp folder. A
// cache file whose entry is missing or differs is not trusted, so a line reprocessed elsewhere (same
// length, other samples) is computed again rather than shown stale.

#include <filesystem>
#include <map>
#include <string>

namespace Orlo::Kordel {

class CLevelCacheManifest {
public:
    /// Reads the manifest file when there is one (an unreadable one counts as empty).
    void Open(const std::filesystem::path& file);
    const std::filesystem::path& File() const { return file_; }

    /// True when `cacheName` was recorded with exactly this stamp.
    bool Matches(const std::string& cacheName, const std::string& stamp) const;
    /// Records the stamp of a cache file just written and saves the manifest; false when it cannot be
    /// saved (the entry is then not trusted by a later run either).
    bool Record(const std::string& cacheName, const std::string& stamp);
    /// Forgets a cache file (removed or invalid); saved lazily with the next record.
    void Forget(const std::string& cacheName);

private:
    std::filesystem::path file_;
    std::map<std::string, std::string> entries_;
};

/// A short fixed-width digest of a text (64-bit FNV-1a in hex).
std::string DigestText(const std::string& text);

}  // namespace Orlo::Kordel
