/*
 * Keeps a grid file as an XML document with one cursor and, beside it, an index of linesets,
 * lines, data files and positions. Load checks the head of the document, takes the data folder
 * text and the GPS relationship, and then has RebuildIndex walk the lines under Data. The methods
 * share the cursor, so a loop over siblings works only if whatever it calls brings the cursor back
 * to the element it was on. Faults of structure are thrown as CError, while an absent child value
 * gives false.
 */
#include "gridfile/qrb_jql.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>
#include <system_error>
#include <type_traits>

#include "gridfile/blocks/mapper_settings.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/number_text.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo {

namespace Detail {
const char* const kQrbJqlSource = "qrb_jql";
}

namespace {

constexpr const char* kNavigation = "Malformed JQL file: XML file navigation failure.";
constexpr const char* kNoData = "Malformed JQL file: <ORLO_JQL><Data> not found.";
// The backslashes keep the question marks before the closing bracket from forming a trigraph,
// which older language standards would turn into a brace.
constexpr const char* kNoLineSet = "Malformed JQL file: <LineSet name=?\?\?> not found.";

// Must never return: WholeText ends on this call without a return value. Severity is 5 unless the
// caller passes another; Load passes 3 for an empty name or a file that is not found.
[[noreturn]] void Throw(int code, const std::string& message, int severity = 5) {
    throw CError(code, message, severity, Detail::kQrbJqlSource);
}

}  // namespace

QrbJql::QrbJql() = default;
QrbJql::~QrbJql() = default;

int QrbJql::Load(const fs::path& path) {
    return Load(path.string().c_str());
}

// Answers 1 when the index was built without a later sequence being flagged and -1 when one was;
// in both cases the document is loaded and indexed. Every other failure is thrown, with its own
// code for each step.
int QrbJql::Load(const char* file_name) {
    if (!file_name) Throw(-1, "Null parameter not allowed.");
    if (!*file_name) Throw(-2, "Need JQL file name.", 3);
    // The error_code forms keep filesystem_error from escaping, so a bad path reaches the caller
    // as a CError like the other failures.
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(file_name), ec);
    if (ec) Throw(-3, std::string(file_name) + "JQL file problem: File not found.", 3);
    if (!fs::exists(fs::status(absolute, ec)))
        Throw(-3, absolute.string() + "JQL file problem: File not found.", 3);
    if (!LoadXmlJql(absolute)) Throw(-4, absolute.string() + " file not loaded.");
    std::string root;
    // An empty attribute name asks for the name of the element, a null one for its text, and any
    // other for that attribute's value.
    if (!GetNodeTxt(root, "") || root != "ORLO_JQL") Throw(-5, "Malformed JQL file: <ORLO_JQL> not found.");
    bool first = true;
    if (!NextNode(first, "Data")) Throw(-6, kNoData);
    if (!NextNode(first, "DataDirPath"))
        Throw(-7, "Malformed JQL file: <ORLO_JQL><Data><DataDirPath> not found.");
    std::string dir;
    // A folder element without readable text is no error: the path stays empty and DataDir then
    // answers the grid's own folder.
    data_dir_text_ = GetNodeTxt(dir, nullptr) ? fs::path(dir) : fs::path();
    if (!ParentNode("Data")) Throw(-9, kNavigation);
    LoadGpsRelationship();
    // Set only after the checks above have passed, so a file rejected by them leaves the former
    // path in place.
    jql_path_ = absolute;
    return RebuildIndex(0) ? 1 : -1;
}

// Leaves the cursor on the Line, or on the last element reached when it answers false. An empty
// line name matches the first Line, because FindSubnode takes an empty value as no condition.
bool QrbJql::GotoLineNode(const std::string* lineset, std::string line) {
    if (!GotoNode(fs::path("/ORLO_JQL") / "Data", false)) return false;
    if (lineset && !lineset->empty()) {
        if (!FindSubnode("LineSet", "name", *lineset)) return false;
    } else {
        // The first LineSet; a grid without any (as the field writer leaves it, and as an import keeps
        // it) holds its lines directly in Data, its one lineset, the one the index keys "". Where
        // LineSets exist, lines beside them are no part of the grid and are not looked for.
        FindSubnode("LineSet", "", "");
    }
    return FindSubnode("Line", "name", line);
}

std::string QrbJql::NumberText(double value) const {
    if (float_numbers_) {
        // The short form of the grid files: as few digits as give the value back. Six significant digits,
        // as single precision prints them, would move a UTM-sized coordinate by metres on every save.
        char buffer[64];
        // The shortest form of a double needs at most 24 characters, so the buffer cannot run out
        // and the error code is not examined.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    }
    return Orlo::NumberText::General(value, 17);
}

// Nine significant digits are enough to give any float back. The number form flag has no effect on
// this overload, only on the double one.
bool QrbJql::SetNodeVal(float value, const char* attribute) {
    return SetNodeTxt(Orlo::NumberText::General(value, 9), attribute);
}

bool QrbJql::SetNodeVal(double value, const char* attribute) {
    return SetNodeTxt(NumberText(value), attribute);
}

// The iterator must not be the end of the map. ReadPositions sorts its list, so the back is the
// greatest position and not merely the last one in the document.
JqlLinePos QrbJql::Last(FileMap::const_iterator it) const {
    // A data file without positions answers a position that is not valid rather than reading past the end.
    if (it->second.empty()) return JqlLinePos();
    return it->second.back();
}

fs::path QrbJql::GridFolder() const {
    return jql_path_.parent_path();
}

// Without a loaded file there is no grid folder, and the answer is false for every path.
bool QrbJql::InsideGridFolder(const fs::path& path) const {
    return !jql_path_.empty() && IsInsideFolder(GridFolder(), path);
}

// Resolves the stored folder against the grid's folder and never answers a path that
// InsideGridFolder refuses. With the grid in /g/site, "data/" gives /g/site/data, while "../other"
// becomes /g/other, is refused, and gives /g/site.
fs::path QrbJql::DataDir() const {
    const fs::path grid = GridFolder();
    if (data_dir_text_.empty()) return grid;
    const fs::path stored = StoredToNative(data_dir_text_.string());
    // A path that is absolute in its stored form but has no root here would be joined to the grid
    // folder as if it were relative.
    if (IsStoredPathAbsolute(data_dir_text_.string()) && !stored.has_root_directory())
        return grid;  // "C:\..."
    // Normalizing comes before the inside test so that ".." parts are resolved first. It works on
    // the text alone and does not follow symbolic links.
    fs::path candidate = (grid / stored).lexically_normal();
    if (!candidate.has_filename())
        candidate = candidate.parent_path();  // the writer keeps a trailing separator
    if (!InsideGridFolder(candidate)) return grid;
    return candidate;
}

bool QrbJql::Empty() const {
    return !HasGpsRelationship() && linesets_.empty() && jql_path_.empty();
}

// One output line per data file. Only the first part of the line key is printed, so lines that
// differ in the second part alone look the same.
void QrbJql::Dump(std::ostream& out) const {
    for (const auto& [lineset, lines] : linesets_)
        for (const auto& [key, files] : lines)
            for (const auto& [file, positions] : files) {
                out << "[" << lineset << "][" << key.first << "][" << file.string() << "]";
                // The cast selects the output operator of the base class instead of one for
                // JqlLinePos.
                for (const JqlLinePos& p : positions) out << static_cast<const IPosition&>(p);
                out << "\n";
            }
}

// ---- The GPS-to-data relationship ----

namespace {
Transform::SCoordinateRelationship DefaultRelationship() {
    return Transform::SCoordinateRelationship(
        S2DPoint(0, 0), S2DPoint(0, 0), S2DPoint(10, 10), S2DPoint(10, 10), 0.0,
        Transform::SCoordinateRelationship::EType::eSecondaryDestination);
}
}  // namespace

// After a normal return the relationship exists only when the settings block was read in full and
// GPS is enabled. A block with a child missing counts as having none. The cursor is moved, which
// is why RebuildIndex finds Data again by itself.
void QrbJql::LoadGpsRelationship() {
    if (!gps_relationship_)
        gps_relationship_ = std::make_unique<Transform::SCoordinateRelationship>(DefaultRelationship());
    JqlVadroMapperSettings settings;
    if (!settings.Read(*this) || !settings.GpsEnabled()) {
        gps_relationship_.reset();
        return;
    }
    settings.GetGpsToDataRelationship(*gps_relationship_);
}

bool QrbJql::HasGpsRelationship() const {
    return gps_relationship_ != nullptr;
}

bool QrbJql::GetGpsToDataRelationship(Transform::SCoordinateRelationship& out) const {
    if (!gps_relationship_) return false;
    out = *gps_relationship_;
    return true;
}

bool QrbJql::SetGpsToDataRelationship(Transform::SCoordinateRelationship relationship) {
    if (!gps_relationship_)
        gps_relationship_ = std::make_unique<Transform::SCoordinateRelationship>(DefaultRelationship());
    // Starts from fresh settings, not from the block in the file, and Write stores every child.
    // Those that the conversion leaves alone therefore take the initial values of a new
    // JqlVadroMapperSettings.
    JqlVadroMapperSettings settings;
    settings.SetGpsToDataRelationship(relationship);
    if (!settings.Write(*this)) return false;
    *gps_relationship_ = relationship;
    return true;
}

// ---- Paths of elements and sub-node values ----

bool QrbJql::GotoNode(const fs::path& path, bool create) {
    // For "/ORLO_JQL/Data" the parts are the root, ORLO_JQL and Data. The cursor climbs until
    // there is no parent, the root part is skipped, and the rest are looked up as children. On
    // failure the cursor stays at the last element reached, and elements already appended stay in
    // the document.
    auto it = path.begin();
    if (path.has_root_directory()) {
        while (ParentNode(nullptr)) {
        }
        if (path.has_root_name()) ++it;
        ++it;
    }
    for (; it != path.end(); ++it) {
        const std::string element = it->string();
        // A trailing separator gives an empty last part, which must not be looked up as an element
        // name.
        if (element.empty() || element == ".") continue;
        if (element == "..") {
            if (!ParentNode(nullptr)) return false;
            continue;
        }
        if (!ChildNode(element.c_str(), create ? FindOrAppend : Find)) return false;
    }
    return true;
}

// Puts the cursor on the first matching child, or back where it was when there is none. An empty
// attribute or value accepts the first child of that name, so this cannot be used to look for an
// attribute that is empty.
bool QrbJql::FindSubnode(std::string element, std::string attribute, std::string value) {
    bool first = true;
    while (NextNode(first, element.c_str())) {
        if (attribute.empty() || value.empty()) return true;
        std::string text;
        if (GetNodeTxt(text, attribute.c_str()) && text == value) return true;
    }
    // The flag is still true when no such child exists; the cursor never went down then, and
    // climbing would lose the caller's place.
    if (!first) ParentNode(nullptr);
    return false;
}

bool QrbJql::IsNode(std::string name) {
    std::string current;
    return GetNodeTxt(current, "") && current == name;
}

// The output is empty when the child is missing. Once the child was found, the cursor climbs back
// whether or not the value could be read, so reads can be chained.
bool QrbJql::GetSubNodeText(std::string& out, std::string child, const char* attribute) {
    out.clear();
    // Only a child counts: a following sibling of the same name is another element's value.
    if (!ChildNode(child.c_str(), Find)) return false;
    const bool read = GetNodeTxt(out, attribute);
    ParentNode(nullptr);
    return read;
}

// Overwrites the first child of that name, or appends one, and then returns to the parent so that
// further children can be written from the same place.
bool QrbJql::SetSubNodeText(std::string value, std::string child, const char* attribute) {
    if (!ChildNode(child.c_str(), FindOrAppend)) return false;
    if (!SetNodeTxt(std::move(value), attribute)) return false;
    return ParentNode(nullptr);
}

namespace {
/// Whole-text conversion, whatever the user's locale; text that does not convert is a fault of the file,
/// reported as ours.
template <typename Number>
Number WholeText(const std::string& text, const std::string& child) {
    // The count of characters used must equal the length, so "12 m" is refused as a double and
    // "12.5" as an int. Leading blanks are tested separately, since a converter may skip them and
    // still count them as used.
    std::size_t used = 0;
    const bool blank = text.empty() || std::isspace(static_cast<unsigned char>(text.front()));
    if constexpr (std::is_floating_point_v<Number>) {
        const double value = Orlo::NumberText::ToDouble(text, &used);
        if (!blank && used == text.size()) return static_cast<Number>(value);
    } else {
        const long long value = Orlo::NumberText::ToInteger(text, &used);
        // The conversion goes through long long, so a number too large for the target is caught
        // here and not cut off: 3000000000 throws for an int.
        if (!blank && used == text.size() && value >= std::numeric_limits<Number>::min() &&
            value <= std::numeric_limits<Number>::max())
            return static_cast<Number>(value);
    }
    Throw(-39, "Malformed JQL file: Unable to read <" + child + "> value \"" + text + "\".");
}
}  // namespace

// A missing child gives false and leaves the output alone; text that is present but is no number
// throws. The name is copied, not moved, because the error message still needs it.
bool QrbJql::GetSubNodeValue(int& out, std::string child, const char* attribute) {
    std::string text;
    if (!GetSubNodeText(text, child, attribute)) return false;
    out = WholeText<int>(text, child);
    return true;
}

bool QrbJql::GetSubNodeValue(double& out, std::string child, const char* attribute) {
    std::string text;
    if (!GetSubNodeText(text, child, attribute)) return false;
    out = WholeText<double>(text, child);
    return true;
}

// Unlike the numbers, unknown text such as "Yes" does not throw: it gives false and leaves the
// output alone, so callers see it as a missing value.
bool QrbJql::GetSubNodeValue(bool& out, std::string child, const char* attribute) {
    std::string text;
    if (!GetSubNodeText(text, std::move(child), attribute)) return false;
    if (text == "Y" || text == "y" || text == "1") {
        out = true;
        return true;
    }
    if (text == "N" || text == "n" || text == "0") {
        out = false;
        return true;
    }
    return false;
}

bool QrbJql::SetSubNodeValue(int value, std::string child, const char* attribute) {
    return SetSubNodeText(Orlo::NumberText::Integer(value), std::move(child), attribute);
}

bool QrbJql::SetSubNodeValue(double value, std::string child, const char* attribute) {
    return SetSubNodeText(NumberText(value), std::move(child), attribute);
}

bool QrbJql::SetSubNodeValue(float value, std::string child, const char* attribute) {
    return SetSubNodeText(Orlo::NumberText::General(value, 9), std::move(child), attribute);
}

bool QrbJql::SetSubNodeValue(bool value, std::string child, const char* attribute) {
    return SetSubNodeText(value ? "Y" : "N", std::move(child), attribute);
}

bool QrbJql::SetSubNodeValue(unsigned long value, std::string child, const char* attribute) {
    return SetSubNodeText(Orlo::NumberText::Integer(value), std::move(child), attribute);
}

// ---- The index ----

void QrbJql::ClimbToData(int code) {
    // Covers a cursor below the root, on the root itself and anywhere else, so callers need not
    // restore it first. The code is the caller's, so the error tells which operation failed.
    if (!ParentNode("ORLO_JQL") && !IsNode("ORLO_JQL")) GotoNode("/ORLO_JQL", false);
    bool first = true;
    if (!NextNode(first, "Data")) Throw(code, kNoData);
}

bool QrbJql::RebuildIndex(unsigned options) {
    // The old index is dropped first, so an exception further on leaves only the part read so far.
    linesets_.clear();
    rename_log_.Clear();
    bool later_sequence = false;
    ClimbToData(-20);
    {
        LineMap loose;
        ReadLines(loose, options, later_sequence);
        // Lines held directly in Data go under the empty name. The entry is made only when there
        // are such lines, so its presence means that some were found.
        if (!loose.empty()) linesets_[""] = std::move(loose);
    }
    bool first = true;
    while (NextNode(first, "LineSet")) {
        std::string name;
        if (!GetNodeTxt(name, "name")) Throw(-21, kNoLineSet);
        // LineSets of the same name add to one map, and a LineSet without lines still gets an
        // entry.
        ReadLines(linesets_[name], options, later_sequence);
    }
    if (!first && !ParentNode(nullptr)) Throw(-22, kNavigation);
    return !later_sequence;
}

void QrbJql::ReadLines(LineMap& lines, unsigned options, bool& later_sequence) {
    // Adds to the map without clearing it. ReadLine has to leave the cursor on its Line, since the
    // next step goes on from there; after the last one the cursor climbs back to the parent.
    bool first = true;
    while (NextNode(first, "Line")) ReadLine(lines, options, later_sequence);
    if (!first && !ParentNode(nullptr)) Throw(-10, kNavigation);
}

void QrbJql::ReadPositions(std::list<JqlLinePos>& positions) {
    positions.clear();
    bool first = true;
    while (NextNode(first, "Position")) {
        JqlLinePos position;
        // One unreadable position rejects the whole file; it is not skipped.
        if (!PosInfo(position))
            Throw(-16, "Malformed JQL file: Unable to read <Position X=? Y=? Z=? ...> entry.");
        positions.push_back(position);
    }
    if (!first && !ParentNode(nullptr)) Throw(-17, kNavigation);
    positions.sort();  // stable: equal values keep document order
}

}  // namespace Orlo
