#include "database/interp/velocity.h"

#include <utility>

#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"

namespace Orlo::DB {

namespace {

boost::shared_array<char> Dup(const char* text) {
    return boost::shared_array<char>(orlo_strdup(text));
}

/// Reads a text column that may be absent: false when the row has no such column.
bool ReadText(CDatabase& db, const StmtPtr& stmt, const char* column, const char*& text) {
    text = nullptr;
    try {
        db.GetColumn(stmt, &text, column);
    } catch (const CError& e) {
        if (e.Code() == -1) return false;  // no such column
        throw;
    }
    return true;
}

/// True when the row has the column and it holds a value (not NULL).
bool HasValue(CDatabase& db, const StmtPtr& stmt, const char* column) {
    try {
        return db.ColumnType(stmt, column) != 5;  // SQLITE_NULL
    } catch (const CError& e) {
        if (e.Code() == -1) return false;  // no such column
        throw;
    }
}

}  // namespace

CVelocity::CVelocity(CDatabase& db, int32_t id) : CRecord(db) {
    if (id == 0) return;
    auto stmt = db.Find("velocity", id);
    if (db.Status() == DB_ROW) Read(stmt);
}

CVelocity::CVelocity(CDatabase& db, StmtPtr stmt) : CRecord(db) {
    if (db.Status() == DB_ROW) Read(std::move(stmt));
}

CVelocity::CVelocity(const CVelocity& other) : CRecord(other) {
    id_ = 0;
    *this = other;
}

CVelocity& CVelocity::operator=(const CVelocity& other) {
    if (this == &other) return *this;
    velocity_.mpns = other.velocity_.mpns;
    velocity_.description = Dup(other.velocity_.description.get());
    velocity_.module = Dup(other.velocity_.module.get());
    return *this;
}

CVelocity::~CVelocity() = default;

CVelocity& CVelocity::SetModule(const char* module) {
    velocity_.module = Dup(module);
    return *this;
}

CVelocity& CVelocity::SetDescription(const char* description) {
    velocity_.description = Dup(description);
    return *this;
}

CVelocity& CVelocity::SetMPNS(double mpns) {
    velocity_.mpns = mpns;
    return *this;
}

int CVelocity::Read(StmtPtr stmt) {
    CDatabase& db = DB();
    int32_t id = 0;
    db.GetColumn(stmt, &id, "velocity_id");
    id_ = id;
    // A NULL would read as 0: the velocity keeps the value it had.
    if (HasValue(db, stmt, "mpns")) {
        double mpns = 0;
        db.GetColumn(stmt, &mpns, "mpns");
        SetMPNS(mpns);
    }
    const char* text = nullptr;
    if (ReadText(db, stmt, "module", text)) SetModule(text);
    if (ReadText(db, stmt, "description", text)) SetDescription(text);
    return db.Status();
}

int CVelocity::Write() const {
    return 1;
}

}  // namespace Orlo::DB
