#pragma once
// The lines of one INI file as the private-profile rules read and change them: section and key names
// match whatever their case, a change keeps every other line byte for byte, and the file is written
// back with CR LF line ends in one atomic replacement.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace Orlo {

class CProfileText {
public:
    /// Reads `file` (found whatever its case when the exact name is absent); a missing file is empty.
    /// With `verify`, looks whether the file's identity, size or time changed since the last load and
    /// reads it again if so; without, keeps what was read of the same file unless a save failed since.
    void Refresh(const std::filesystem::path& file, bool verify = true);
    /// Forgets what was read, so the next `Refresh` reads the file.
    void Invalidate() { stamp_.reset(); }

    /// The value of the key (outer blanks and a pair of quotes removed), nothing when it is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    /// True when the key holds exactly this value already (a `Set` would change nothing).
    bool Holds(std::string_view section, std::string_view key, std::string_view value) const;
    /// Sets the key's value, adding the key and its section where they are missing (the names keep the
    /// spelling they were stored with); false when the value was already exactly that.
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    /// Removes the key; false when it was not there.
    bool Remove(std::string_view section, std::string_view key);
    /// The section names in file order.
    std::vector<std::string> SectionNames() const;

    /// Writes the lines to the file the last `Refresh` read (or would have read) atomically.
    bool Save(std::error_code& error);
    const std::filesystem::path& File() const { return file_; }

private:
    struct SStamp {
        std::uintmax_t device = 0, inode = 0, size = 0;
        int64_t seconds = 0, nanoseconds = 0;
        bool exists = false;
        bool operator==(const SStamp&) const = default;
    };
    static SStamp StampOf(const std::filesystem::path& file);
    void Parse(std::string_view bytes);
    /// The line index of the section's header, nothing when it is missing.
    std::optional<std::size_t> FindSection(std::string_view section) const;
    /// The line index of the key in the section starting at `header`, nothing when it is missing.
    std::optional<std::size_t> FindKey(std::size_t header, std::string_view key) const;

    std::filesystem::path requested_;
    std::filesystem::path file_;
    std::optional<SStamp> stamp_;
    /// Builds the look-up of sections and keys by their lower-case names again (after lines moved).
    void Reindex();

    struct SSection {
        std::size_t header = 0;
        std::unordered_map<std::string, std::size_t> keys;  // lower-case key -> line; the first wins
    };

    std::vector<std::string> lines_;                      // without their line ends
    std::unordered_map<std::string, SSection> sections_;  // lower-case name -> section; the first wins
};

}  // namespace Orlo
