/*
 * Classifies a file by matching its extension against one fixed table of patterns, whose rows give
 * both an item type and a MIME type. Those two lookups share a helper that returns the first
 * matching row, while the image test looks at image rows alone and ignores case. The patterns are
 * compiled once, on first use, and kept until the program ends. Name ordering is delegated to the
 * core text helpers.
 */
#include "container/qrb_item.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "utils/core/chelper.h"
#include "utils/core/std_regex.h"

namespace Orlo {

namespace fs = std::filesystem;

// Row order matters because the first match wins. A pattern must cover the whole extension, so
// .docx fails the .doc row and matches the one after it. The count 26 is repeated in the class
// declaration, in MimeTableSize and in the helpers below, and all must change together.
const char* const QRBItem::_mime_regex[26][3] = {
    {"GPS", R"(\.[Gg][Pp][Ss])", "text/vnd.orlo.gps"},
    {"TOPO", R"(\.[Tt][Oo][Pp])", "text/vnd.orlo.topo"},
    {"WPT", R"(\.[Ww][Pp][Tt])", "text/vnd.orlo.wpt"},
    {"XYZ", R"(\.[Xx][Yy][Zz])", "text/vnd.orlo.xyz"},
    {"HD", R"(\.[Hh][Dd]2?)", "text/vnd.orlo.hd"},
    {"JQL", R"(\.[Jj][Qq][Ll])", "text/vnd.orlo.jql"},
    {"DT", R"(\.[Dd][Tt][12])", "application/vnd.orlo.dt"},
    {"QRB", R"(\.[Qq][Rr][Bb])", "application/vnd.orlo.qrb"},
    {"AUDIO", R"(\.[Ww][Aa][Vv])", "audio/vnd.wave"},
    {"AUDIO", R"(\.[Mm][Pp]3)", "audio/mpeg"},
    {"AUDIO", R"(\.[Oo][Gg][Gg])", "audio/ogg"},
    {"IMAGE", R"(\.[Gg][Ii][Ff])", "image/gif"},
    {"IMAGE", R"(\.[Pp][Nn][Gg])", "image/png"},
    {"IMAGE", R"(\.[Jj][Pp][Ee]?[Gg])", "image/jpeg"},
    {"IMAGE", R"(\.[Tt][Ii][Ff][Ff]?)", "image/tiff"},
    {"VIDEO", R"(\.[Mm][Pp][Ee]?[Gg])", "video/mpeg"},
    {"VIDEO", R"(\.[Aa][Vv][Ii])", "video/x-msvideo"},
    {"INI", R"(\.[Ii][Nn][Ii])", "text/plain"},
    {"TEXT", R"(\.[Tt][Xx][Tt])", "text/plain"},
    {"DOC", R"(\.[Dd][Oo][Cc])", "application/vnd.ms-word"},
    {"DOC", R"(\.[Dd][Oo][Cc][Xx])",
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"EXCEL", R"(\.[Xx][Ll][Ss])", "application/vnd.ms-excel"},
    {"EXCEL", R"(\.[Xx][Ll][Ss][Xx])", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"RTF", R"(\.[Rr][Tt][Ff])", "text/richtext"},
    {"HTML", R"(\.[Hh][Tt][Mm][Ll]?)", "text/html"},
    {"PDF", R"(\.[Pp][Dd][Ff])", "application/pdf"},
};

std::multimap<std::string, std::pair<std::string, std::string>> QRBItem::CreateTypeTable() {
    std::multimap<std::string, std::pair<std::string, std::string>> table;
    for (const auto& row : _mime_regex) table.emplace(row[0], std::make_pair(row[1], row[2]));
    return table;
}

// The rows are constant-initialized, so they are ready before this dynamic initialization reads
// them.
const std::multimap<std::string, std::pair<std::string, std::string>> QRBItem::_type_table =
    QRBItem::CreateTypeTable();

namespace {

/// The rows' patterns compiled once: case-sensitive as written, and case-blind for the image test.
struct CompiledRows {
    std::vector<std::regex> exact;
    std::vector<std::regex> blind;
};

// The static is filled from the first call's table and later arguments are ignored, which works
// because both callers pass the same one. Index i in either vector is row i of the table.
const CompiledRows& Rows(const char* const (&table)[26][3]) {
    static const CompiledRows rows = [&] {
        CompiledRows r;
        for (const auto& row : table) {
            r.exact.emplace_back(row[1]);
            r.blind.emplace_back(row[1], std::regex::ECMAScript | std::regex::icase);
        }
        return r;
    }();
    return rows;
}

// Just the last suffix counts, dot included: a.b.png gives .png, while a name such as .gps has no
// extension at all.
std::string Extension(const std::string& file) {
    return fs::path(file).extension().string();
}

}  // namespace

QRBItem::QRBItem(const std::string& location)
    : location_(location), name_(fs::path(location).stem().string()) {}

int QRBItem::NumPart(const std::string& text) {
    return FirstNumberIn(text);
}

std::string QRBItem::AlphaPart(const std::string& text) {
    return std::string(TextBeforeFirstDigit(text));
}

bool QRBItem::NameLess(const std::string& a, const std::string& b) {
    return FirstNumberNaturalLess(a, b);
}

bool QRBItem::IsImage(const std::string& path) {
    const std::string ext = Extension(path);
    const CompiledRows& rows = Rows(_mime_regex);
    for (int i = 0; i < MimeTableSize(); ++i) {
        if (std::string(_mime_regex[i][0]) == "IMAGE" && std::regex_match(ext, rows.blind[i])) return true;
    }
    return false;
}

// With collection proj and path proj/a.HD the match is at 0, rest is 0 + 4 + 1 = 5 and the result
// is a.HD. A path that ends with the collection text gives an empty string; an empty collection or
// no match returns the path unchanged.
std::string QRBItem::CollectionRelative(const std::string& collection, const std::string& path) {
    const std::size_t at = path.find(collection);
    if (collection.empty() || at == std::string::npos) return path;
    const std::size_t rest = at + collection.size() + 1;
    return rest >= path.size() ? std::string() : path.substr(rest);
}

namespace {
int MatchingRow(const char* const (&table)[26][3], const std::string& file) {
    const std::string ext = Extension(file);
    if (ext.empty()) return -1;
    const CompiledRows& rows = Rows(table);
    for (int i = 0; i < 26; ++i) {
        if (std::regex_match(ext, rows.exact[i])) return i;
    }
    return -1;
}
}  // namespace

std::string QRBItem::ItemType(const std::string& file) {
    const int row = MatchingRow(_mime_regex, file);
    return row < 0 ? "unknown" : _mime_regex[row][0];
}

// Looks up the row rather than the item type, since one type such as AUDIO has several MIME types.
std::string QRBItem::MimeType(const std::string& file) {
    const int row = MatchingRow(_mime_regex, file);
    return row < 0 ? std::string() : _mime_regex[row][2];
}

}  // namespace Orlo
