#pragma once
// What each cached level file of a grid was made from: the settings it depends on and the size and time
// of the line's trace files, one entry per cache file, kept in one small file in the temp folder. A
// cache file whose entry is missing or differs is not trusted, so a line reprocessed elsewhere (same
// length, other samples) is computed again rather than shown stale.
//
// The cache is derived data the program can always make again: its files are written whole (a
// temporary file renamed over the old one) but not flushed to disk. An entry also holds a digest of the
// file's bytes, so that a file a crash left with other bytes than were written is computed again.

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace Orlo::Kordel {

class CLevelCacheManifest {
public:
    /// Reads the manifest file when there is one (an unreadable one counts as empty).
    void Open(const std::filesystem::path& file);
    const std::filesystem::path& File() const { return file_; }

    /// True when `cacheName` was recorded with exactly this stamp.
    bool Matches(const std::string& cacheName, const std::string& stamp) const;
    /// The stamp recorded for `cacheName`; null when none is.
    const std::string* Find(const std::string& cacheName) const;
    /// Records the stamp of a cache file just written. The file is saved once the records waiting are
    /// as many as those already saved (so a grid of N lines saves it about log N times, not N times),
    /// and by Flush; a record not yet saved only costs a later run the computation. False when a save
    /// fails (the records it held are then not trusted, by this run or a later one).
    bool Record(const std::string& cacheName, const std::string& stamp);
    /// Forgets a cache file (removed or invalid); the saved file forgets it with the next save.
    void Forget(const std::string& cacheName);
    /// Before a cache file of that name is written again: the saved file must no longer vouch for the
    /// old one, so it is saved now when it still names it. False when that save fails.
    bool Release(const std::string& cacheName);
    /// Saves what is waiting; true when nothing is.
    bool Flush();

private:
    bool Save();

    std::filesystem::path file_;
    std::map<std::string, std::string> entries_;
    /// The names the saved file vouches for.
    std::set<std::string> saved_;
    /// Records made since the last save.
    std::set<std::string> waiting_;
    bool dirty_ = false;
};

/// A short fixed-width digest of a text (64-bit FNV-1a in hex).
std::string DigestText(const std::string& text);
/// A short fixed-width digest of bytes, taken a word at a time (for files of megabytes).
std::string DigestBytes(const void* data, std::size_t size);

/// Writes a derived file whole: the bytes go to a new temporary file beside it, which is renamed over
/// `path`. Not flushed to disk: a crash may lose it, never leave half of it under its name. False (and
/// no temporary left) on any failure; the old file then stays as it was.
bool WriteDerivedFile(const std::filesystem::path& path, const void* data, std::size_t size);

}  // namespace Orlo::Kordel
