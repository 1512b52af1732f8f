#pragma once
// One file of a line or project classified by its extension: the item record, the one table of item and
// MIME types, and the name ordering shared by items and collections (line2 before line10).

#include <map>
#include <string>
#include <utility>

namespace Orlo {

/// One file of a line: its path as given and its display name.
class QRBItem {
public:
    QRBItem() = default;
    QRBItem(const std::string& name, const std::string& location) : location_(location), name_(name) {}
    /// The name is the stem of the location.
    explicit QRBItem(const std::string& location);
    QRBItem(const QRBItem&) = default;
    QRBItem& operator=(const QRBItem&) = default;
    virtual ~QRBItem() = default;

    const std::string& Name() const { return name_; }
    const std::string& Name(const std::string& text) { return name_ = text; }
    const std::string& FileLocation() const { return location_; }
    void SetLocation(const std::string& text) { location_ = text; }

    /// Name ordering: alphabetic part first (byte order), then the number after it.
    bool operator<(const std::string& other) const { return NameLess(name_, other); }
    bool operator<(const QRBItem& other) const { return NameLess(name_, other.name_); }
    static bool NameLess(const std::string& a, const std::string& b);

    /// The number at the first decimal digit (up to the next non-digit); 0 without digits.
    static int NumPart(const std::string& text);
    /// The text before its first decimal digit.
    static std::string AlphaPart(const std::string& text);
    /// Whether the path's extension is one of the image rows of the type table, ignoring case.
    static bool IsImage(const std::string& path);
    /// The path after the first occurrence of the collection text and the separator that follows it.
    static std::string CollectionRelative(const std::string& collection, const std::string& path);

    /// Item type of a file by its whole extension: the first matching row, else "unknown".
    static std::string ItemType(const std::string& file);
    /// MIME type of a file, or an empty text when no row matches.
    static std::string MimeType(const std::string& file);

protected:
    /// The rows: item type, extension pattern (whole extension with its dot), MIME type.
    static const char* const _mime_regex[26][3];
    /// Type text to (pattern, MIME type), all rows, built once in table order.
    static const std::multimap<std::string, std::pair<std::string, std::string>> _type_table;
    static constexpr int MimeTableSize() { return 26; }

    std::string location_;
    std::string name_;

private:
    static std::multimap<std::string, std::pair<std::string, std::string>> CreateTypeTable();
};

}  // namespace Orlo
