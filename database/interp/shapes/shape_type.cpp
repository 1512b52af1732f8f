/*
 * Keeps one kind of shape in memory and moves it between its database row and an owned copy of the
 * values. Lookups by id, title or code leave the statement on its first match, and the
 * constructors check the database status before reading from it. A new kind is first checked
 * against the existing rows and stays unwritten, with row id 0, until Write inserts it; after that
 * Write updates. The title and description are separate heap copies, so records share no text.
 */
#include "database/interp/shapes/shape_type.h"

#include <cstring>
#include <ostream>
#include <string>
#include <utility>

#include "database/interp/savepoint_guard.h"
#include "utils/core/chelper.h"
#include "utils/core/file_type.h"
#include "utils/core/orlo_error.h"

namespace Orlo::DB {

namespace {

std::unique_ptr<char[]> Dup(const char* text) {
    // The array is released with delete[], so orlo_strdup has to allocate with new[].
    return std::unique_ptr<char[]>(orlo_strdup(text));
}

/// At most six characters of the code, terminated.
void CopyCode(char (&to)[7], const char* code) {
    // Zeroing all seven bytes keeps the last one as terminator and pads short codes. "POLYLINE" is
    // cut to "POLYLI", and a null code gives an empty name.
    std::memset(to, 0, sizeof to);
    if (code) std::memcpy(to, code, strnlen(code, 6));
}

}  // namespace

CShapeType::CShapeType(CDatabase& db, StmtPtr stmt) : CRecord(db) {
    if (db.Status() == DB_ROW) Read(std::move(stmt));
}

CShapeType::CShapeType(CDatabase& db, int32_t id) : CRecord(db) {
    auto stmt = Find(db, id);
    // A missing id is an error here, while the constructor by title leaves an empty record
    // instead.
    if (db.Status() != DB_ROW)
        throw CError(101, "No shape type with id " + std::to_string(id) + " - cannot construct.", 5,
                     "CShapeType ctor");
    Read(stmt);
}

CShapeType::CShapeType(CDatabase& db, const char* title) : CRecord(db) {
    auto stmt = Find(db, title);
    if (db.Status() == DB_ROW) Read(stmt);
}

CShapeType::CShapeType(CDatabase& db, const char* code, int32_t nvertices, const char* title,
                       const char* description)
    : CRecord(db) {
    // The packed code is the kind's identity and the title its lookup key: neither may name a second
    // row. Codes differing only in case pack alike.
    char six[7];
    CopyCode(six, code);
    // Packs the code after it is cut to six characters, so the number matches the name that gets
    // stored. Codes that differ only from the seventh character on count as the same kind.
    const auto uid = static_cast<int32_t>(Str2UID(six));
    auto same = db.Prepare("SELECT * FROM shape_type WHERE uid_int = ?1 OR name = ?2 OR title = ?3");
    db.Bind(same, 1, uid);
    db.Bind(same, 2, six);
    // A null title is looked up as empty text, so it collides with a row whose title is empty.
    db.Bind(same, 3, title ? title : "");
    if (db.Step(same) == DB_ROW) throw CError(100, "Object already exists.", 3, "In CShapeType ctor.");
    shape_.uid_int = uid;
    CopyCode(shape_.name, six);
    shape_.nvertices = nvertices;
    shape_.title = Dup(title);
    shape_.description = Dup(description);
}

CShapeType::CShapeType(const CShapeType& other) : CRecord(other) {
    Copy(other);
}

CShapeType& CShapeType::operator=(const CShapeType& other) {
    // Free would otherwise destroy the texts before Copy could duplicate them.
    if (this == &other) return *this;
    Free();
    Copy(other);
    return *this;
}

CShapeType::~CShapeType() = default;

void CShapeType::Copy(const CShapeType& other) {
    shape_.description = Dup(other.shape_.description.get());
    shape_.title = Dup(other.shape_.title.get());
    std::memcpy(shape_.name, other.shape_.name, sizeof shape_.name);
    shape_.uid_int = other.shape_.uid_int;
    shape_.nvertices = other.shape_.nvertices;
    // The copy stands for the same row, so writing it updates that row; copying a shape, in
    // contrast, resets the id.
    id_ = other.id_;
}

void CShapeType::Free() {
    shape_.description.reset();
    shape_.title.reset();
}

StmtPtr CShapeType::Find(const char* code) const {
    auto stmt = DB().Prepare("SELECT * FROM shape_type WHERE name = ?1");
    DB().Bind(stmt, 1, code ? code : "");
    // Stepped once, so the caller learns from the database status whether a row was found and can
    // read it at once.
    DB().Step(stmt);
    return stmt;
}

StmtPtr CShapeType::Find(CDatabase& db, const char* title) {
    auto stmt = db.Prepare("SELECT * FROM shape_type WHERE title = ?1");
    db.Bind(stmt, 1, title ? title : "");
    db.Step(stmt);
    return stmt;
}

StmtPtr CShapeType::Find(CDatabase& db, int32_t id) {
    return db.Find("shape_type", id);
}

void CShapeType::Show(std::ostream& out) const {
    // A missing text is shown as empty, because streaming a null character pointer is undefined.
    auto text = [](const std::unique_ptr<char[]>& s) { return s ? s.get() : ""; };
    out << "title:\t" << text(shape_.title) << '\n'
        << "desc:\t" << text(shape_.description) << '\n'
        << "uid_int:\t" << shape_.uid_int << '\n'
        << "name:\t" << shape_.name << '\n'
        << "nvertices:\t" << shape_.nvertices << '\n';
}

int CShapeType::Read(StmtPtr stmt) {
    CDatabase& db = DB();
    int32_t id = 0;
    db.GetColumn(stmt, &id, "shape_type_id");
    id_ = id;
    db.GetColumn(stmt, &shape_.uid_int, "uid_int");
    const char* text = nullptr;
    db.GetColumn(stmt, &text, "name");
    if (text) CopyCode(shape_.name, text);
    // Cleared before each column, so a column that delivers no text cannot pick up the previous
    // one's. The texts are copied straight away instead of keeping the statement's pointers.
    text = nullptr;
    db.GetColumn(stmt, &text, "title");
    shape_.title = Dup(text);
    text = nullptr;
    db.GetColumn(stmt, &text, "description");
    shape_.description = Dup(text);
    db.GetColumn(stmt, &shape_.nvertices, "nvertices");
    return db.Status();
}

int CShapeType::Write() const {
    CDatabase& db = DB();
    SavePointGuard guard("shape_type", db);
    StmtPtr stmt;
    if (id_ != 0) {
        // Both statements number the shared values ?2 to ?6 alike, so one set of binds below
        // serves either; only the update uses ?1 for the row id.
        stmt = db.Prepare(
            "UPDATE shape_type SET uid_int = ?2, name = ?3, title = ?4, description = ?5, nvertices = ?6 "
            "WHERE shape_type_id = ?1;");
        db.Bind(stmt, 1, id_);
    } else {
        stmt = db.Prepare(
            "INSERT INTO shape_type (shape_type_id, uid_int, name, title, description, nvertices) VALUES "
            "(NULL, ?2, ?3, ?4, ?5, ?6);");
    }
    db.Bind(stmt, 2, shape_.uid_int);
    db.Bind(stmt, 3, shape_.name);
    db.Bind(stmt, 4, shape_.title.get());
    db.Bind(stmt, 5, shape_.description.get());
    db.Bind(stmt, 6, shape_.nvertices);
    const int32_t before = id_;
    try {
        const int status = StepWrite(stmt);
        guard.Release();
        return status;
    } catch (...) {
        // An insert may already have set a new id when a later step throws. Its row is undone with
        // the savepoint, so the old id has to return or the next Write would update a row that
        // isn't there.
        id_ = before;
        throw;
    }
}

}  // namespace Orlo::DB
