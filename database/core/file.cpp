/*
 * Turns rows of the `file` table into objects and back, and removes the file on disk along with
 * its row. The static finders return a statement already stepped to its first row; the
 * connection's status then says whether there is a row, and a constructor reads it through Read.
 * The setters change only the object in memory until Write stores it. An id of 0 marks a record
 * that has no row yet, which decides between insert and update.
 */
#include "database/core/file.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/core/std_regex.h"
#include "utils/files/orlo_file.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

namespace {

[[noreturn]] void NotFound(CDatabase& db) {
    throw CError(db.Status(), "CFile object not found", 3, "Orlo::DB::CFile::CFile");
}

std::optional<std::string> Text(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// The pointer leads into the optional's own string, so it holds only while that text is neither
// changed nor destroyed.
const char* CText(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
}

bool SameText(const std::optional<std::string>& a, const char* b) {
    if (!a || !b) return !a && !b;
    return *a == b;
}

}  // namespace

CFile::CFile(CDatabase& db, const fs::path& path, EFileOwnerType ownerType, int32_t ownerId,
             const char* title, const char* description)
    : IteratableRecord(db) {
    const std::string name = path.string();
    // FindByType has already made the first step, so the loop tests the status before it steps
    // again. The status belongs to the connection: another statement stepped in the body would
    // upset the loop's condition.
    for (auto stmt = FindByType(db, ownerId, ownerType); db.Status() == DB_ROW; db.Step(stmt)) {
        CFile row(db, stmt);
        if (!row.file_.pathname || !EqualsIgnoringAsciiCase(*row.file_.pathname, name)) continue;
        *this = row;
        // The copied row brings its id with it, so a later Write updates that row instead of
        // adding a second one that differs only in case.
        file_.pathname = name;  // the caller's spelling of the name wins
        // A null title or description is a value too: it clears the text taken over from the row.
        if (!SameText(file_.title, title)) file_.title = Text(title);
        if (!SameText(file_.description, description)) file_.description = Text(description);
        return;
    }
    file_.pathname = name;
    file_.title = Text(title);
    file_.description = Text(description);
    SetOwner(ownerType, ownerId);
}

CFile::CFile(CDatabase& db, StmtPtr stmt) : IteratableRecord(db) {
    if (db.Status() != DB_ROW) NotFound(db);
    Read(std::move(stmt));
}

CFile::CFile(CDatabase& db, int32_t id) : IteratableRecord(db) {
    // The empty record belongs to the project type with owner id 0, while FindByParentId looks for
    // project files under owner id 1, so set the owner before writing.
    if (id == 0) return;
    auto stmt = Find(db, id);
    if (db.Status() != DB_ROW) NotFound(db);
    Read(std::move(stmt));
}

int CFile::Read(StmtPtr stmt) {
    CDatabase& db = DB();
    int32_t id = 0, ownerType = 0, ownerId = 0;
    const char* text = nullptr;
    db.GetColumn(stmt, &id, "file_id");
    id_ = id;
    db.GetColumn(stmt, &ownerType, "owner_type");
    ownerType_ = static_cast<EFileOwnerType>(ownerType);
    db.GetColumn(stmt, &ownerId, "owner_id");
    ownerId_ = ownerId;
    // The pathname must be read before the title, because a row without a title gets the file
    // name's stem: "site.png" gives "site". A later Write stores that stem as the title.
    db.GetColumn(stmt, &text, "pathname");
    if (text) file_.pathname = text;
    db.GetColumn(stmt, &text, "title");
    if (text)
        file_.title = text;
    else
        file_.title = FileName().stem().string();
    db.GetColumn(stmt, &text, "description");
    if (text) file_.description = text;
    return db.Status();
}

int CFile::Write() const {
    CDatabase& db = DB();
    StmtPtr stmt;
    // Both statements number the shared values ?2 to ?6 alike, so one set of binds serves either;
    // only the update has an id to bind as ?1.
    if (id_ != 0) {
        stmt = db.Prepare(
            "UPDATE file SET owner_id = ?2, owner_type = ?3, pathname = ?4, title = ?5, description = ?6 "
            "WHERE "
            "file_id = ?1");
        db.Bind(stmt, 1, id_);
    } else {
        stmt = db.Prepare(
            "INSERT INTO file (file_id, owner_id, owner_type, pathname, title, description) VALUES (NULL, "
            "?2, ?3, "
            "?4, ?5, ?6)");
    }
    db.Bind(stmt, 2, ownerId_);
    db.Bind(stmt, 3, static_cast<int32_t>(ownerType_));
    db.Bind(stmt, 4, CText(file_.pathname));
    db.Bind(stmt, 5, CText(file_.title));
    db.Bind(stmt, 6, CText(file_.description));
    const int status = StepWrite(stmt);
    return status;
}

// Ids are not compared, so a new record equals the stored row it would duplicate, by the same test
// the path constructor uses. Two records without a pathname are equal when their owners match.
bool CFile::operator==(const IteratableRecord& other) const {
    const CFile* same = SameClass(*this, other);
    if (!same) return false;
    const CFile& o = *same;
    if (ownerType_ != o.ownerType_ || ownerId_ != o.ownerId_) return false;
    if (!file_.pathname || !o.file_.pathname) return !file_.pathname && !o.file_.pathname;
    return EqualsIgnoringAsciiCase(*file_.pathname, *o.file_.pathname);
}

CFile& CFile::SetTitle(const char* title) {
    file_.title = Text(title);
    return *this;
}

CFile& CFile::SetDescription(const char* description) {
    file_.description = Text(description);
    return *this;
}

CFile& CFile::SetPathname(const fs::path& path) {
    file_.pathname = path.string();
    return *this;
}

void CFile::SetOwner(EFileOwnerType type, int32_t id) {
    ownerType_ = type;
    ownerId_ = id;
}

void CFile::GetOwner(EFileOwnerType& type, int32_t& id) const {
    type = ownerType_;
    id = ownerId_;
}

fs::path CFile::FileName() const {
    return StoredToNative(file_.pathname.value_or(""));
}

void CFile::Delete(const fs::path& folder) {
    // An empty pathname would make the target the folder itself. Only a whole part ".." counts as
    // climbing out: "a/../b.png" is refused, "a..b.png" is not.
    const std::string stored = file_.pathname.value_or("");
    const auto parts = StoredPathParts(stored);
    const bool escapes =
        IsStoredPathAbsolute(stored) ||
        std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p == ".."; });
    if (stored.empty() || escapes)
        throw CError(-1600, "Refusing to delete a file outside its folder: " + stored, 5,
                     "Orlo::DB::CFile::Delete");
    // The row goes first, so when removing the file throws, the row has already been deleted.
    CRecord::Delete(DB(), "file", id_);
    const fs::path onDisk = ResolveExistingPath(folder / FileName());
    std::error_code ec;
    // The status is that of a link itself, so a link whose target is gone still counts as present
    // and is removed.
    if (!fs::exists(fs::symlink_status(onDisk, ec))) return;
    cfile::chmod(onDisk, 128);
    // A false result without an error code means the file vanished in the meantime, which is as
    // good as deleted.
    if (!fs::remove(onDisk, ec) && ec)
        throw CError(-1600, "Cannot delete " + onDisk.string() + ": " + ec.message(), 5,
                     "Orlo::DB::CFile::Delete");
}

void CFile::GetLikeFiles(const fs::path& path, std::list<fs::path>& files) {
    cfile::GetLikeFiles(path, files, nullptr);
}

StmtPtr CFile::Find(CDatabase& db, int32_t id) {
    return db.Find("file", id);
}

StmtPtr CFile::FindByType(CDatabase& db, int32_t ownerId, EFileOwnerType ownerType) {
    auto stmt = db.Prepare("SELECT * FROM file WHERE owner_id = ?1 AND owner_type = ?2;");
    db.Bind(stmt, 1, ownerId);
    db.Bind(stmt, 2, static_cast<int32_t>(ownerType));
    db.Step(stmt);
    return stmt;
}

StmtPtr CFile::FindByParentId(CDatabase& db, int32_t parent) {
    if (parent == 0) return FindByType(db, 1, FILE_OWNER_PROJECT);
    if (parent < 0) return FindByType(db, -parent, FILE_OWNER_COLLECTION);
    return FindByType(db, parent, FILE_OWNER_GPR_LINE);
}

// Searches the files of every owner. SQLite's LIKE ignores ASCII case by default, so "A.PNG" is
// found, but "a.jpeg" and "a.tiff" fit none of the patterns.
StmtPtr CFile::FindImages(CDatabase& db) {
    auto stmt = db.Prepare(
        "SELECT * FROM file WHERE pathname LIKE ?1 OR pathname LIKE ?2 OR pathname LIKE ?3 OR pathname LIKE "
        "?4 OR "
        "pathname LIKE ?5 COLLATE NOCASE;");
    const char* patterns[] = {"%.png", "%.bmp", "%.jpg", "%.gif", "%.tif"};
    for (int i = 0; i < 5; ++i) db.Bind(stmt, i + 1, patterns[i]);
    db.Step(stmt);
    return stmt;
}

bool CFile::IsType(const fs::path& path, const char* extension) {
    // A plain extension (letters, digits) is compared directly: a line's files are asked about one by one
    // while it is recorded, and building a pattern for each question cost more than the rest of it. The
    // comparison means what the pattern does: any name (on one line) ending in a dot and the extension.
    const std::string_view wanted = extension ? extension : "";
    if (!wanted.empty() && std::all_of(wanted.begin(), wanted.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        })) {
        const std::string name = path.string();
        // Keeps the subtraction below from wrapping around. For "line01.HD" and "hd" the dot is
        // expected at 9 - 2 - 1 = 6, and the two letters after it are compared.
        if (name.size() <= wanted.size()) return false;
        const std::size_t dot = name.size() - wanted.size() - 1;
        return name[dot] == '.' && name.find_first_of("\r\n") == std::string::npos &&
               EqualsIgnoringAsciiCase(std::string_view(name).substr(dot + 1), wanted);
    }
    // Otherwise the extension is a pattern fragment; one that is not a valid pattern is the caller's error.
    return AsCError(-1600, 5, "Orlo::DB::CFile::IsType", [&] {
        // The fragment is appended without a group, so alternatives need their own: "(hd|dt1)",
        // since in "hd|dt1" the second choice would stand for the whole path. An empty or null
        // extension matches text ending in a dot.
        const std::regex pattern(std::string(".*\\.") + (extension ? extension : ""),
                                 std::regex::ECMAScript | std::regex::icase);
        return std::regex_match(path.string(), pattern);
    });
}

bool CFile::SameFile(const fs::path& a, const fs::path& b) {
    if (a == b) return true;
    std::error_code ec;
    const bool aExists = fs::exists(a, ec), bExists = fs::exists(b, ec);
    // Settles the case of one missing file here, because fs::equivalent may report an error for it
    // instead of answering false.
    if (aExists != bExists) return false;
    const bool same = fs::equivalent(a, b, ec);
    if (ec)  // neither exists: there is nothing to compare
        throw CError(-1600, "Cannot compare " + a.string() + " with " + b.string() + ": " + ec.message(), 5,
                     "Orlo::DB::CFile::SameFile");
    return same;
}

std::string CFile::AlphaPart(const char* text) {
    return CDatabase::AlphaPart(text);
}

int32_t CFile::NumPart(const char* text) {
    return CDatabase::NumPart(text);
}

}  // namespace Orlo::DB
