#pragma once
// The 256-byte tagged text header that begins GPS, table and position files: a type identifier, a
// format version, a DIP text and a date, as lines beginning with ";".

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace Orlo {

/// Holds the four values of the tagged header, renders the 256-byte block and parses it back.
class FileHeaderV2 {
public:
    explicit FileHeaderV2(std::uint32_t uid = 0, const char* ver = "1.1.0",
                          const char* dip = "7301-08815-00");
    /// From a 256-byte block; a bad block leaves an empty header.
    explicit FileHeaderV2(const char* block);
    FileHeaderV2(const FileHeaderV2&) = default;
    FileHeaderV2& operator=(const FileHeaderV2&) = default;
    virtual ~FileHeaderV2() = default;

    /// Equal when identifier, version and DIP are; the date takes no part.
    bool operator==(const FileHeaderV2& other) const;
    bool operator!=(const FileHeaderV2& other) const { return !(*this == other); }

    std::uint32_t Uid() const { return uid_; }
    std::string Ver() const { return ver_; }
    std::string Dip() const { return dip_; }
    /// The stored date text; with `validate`, empty unless it reads as a point in time.
    std::string GetDateTime(bool validate) const;

    /// The 256-byte block; throws CError -1 when the values do not fit.
    std::string String() const;

    /// Sets all four values; false, changing nothing, for an identifier that is no six-letter tag.
    bool SetHdr(std::uint32_t uid, const char* date, const char* ver, const char* dip);
    /// Stores the date in its simple form; a text that is no point in time is kept marked "?(...)" and
    /// gives false. `seconds` (may be null) is the time of day for a text holding a date alone.
    bool SetDateTime(const std::string& date, const float* seconds);
    /// Takes over a block held in a text (at most 256 characters); false, changing nothing, when it is
    /// not a complete block.
    bool SetHdr(const std::string& block);
    /// Takes over exactly 256 bytes.
    bool SetHdr(const char* block);
    /// Reads the first 256 bytes of a byte stream.
    bool ReadOpenBinaryFileHdr(std::istream& in);
    bool ReadFileHdr(const char* path);
    /// Collects the header from the leading lines of a text stream (commas dropped; with `truncate`,
    /// cut to 254 characters) and parses it. The stream is left after the ";---" line.
    bool ReadOpenTxtFileHdr(std::istream& in, bool truncate);

private:
    static bool FieldVal(std::string& value, const char* key, const std::vector<std::string>& lines);

    std::uint32_t uid_ = 0;
    std::string ver_;
    std::string dip_;
    std::string date_;
};

/// Two integers and two doubles with tolerant equality.
struct SDataStamp {
    std::int32_t i1 = 0;
    std::int32_t i2 = 0;
    double d1 = 0;
    double d2 = 0;

    bool operator==(const SDataStamp& other) const;
    bool operator!=(const SDataStamp& other) const { return !(*this == other); }
};

}  // namespace Orlo
