/*
 * Holds one point of a shape as a database record and as a position, and converts such points to
 * and from screen pixels. The values sit in an SVertice, to which the position interface passes
 * its calls, while the record part adds the row id and the selection. Reading fills the SVertice
 * from the current row; writing binds it back through StepRow, which Write uses for one vertex and
 * CShape for a whole list with one prepared insert. Row id 0 marks a vertex without a row, which
 * Write inserts rather than updates.
 */
#include "database/interp/shapes/vertice.h"

#include <cmath>
#include <utility>

#include "database/interp/savepoint_guard.h"

namespace Orlo::DB {

namespace {

// Coordinates are stored, bound and drawn in this unit. Trace numbers pass through it as well, so
// on a cross-section x is a trace and not a length.
const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;

const char* const kUpdate =
    "UPDATE vertice SET shape_id = ?2, x = ?3, y = ?4, z = ?5, sequence = ?6 WHERE vertice_id = ?1;";
// Uses the same numbers ?2 to ?6 as the update, so StepRow can bind either statement. There is no
// ?1, as the NULL key lets the database choose the id.
const char* const kInsert =
    "INSERT INTO vertice (vertice_id, shape_id, x, y, z, sequence) VALUES (NULL, ?2, ?3, ?4, ?5, ?6);";

}  // namespace

// --- SVertice ---

double SVertice::Trace() const {
    return X(kMetres);
}

void SVertice::Trace(double trace) {
    X(trace, kMetres);
}

IPosition& SVertice::Set(const IPosition& other, Enum<UNIT_TYPE> unit) {
    X(other.X(kMetres), unit);
    Y(other.Y(kMetres), unit);
    Z(other.Z(kMetres), unit);
    return *this;
}

// --- free conversions ---

void GetTraceAndTimeXandT(const POINT& screen, const SScaleInfo& scale, SVertice& out) {
    S3DPoint p;
    // The S3DPoint overload does the arithmetic; this one only carries the result over, so both
    // give the same unrounded trace and time.
    GetTraceAndTimeXandT(screen, scale, p);
    out.X(p.x, kMetres);
    out.Z(p.z, kMetres);
    out.Y(0.0, kMetres);
}

void GetScreenPointXandT(const SVertice& vertex, const SScaleInfo& scale, POINT& out) {
    // Y has no place on a cross-section, so 0 is passed instead of the vertex's own value.
    GetScreenPointXandT(S3DPoint{vertex.X(kMetres), 0.0, vertex.Z(kMetres)}, scale, out);
}

void GetScreenPointXandY(const SVertice& vertex, const SScaleInfo& scale, POINT& out) {
    // Adding 0.5 and taking the floor rounds to the nearest pixel on both sides of zero: 10.7
    // gives 11, and -2.3 gives floor(-1.8) = -2, where plain truncation would give -1.
    out.x = detail::ClampPixel(std::floor(scale.x_origin + vertex.X(kMetres) * scale.x_scale + 0.5));
    out.y = detail::ClampPixel(std::floor(scale.y_origin + vertex.Y(kMetres) * scale.y_scale + 0.5));
}

// --- CVertice ---

CVertice::CVertice(CDatabase& db, int32_t id) : IteratableRecord(db) {
    // Id 0 belongs to no row, so the query is skipped and the vertex stays new. An id that is not
    // found ends the same way, without an error.
    if (id == 0) return;
    auto stmt = Find(db, id);
    if (db.Status() == DB_ROW) {
        Read(stmt);
        id_ = id;
    }
}

CVertice::CVertice(CDatabase& db, StmtPtr stmt) : IteratableRecord(db) {
    // Expects the statement to have just been stepped onto a row; with any other status the vertex
    // keeps its default values.
    if (db.Status() == DB_ROW) Read(std::move(stmt));
}

CVertice::CVertice(CDatabase& db, S3DPoint point) : IteratableRecord(db) {
    vertex_.X(point.x, kMetres);
    vertex_.Y(point.y, kMetres);
    vertex_.Z(point.z, kMetres);
}

CVertice::CVertice(CDatabase& db, double x, double y, double z, int32_t sequence) : IteratableRecord(db) {
    Set(x, y, z, sequence);
}

// Takes over the shape id and sequence along with the position, but gets no row id.
CVertice::CVertice(CDatabase& db, const SVertice& vertex) : IteratableRecord(db), vertex_(vertex) {}

CVertice::CVertice(const CVertice& other)
    : IteratableRecord(other), IPosition(other), vertex_(other.vertex_), selected_(other.selected_) {
    // The copy keeps position, shape id, sequence and selection but not the row, so writing it
    // inserts a second row beside the original's.
    id_ = 0;
}

CVertice& CVertice::operator=(const CVertice& other) {
    // As the row id stays, a later Write puts the other's values into this vertex's own row.
    vertex_ = other.vertex_;  // position, shape id and sequence; not the row id nor the selection
    return *this;
}

CVertice::~CVertice() = default;

CVertice& CVertice::Set(double x, double y, double z, int32_t sequence) {
    vertex_.X(x, kMetres);
    vertex_.Y(y, kMetres);
    vertex_.Z(z, kMetres);
    // Shape id and row id stay as they are, so a stored vertex can be given a new position and
    // place and then be written back to its row.
    vertex_.sequence = sequence;
    return *this;
}

int CVertice::StepRow(const StmtPtr& stmt) const {
    CDatabase& db = DB();
    // The first parameter is left to the caller, because only the update has one. A statement that
    // was stepped before must be reset by the caller as well, as InsertVertices does.
    db.Bind(stmt, 2, vertex_.shape_id);
    db.Bind(stmt, 3, vertex_.X(kMetres));
    db.Bind(stmt, 4, vertex_.Y(kMetres));
    db.Bind(stmt, 5, vertex_.Z(kMetres));
    db.Bind(stmt, 6, vertex_.sequence);
    return StepWrite(stmt);
}

int CVertice::Write() const {
    CDatabase& db = DB();
    // Opens a savepoint of its own. CShape calls StepRow directly instead, so a list of vertices
    // is covered by one savepoint rather than one per vertex.
    SavePointGuard guard("write_vertice", db);
    StmtPtr stmt;
    if (id_ != 0) {
        stmt = db.Prepare(kUpdate);
        db.Bind(stmt, 1, id_);
    } else {
        stmt = db.Prepare(kInsert);
    }
    const int32_t before = id_;
    try {
        const int status = StepRow(stmt);
        guard.Release();
        return status;
    } catch (...) {
        id_ = before;  // the row the new id named is rolled back with the rest
        throw;
    }
}

int CVertice::Read(StmtPtr stmt) {
    CDatabase& db = DB();
    int32_t id = 0;
    // The setters take values rather than references, so the columns go through locals. They start
    // at 0, which is what remains if a column delivers nothing.
    double x = 0, y = 0, z = 0;
    db.GetColumn(stmt, &id, "vertice_id");
    id_ = id;
    db.GetColumn(stmt, &vertex_.shape_id, "shape_id");
    db.GetColumn(stmt, &x, "x");
    db.GetColumn(stmt, &y, "y");
    db.GetColumn(stmt, &z, "z");
    vertex_.X(x, kMetres);
    vertex_.Y(y, kMetres);
    vertex_.Z(z, kMetres);
    db.GetColumn(stmt, &vertex_.sequence, "sequence");
    return db.Status();
}

StmtPtr CVertice::Find(CDatabase& db, int32_t id) {
    return db.Find("vertice", id);
}

StmtPtr CVertice::PrepareInsert(CDatabase& db) {
    return db.Prepare(kInsert);
}

StmtPtr CVertice::FindByShape(CDatabase& db, int32_t shapeId) {
    // Ordered by sequence, since the shape appends the rows as they come. The statement is
    // returned before its first step, so the caller's loop starts with Step.
    auto stmt = db.Prepare("SELECT * FROM vertice WHERE shape_id = ? ORDER BY sequence;");
    db.Bind(stmt, 1, shapeId);
    return stmt;
}

StmtPtr CVertice::FindByParentId(CDatabase& db, int32_t shapeId) {
    auto stmt = db.Prepare("SELECT * FROM vertice WHERE shape_id = ?1;");
    db.Bind(stmt, 1, shapeId);
    // Already stands on the first row, if there is one, unlike FindByShape. A loop that begins
    // with Step would miss that row, and the order of the rows is not fixed.
    db.Step(stmt);
    return stmt;
}

int CVertice::DeleteRow() {
    const int result = CRecord::Delete(DB(), "vertice", id_);
    // The position, shape id and sequence stay in memory, so a later Write stores the vertex again
    // as a new row.
    id_ = 0;
    return result;
}

int CVertice::GetScreenPointXandT(POINT& out, const SScaleInfo& scale) const {
    // The qualifier is needed because the member of the same name hides the free function. In
    // front of the colons DB means the namespace, although the record also has a method called DB.
    DB::GetScreenPointXandT(vertex_, scale, out);
    // A constant, whatever the conversion gave; the point in `out` is the only result.
    return -1;
}

int CVertice::GetScreenPointXandY(POINT& out, const SScaleInfo& scale) const {
    // Truncates without adding a half, unlike the free function of this name: a position of 10.7
    // gives pixel 10 here and 11 there. The two can differ by a pixel for the same vertex.
    out.x = detail::ClampPixel(scale.x_origin + vertex_.X(kMetres) * scale.x_scale);
    out.y = detail::ClampPixel(scale.y_origin + vertex_.Y(kMetres) * scale.y_scale);
    return -1;
}

bool CVertice::Equals(const CVertice& a, const CVertice& b) {
    // Different ids settle it only when both vertices are stored. A new vertex is compared by
    // position alone, so it can equal both row 5 and row 6 at the same point although these two
    // are unequal.
    if (a.id_ != 0 && b.id_ != 0 && a.id_ != b.id_) return false;
    // The comparison is exact, with no tolerance, and a NaN coordinate makes the vertices unequal.
    // Shape id, sequence and selection take no part.
    return a.vertex_.X(kMetres) == b.vertex_.X(kMetres) && a.vertex_.Y(kMetres) == b.vertex_.Y(kMetres) &&
           a.vertex_.Z(kMetres) == b.vertex_.Z(kMetres);
}

bool CVertice::operator==(const IteratableRecord& other) const {
    const CVertice* same = SameClass(*this, other);
    // A record of another class gives a null pointer here and so counts as unequal.
    return same && Equals(*this, *same);
}

// --- the position interface ---

bool CVertice::Valid() const {
    return vertex_.Valid();
}
IPosition& CVertice::Set(const IPosition& other, Enum<UNIT_TYPE> unit) {
    vertex_.Set(other, unit);
    return *this;
}
void CVertice::Trace(double trace) {
    // Sets x in metres through SVertice, so setting the trace and setting x change the same value.
    vertex_.Trace(trace);
}
double CVertice::Trace() const {
    return vertex_.Trace();
}
double CVertice::X(const PositionMatrix& m) const {
    return vertex_.X(m);
}
double CVertice::X(Enum<UNIT_TYPE> unit) const {
    return vertex_.X(unit);
}
double CVertice::X(double value, Enum<UNIT_TYPE> unit) {
    return vertex_.X(value, unit);
}
double CVertice::Y(double value, Enum<UNIT_TYPE> unit) {
    return vertex_.Y(value, unit);
}
double CVertice::Y(const PositionMatrix& m) const {
    return vertex_.Y(m);
}
double CVertice::Y(Enum<UNIT_TYPE> unit) const {
    return vertex_.Y(unit);
}
double CVertice::Z(const PositionMatrix& m) const {
    return vertex_.Z(m);
}
double CVertice::Z(double value, Enum<UNIT_TYPE> unit) {
    return vertex_.Z(value, unit);
}
double CVertice::Z(Enum<UNIT_TYPE> unit) const {
    return vertex_.Z(unit);
}
double CVertice::T(double value, Enum<UNIT_TYPE> unit) {
    return vertex_.T(value, unit);
}
double CVertice::T(Enum<UNIT_TYPE> unit) const {
    return vertex_.T(unit);
}
IPosition& CVertice::operator()(double x, double y, double z, Enum<UNIT_TYPE> unit) {
    vertex_(x, y, z, unit);
    // Returns the record itself and not the inner vertex, so chained calls still act on the whole
    // record.
    return *this;
}

bool CVertice::operator==(const IPosition& other) const {
    // Called as members: written as a == b, C++20 would also weigh the other side's comparison.
    if (const auto* vertex = dynamic_cast<const CVertice*>(&other))
        return vertex_.operator==(vertex->vertex_);
    // A CVertice holds its position as a member, so it was handled above through that member; this
    // branch takes plain positions. Other implementations of the interface count as unequal, even
    // at the same coordinates.
    if (const auto* position = dynamic_cast<const Position<double>*>(&other))
        return vertex_.operator==(*position);
    return false;
}

}  // namespace Orlo::DB
