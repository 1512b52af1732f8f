/*
 * Loads and stores rows of `colour`, which hold red, green and blue in separate columns while the
 * object keeps them packed in one integer. Construction fills the object through `Read`, which
 * packs with `Set`. `Write` unpacks the components again and runs under a savepoint, inserting
 * when `id_` is 0 and updating otherwise.
 */
#include "database/interp/shapes/colour.h"

#include <cstring>
#include <ostream>
#include <string>
#include <utility>

#include "database/interp/savepoint_guard.h"
#include "utils/core/orlo_error.h"

namespace Orlo::DB {

namespace {

/// At most 31 characters and the terminator, whatever the length of the stored text.
void CopyName(char (&to)[32], const char* text) {
    // Clearing all 32 bytes first supplies the terminator, since at most 31 are copied.
    std::memset(to, 0, sizeof to);
    std::memcpy(to, text, strnlen(text, sizeof to - 1));
}

}  // namespace

CColour::CColour(CDatabase& db, StmtPtr stmt) : CRecord(db) {
    if (db.Status() == DB_ROW) Read(std::move(stmt));
}

CColour::CColour(CDatabase& db, int32_t id) : CRecord(db) {
    auto stmt = db.Find("colour", id);
    if (db.Status() != DB_ROW)
        throw CError(101, "No colour with id " + std::to_string(id) + " - cannot construct.", 5,
                     "CColour ctor");
    Read(stmt);
}

CColour::~CColour() = default;

// Red takes the lowest byte: (10, 20, 30) gives 10 + 5120 + 1966080 = 1971210. Components must lie
// in 0 to 255 to stay within their own byte.
uint32_t CColour::RGB2Colour(int red, int green, int blue) {
    return static_cast<uint32_t>(red) + 256u * static_cast<uint32_t>(green) +
           65536u * static_cast<uint32_t>(blue);
}

uint32_t CColour::Set(int red, int green, int blue) {
    colour_.value = RGB2Colour(red, green, blue);
    return colour_.value;
}

void CColour::Show(std::ostream& out) const {
    out << "Colour map:\t" << colour_map_name_ << '\n'
        << "Colour:\t" << colour_.name << "\tvalue:\t" << colour_.value << '\n';
}

int CColour::Read(StmtPtr stmt) {
    CDatabase& db = DB();
    int32_t id = 0;
    db.GetColumn(stmt, &id, "colour_id");
    id_ = id;
    const char* text = nullptr;
    db.GetColumn(stmt, &text, "colour_map_name");
    if (text) CopyName(colour_map_name_, text);
    text = nullptr;
    db.GetColumn(stmt, &text, "name");
    if (text) CopyName(colour_.name, text);
    int32_t red = 0, green = 0, blue = 0;
    db.GetColumn(stmt, &red, "red");
    db.GetColumn(stmt, &green, "green");
    db.GetColumn(stmt, &blue, "blue");
    Set(red, green, blue);
    return db.Status();
}

int CColour::Write() const {
    CDatabase& db = DB();
    SavePointGuard guard("write_colour", db);
    StmtPtr stmt;
    if (id_ != 0) {
        stmt = db.Prepare(
            "UPDATE colour SET colour_map_name = ?2, name = ?3, red = ?4, green = ?5, blue = ?6 WHERE "
            "colour_id = ?1;");
        db.Bind(stmt, 1, id_);
    } else {
        // `?1` is left out, so the other parameters keep the numbers they have in the UPDATE and
        // the binds below serve both.
        stmt = db.Prepare(
            "INSERT INTO colour (colour_id, colour_map_name, name, red, green, blue) VALUES (NULL, ?2, ?3, "
            "?4, ?5, ?6);");
    }
    db.Bind(stmt, 2, colour_map_name_);
    db.Bind(stmt, 3, colour_.name);
    db.Bind(stmt, 4, static_cast<int32_t>(Red()));
    db.Bind(stmt, 5, static_cast<int32_t>(Green()));
    db.Bind(stmt, 6, static_cast<int32_t>(Blue()));
    const int32_t before = id_;
    try {
        const int status = StepWrite(stmt);
        guard.Release();
        return status;
    } catch (...) {
        // The insert is undone, so an id taken from it must go too; otherwise the next `Write`
        // would try to update a missing row.
        id_ = before;
        throw;
    }
}

}  // namespace Orlo::DB
