/*
 * Builds, loads, saves, deletes and sorts observations, each of which ties a shape, a GPR line and
 * an interpretation to a trace and sample. Loading goes from a find function, which leaves the
 * database on a row, to the longest `Read`, which fills the values and then fetches the line and
 * the shape. Saving first validates, then writes the shape and the line, and binds the
 * observation's row last because it stores their ids. A row id of 0 marks a record that has no row
 * yet, so it decides between insert and update and makes copies new records. The sort functions
 * reduce each observation to one reference position and combine that with the order of lines and
 * interpretations.
 */
#include "database/interp/observation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/savepoint_guard.h"
#include "database/records/lines/gpr_line.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"

namespace Orlo::DB {

namespace {

const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;
constexpr const char* kSource = "observation";
// Numbering starts at ?2 so that `BindRow` can fill both this insert and the update in `Write`; ?1
// is the row id, which only the update needs. The NULL key leaves the choice of the new id to the
// database.
constexpr const char* kInsertObservation =
    "INSERT INTO observation (observation_id, interpretation_id, title, comment, shape_id, gps_id, "
    "gpr_line_id, "
    "trace_num, sample_num) VALUES (NULL, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";

// Gives the caller its own copy, released with delete[] by the array form of unique_ptr. Texts
// from a statement or a caller go through here because the observation must not depend on how long
// their buffers live.
std::unique_ptr<char[]> Dup(const char* text) {
    return std::unique_ptr<char[]>(orlo_strdup(text));
}

// A column is read while the statement stands on a row, so both codes count as success.
bool ReadOk(int32_t status) {
    return status == DB_OK || status == DB_ROW;
}

// Interpretations are built on a `CInterpDatabase`, while a record only knows its `CDatabase`. The
// cast happens here, and `what` names the calling method in the error for a database of another
// kind.
CInterpDatabase& ProjectOf(CDatabase& db, const char* what) {
    auto* project = dynamic_cast<CInterpDatabase*>(&db);
    if (!project) throw CError(-1, std::string("Not a project database in ") + what, 5, kSource);
    return *project;
}

}  // namespace

// --- construction ---

CObservation::CObservation(CDatabase& db, StmtPtr stmt) : IteratableRecord(db) {
    Read(std::move(stmt));
}

CObservation::CObservation(CDatabase& db, int32_t id) : IteratableRecord(db) {
    if (id != 0) Read(id);
}

CObservation::CObservation(CDatabase& db, const std::string& fileName, double trace, double sample)
    : IteratableRecord(db) {
    SetLine(fileName.c_str());
    values_.trace_num = trace;
    values_.sample_num = sample;
}

CObservation::CObservation(CDatabase& db, int32_t lineId, const std::string& title, double trace,
                           const std::string& shapeTitle)
    : IteratableRecord(db) {
    SetLine(lineId);
    values_.title = Dup(title.c_str());
    values_.trace_num = trace;
    S3DPoint point{trace, 0, 0};
    SetShape(CShape(db, shapeTitle.c_str(), {&point}));
}

// The copy gets row id 0, so writing it inserts a new row instead of overwriting the source's. Its
// enable_shared_from_this base starts empty, which keeps the copy apart from whatever shared_ptr
// owns the source.
CObservation::CObservation(const CObservation& other)
    : IteratableRecord(other), std::enable_shared_from_this<CObservation>() {
    Copy(other);
    id_ = 0;
}

CObservation& CObservation::operator=(const CObservation& other) {
    // Self-assignment must leave before `Free`, which would destroy the very texts, line and shape
    // about to be copied. The object still becomes a new record, as with any other assignment.
    if (this == &other) {
        id_ = 0;
        return *this;
    }
    Free();
    IteratableRecord::operator=(other);
    Copy(other);
    id_ = 0;
    return *this;
}

CObservation::~CObservation() {
    Free();
}

// The line, shape and interpretation are copied into new objects, so replacing or editing the
// copy's ones leaves the source's pointers alone. The row id is left to the callers, and the
// selection and text sizes are not carried over.
void CObservation::Copy(const CObservation& other) {
    values_.comment = Dup(other.values_.comment.get());
    values_.title = Dup(other.values_.title.get());
    line_ = other.line_ ? std::make_shared<CDBGprLine>(*other.line_) : nullptr;
    gps_id_ = other.gps_id_;
    shape_ = other.shape_ ? std::make_shared<CShape>(*other.shape_) : nullptr;
    values_.trace_num = other.values_.trace_num;
    values_.sample_num = other.values_.sample_num;
    values_.sequence_num = other.values_.sequence_num;
    interp_id_ = other.interp_id_;
    // A source may know its interpretation only by id, as after `Read`, which attaches none. The
    // record is then loaded from this object's database without its observations, and this throws
    // if that is not a project database.
    if (other.interp_)
        interp_ = std::make_shared<CInterpretation>(*other.interp_);
    else if (other.interp_id_ != 0)
        interp_ =
            std::make_shared<CInterpretation>(ProjectOf(DB(), "CObservation::Copy"), other.interp_id_, false);
}

void CObservation::Free() {
    values_.title.reset();
    values_.comment.reset();
    line_.reset();
    shape_.reset();
}

// --- values ---

CObservation& CObservation::Set(SObservation&& values) {
    values_ = std::move(values);
    return *this;
}

CObservation& CObservation::SetInterpretation(std::shared_ptr<CInterpretation> interp) {
    if (!interp) throw CError(-1, "No interpretation given to CObservation::SetInterpretation", 5, kSource);
    // The id has to be taken before the move, which leaves `interp` null. It is the id at this
    // moment; `WritableInterpId` asks the attached object again in case it has changed since.
    interp_id_ = interp->Id();
    interp_ = std::move(interp);
    return *this;
}

CObservation& CObservation::SetInterpretation(int32_t id) {
    return SetInterpretation(
        std::make_shared<CInterpretation>(ProjectOf(DB(), "CObservation::SetInterpretation"), id, false));
}

CObservation& CObservation::SetShape(const char* shapeTitle) {
    SetShape(CShape(DB(), shapeTitle));
    return *this;
}

void CObservation::SetShape(const CShape& shape) {
    shape_ = std::make_shared<CShape>(shape);
}

CObservation& CObservation::SetLine(const CDBGprLine& line) {
    line_ = std::make_shared<CDBGprLine>(line);
    return *this;
}

CObservation& CObservation::SetLine(const char* fileName) {
    // A null name becomes an empty path, because constructing a filesystem path from a null
    // pointer is undefined.
    line_ = std::make_shared<CDBGprLine>(DB(), 1, std::filesystem::path(fileName ? fileName : ""), nullptr,
                                         nullptr, nullptr, kMetres);
    return *this;
}

CObservation& CObservation::SetLine(int32_t lineId) {
    line_ = std::make_shared<CDBGprLine>(DB(), lineId);
    return *this;
}

CObservation& CObservation::SetTitle(const char* title, const char* comment) {
    if (title && *title) values_.title = Dup(title);
    if (comment && *comment) values_.comment = Dup(comment);
    return *this;
}

CObservation& CObservation::SetComment(const char* comment) {
    values_.comment = Dup(comment);
    return *this;
}

const CShape& CObservation::GetShape() const {
    if (!shape_) throw CError(-1600, "No shape in observation.", 5, kSource);
    return *shape_;
}

CShapeType::EShapeType CObservation::ShapeType() const {
    return interp_ ? interp_->ShapeType() : static_cast<CShapeType::EShapeType>(0);
}

int32_t CObservation::LineId() const {
    return line_ ? line_->Id() : 0;
}

int32_t CObservation::CollectionID() const {
    return line_ ? line_->CollectionID() : 0;
}

std::filesystem::path CObservation::GprFilename() const {
    if (!line_) throw CError(-1, "No gpr_line in observation", 5, kSource);
    return line_->GprFilename();
}

std::string CObservation::GprFileLocation(bool unused) const {
    if (!line_) throw CError(-1, "No gpr_line in observation", 5, kSource);
    return line_->GprFileLocation(unused).string();
}

std::shared_ptr<CDBGprLine> CObservation::SwapFile(std::shared_ptr<CDBGprLine> line) {
    std::swap(line, line_);
    return line;
}

unsigned CObservation::Sequence() const {
    constexpr unsigned kNotThere = 2147483647u;
    if (!interp_) return kNotThere;
    // The search goes by address, not by `Equals`, so an equal copy of a listed observation is
    // reported as not there.
    const auto& list = interp_->Observations();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == this) return static_cast<unsigned>(i);
    return kNotThere;
}

int CObservation::FirstSelectedPoint() const {
    const auto& vertices = GetShape().Vertices();
    for (size_t i = 0; i < vertices.size(); ++i)
        if (vertices[i]->Selected()) return static_cast<int>(i);
    return -1;
}

// --- rows ---

StmtPtr CObservation::Find(CDatabase& db, int32_t id) {
    return db.Find("observation", id);
}

int CObservation::Read(int32_t id) {
    if (id == 0) return -1;
    auto stmt = Find(DB(), id);
    return Read(stmt);
}

// The shorter overloads all end in the three-argument one; null for `lines` or `shapes` means that
// record is read separately for this observation.
int CObservation::Read(StmtPtr stmt) {
    return Read(std::move(stmt), nullptr);
}

int CObservation::Read(StmtPtr stmt, LineReads* lines) {
    return Read(std::move(stmt), lines, nullptr);
}

CObservation::ShapeReads CObservation::ReadAllShapes(CDatabase& db) {
    return CShape::ReadAll(db);
}

int CObservation::Read(StmtPtr stmt, LineReads* lines, ShapeReads* shapes) {
    CDatabase& db = DB();
    // The database's last status, not the statement, tells whether there is a row. The statement
    // must therefore be stepped just before this call, with nothing else run on the database in
    // between; otherwise the observation stays unchanged and that status is returned.
    if (db.Status() != DB_ROW) return db.Status();
    int32_t id = 0;
    db.GetColumn(stmt, &id, "observation_id");
    id_ = id;

    const char* text = nullptr;
    // A missing or empty title becomes "N/A", so an observation read from a row has a non-empty
    // title.
    if (ReadOk(db.GetColumn(stmt, &text, "title")) && text && *text)
        values_.title = Dup(text);
    else
        values_.title = Dup("N/A");

    db.GetColumn(stmt, &interp_id_, "interpretation_id");

    text = nullptr;
    if (ReadOk(db.GetColumn(stmt, &text, "comment")) && text) values_.comment = Dup(text);

    db.GetColumn(stmt, &values_.trace_num, "trace_num");
    db.GetColumn(stmt, &values_.sample_num, "sample_num");
    db.GetColumn(stmt, &gps_id_, "gps_id");

    // The line and the shape are read by statements of their own; the row's statement stays on its row.
    int32_t lineId = 0;
    if (ReadOk(db.GetColumn(stmt, &lineId, "gpr_line_id")) && lineId != 0) {
        if (!lines) {
            line_ = std::make_shared<CDBGprLine>(db, lineId);
        } else {
            std::shared_ptr<CDBGprLine>& read = (*lines)[lineId];
            if (!read) read = std::make_shared<CDBGprLine>(db, lineId);
            line_ = read;
        }
    }
    int32_t shapeId = 0;
    if (ReadOk(db.GetColumn(stmt, &shapeId, "shape_id")) && shapeId != 0) {
        // The default iterator only fills the branch without a map. The condition below tests
        // `shapes` first, so that iterator is never compared or dereferenced.
        const auto read = shapes ? shapes->find(shapeId) : ShapeReads::iterator{};
        if (shapes && read != shapes->end()) {
            // Each shape is one observation's own: a second observation of it reads its own copy.
            shape_ = std::move(read->second);
            shapes->erase(read);
        } else {
            shape_ = std::make_shared<CShape>(db, shapeId);
        }
    }
    return db.Status();
}

int32_t CObservation::WritableInterpId() const {
    // An attached interpretation is asked for its current id, which may have been assigned after
    // it was attached; `interp_id_` serves only when none is attached.
    const int32_t interpId = interp_ ? interp_->Id() : interp_id_;
    if (interp_ && interpId <= 0)
        throw CError(-1, "Interpretation_id out of range in CObservation::Write()", 5, kSource);
    if (!line_) throw CError(-1, "No gpr_line in observation", 5, kSource);
    // SQLite keeps a NaN as NULL, which would read back as 0: refuse values that cannot be stored.
    bool finite = std::isfinite(values_.trace_num) && std::isfinite(values_.sample_num);
    if (shape_)
        for (const auto& v : shape_->Vertices())
            finite = finite && std::isfinite(v->X(kMetres)) && std::isfinite(v->Y(kMetres)) &&
                     std::isfinite(v->Z(kMetres));
    if (!finite) throw CError(-120, "Value out of range in CObservation::Write()", 5, kSource);
    return interpId;
}

// Requires a line, which `WritableInterpId` has checked. Call it only after the shape and line
// have their row ids, since it binds those ids as they are now; an observation without a shape
// stores 0.
void CObservation::BindRow(const StmtPtr& stmt, int32_t interpId) const {
    CDatabase& db = DB();
    db.Bind(stmt, 2, interpId);
    db.Bind(stmt, 3, values_.title.get());
    db.Bind(stmt, 4, values_.comment.get());
    db.Bind(stmt, 5, shape_ ? shape_->Id() : int32_t{0});
    db.Bind(stmt, 6, gps_id_);
    db.Bind(stmt, 7, line_->Id());
    db.Bind(stmt, 8, values_.trace_num);
    db.Bind(stmt, 9, values_.sample_num);
}

int CObservation::Write(bool notify) const {
    CDatabase& db = DB();
    // Everything that can refuse the write is checked before any row is touched.
    const int32_t interpId = WritableInterpId();

    // Covers the shape, line and observation rows together. It is declared outside the try block,
    // so on an error the ids are put back first and the guard ends as the exception leaves the
    // function.
    SavePointGuard guard("write_observation", db);
    // What the objects held before, put back when the rows are rolled back.
    const int32_t before = id_;
    const int32_t lineBefore = line_->Id();
    const int32_t shapeBefore = shape_ ? shape_->Id() : 0;
    std::vector<int32_t> verticesBefore;
    if (shape_)
        for (const auto& v : shape_->Vertices()) verticesBefore.push_back(v->Id());
    try {
        StmtPtr stmt;
        if (id_ != 0) {
            stmt = db.Prepare(
                "UPDATE observation SET interpretation_id = ?2, title = ?3, comment = ?4, shape_id = ?5, "
                "gps_id = ?6, gpr_line_id = ?7, trace_num = ?8, sample_num = ?9 WHERE observation_id = ?1");
            db.Bind(stmt, 1, id_);
        } else {
            stmt = db.Prepare(kInsertObservation);
        }
        // Both are written before `BindRow`, as a new shape or line may get its row id only here.
        // Binding earlier would store the old id, such as 0.
        if (shape_) shape_->Write();
        line_->Write();
        BindRow(stmt, interpId);
        StepWrite(stmt);
        // Must stay the last step of the block: once released, the rows can no longer be undone
        // together with the ids.
        guard.Release();
    } catch (...) {
        id_ = before;
        line_->Id(lineBefore);
        if (shape_) {
            shape_->Id(shapeBefore);
            // Ids go back by position, so this relies on the shape's write keeping the order of
            // the vertices.
            const auto& vertices = shape_->Vertices();
            for (size_t i = 0; i < vertices.size() && i < verticesBefore.size(); ++i)
                vertices[i]->Id(verticesBefore[i]);
        }
        throw;
    }
    // Kept before notifying, because watchers may run statements on the same database and change
    // its status.
    const int status = db.Status();
    if (notify) {
        if (auto* project = dynamic_cast<CInterpDatabase*>(&db))
            project->NotifyAll(0, -1, nullptr, -1, nullptr);
    }
    return status;
}

CObservation::SInserts CObservation::PrepareInserts(CDatabase& db) {
    return {db.Prepare(kInsertObservation), CShape::PrepareInsert(db), CShape::PrepareVertexInsert(db)};
}

int CObservation::Insert(const SInserts& with) const {
    const int32_t interpId = WritableInterpId();
    // The line is not written here, so its row must already exist; a line with id 0 would leave
    // the observation pointing at no row.
    if (line_->Id() == 0) throw CError(-1, "No gpr_line in observation", 5, kSource);
    if (shape_) shape_->InsertRows(with.shape, with.vertex);
    CDatabase& db = DB();
    // The statement has been stepped for the previous observation, and SQLite refuses new bindings
    // until it is reset.
    db.Reset(with.observation);
    BindRow(with.observation, interpId);
    // The prepared statement can only insert, so an id from an earlier write is dropped first.
    id_ = 0;
    return StepWrite(with.observation);
}

// The shape's rows go first, under the same savepoint as the observation's. The id is cleared only
// after the release, so an exception leaves it set, and watchers are told last, when the deletion
// is complete. Without a row it returns -1 and does nothing.
int CObservation::DeleteRow(bool notify) {
    if (id_ == 0) return -1;
    CDatabase& db = DB();
    SavePointGuard guard("delete_observation", db);
    if (shape_ && shape_->Id() != 0) shape_->DeleteRow();
    const int result = CRecord::Delete(db, "observation", id_);
    guard.Release();
    id_ = 0;
    if (notify) Notify();
    return result;
}

// The join returns the line's columns along with the observation's, and gives no rows when the
// line itself has none. The first step is already taken, so the result can go straight to `Read`;
// a caller stepping before the first read would skip a row.
StmtPtr CObservation::FindByParentId(CDatabase& db, int32_t lineId) {
    auto stmt = db.Prepare(
        "SELECT * FROM observation, gpr_line WHERE observation.gpr_line_id = gpr_line.gpr_line_id AND "
        "gpr_line.gpr_line_id = ?1 ORDER BY interpretation_id;");
    db.Bind(stmt, 1, lineId);
    db.Step(stmt);
    return stmt;
}

StmtPtr CObservation::FindByInterpId(CDatabase& db, int32_t interpId) {
    auto stmt = db.Prepare(
        "SELECT * FROM observation WHERE observation.interpretation_id = ?1 ORDER BY observation_id;");
    db.Bind(stmt, 1, interpId);
    db.Step(stmt);
    return stmt;
}

bool CObservation::DeleteFromInterp(const std::shared_ptr<CInterpretation>& interp, int point) {
    if (!interp) return false;
    const auto& list = interp->Observations();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != this) continue;
        if (point < 0) {
            // This object may be destroyed by the call, so no member may be used after it.
            interp->DeleteObservation(static_cast<unsigned>(i), true);
            return true;
        }
        // Only polylines lose single vertices; for another kind, or without a shape, nothing is
        // changed.
        if (ShapeType() != CShapeType::Polyline || !shape_) return false;
        auto& vertices = shape_->Vertices();
        if (static_cast<size_t>(point) < vertices.size()) {
            const auto& v = vertices[static_cast<size_t>(point)];
            // A vertex that was never stored has id 0 and needs no delete. The row goes before the
            // vertex leaves the list, because `v` refers into the vector and dangles after the
            // erase. An index past the end ends in false.
            if (v->Id() != 0) {
                CRecord::Delete(DB(), "vertice", v->Id());
                v->Id(0);
            }
            vertices.erase(vertices.begin() + point);
            return true;
        }
    }
    return false;
}

void CObservation::Notify() const {
    auto* project = dynamic_cast<CInterpDatabase*>(&DB());
    // The file name identifies what to mark dirty, so without a line nothing is announced, not
    // even the redraw.
    if (!project || !line_) return;
    const std::string name = line_->FileName().string();
    project->SetDirty(name.c_str());
    project->NotifyAll(0, -1, nullptr, -1, nullptr);
}

// --- comparison and order ---

bool CObservation::Equals(const CObservation& a, const CObservation& b) {
    // Ids are compared only when both are set, so an observation not yet assigned to an
    // interpretation can equal one that is.
    if (a.interp_id_ != 0 && b.interp_id_ != 0 && a.interp_id_ != b.interp_id_) return false;
    if (sq_stricmp(a.values_.title.get(), b.values_.title.get()) != 0) return false;
    if (sq_stricmp(a.values_.comment.get(), b.values_.comment.get()) != 0) return false;
    // Exact comparison: 10 and 10.0001 differ, and a NaN makes the observations unequal even when
    // both hold one.
    if (!(a.values_.sample_num == b.values_.sample_num) || !(a.values_.trace_num == b.values_.trace_num))
        return false;
    if (!a.shape_ || !b.shape_) return false;
    return CShape::Equals(*a.shape_, *b.shape_);
}

bool CObservation::operator==(const IteratableRecord& other) const {
    const CObservation* o = SameClass(*this, other);
    return o && Equals(*this, *o);
}

namespace {

/// Whether a polyline runs right to left (or, vertical, bottom to top) and is to be turned around.
bool RunsBackwards(const CShape::VertexList& v) {
    if (v.size() < 2) return false;
    const double firstX = v.front()->X(kMetres), lastX = v.back()->X(kMetres);
    // Only the two ends decide. X values 3, 9, 5 run forwards because 5 is not less than 3,
    // whatever lies between; for a vertical line from Z 8 to Z 2 the smaller last Z means it is to
    // be turned.
    return lastX < firstX || (lastX == firstX && v.back()->Z(kMetres) < v.front()->Z(kMetres));
}

}  // namespace

void CObservation::LeastPosition(double& x, double& z) const {
    // The largest double is what remains without vertices or for an unhandled kind, which sorts
    // such observations behind those with ordinary coordinates.
    x = z = std::numeric_limits<double>::max();
    if (!shape_ || shape_->Vertices().empty()) return;
    const auto& v = shape_->Vertices();
    switch (static_cast<int32_t>(ShapeType())) {
        case CShapeType::Box: {
            // A box is placed by the midpoint of its first and last vertices: X 10 and 20 with Z 4
            // and 8 give (15, 6), whichever corner comes first.
            const double x0 = v.front()->X(kMetres), z0 = v.front()->Z(kMetres);
            x = x0 + (v.back()->X(kMetres) - x0) / 2;
            z = z0 + (v.back()->Z(kMetres) - z0) / 2;
            break;
        }
        case CShapeType::Polyline: {
            // The answer is that of the polyline turned to run left to right, without turning it here.
            const bool backwards = RunsBackwards(v);
            for (size_t k = 0; k < v.size(); ++k) {
                const auto& p = v[backwards ? v.size() - 1 - k : k];
                // The strict comparison keeps the first of several vertices sharing the least X,
                // so the walking direction decides Z. For (5, 1), (2, 3), (2, 7) the line runs
                // backwards, the walk starts at the end, and the answer is (2, 7) rather than (2,
                // 3).
                if (p->X(kMetres) < x) {
                    x = p->X(kMetres);
                    z = p->Z(kMetres);
                }
            }
            break;
        }
        case CShapeType::Point:
        case CShapeType::TextBox:
        // Kind 0 is what `ShapeType` gives without an attached interpretation; the first vertex
        // then serves as for a point.
        case 0:
            x = v.front()->X(kMetres);
            z = v.front()->Z(kMetres);
            break;
        default:
            break;
    }
}

int CObservation::PositionOrder(double a, double b) {
    const bool na = std::isnan(a), nb = std::isnan(b);
    // Every comparison with NaN is false, so plain < would make NaN seem equal to all numbers and
    // break the ordering std::sort requires. Here (NaN, 3) gives 1, (3, NaN) gives -1, and two
    // NaNs give 0.
    if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
    return a < b ? -1 : (b < a ? 1 : 0);
}

void CObservation::NormaliseDirection() {
    if (ShapeType() != CShapeType::Polyline || !shape_) return;
    auto& v = shape_->Vertices();
    // Reverses the shape's own vertex list. Ends that coincide do not count as backwards, and a
    // reversed line no longer does either, so repeated calls change nothing more.
    if (RunsBackwards(v)) std::reverse(v.begin(), v.end());
}

namespace {

/// -1, 0 or 1 for the interpretations' order; 0 when either is missing.
int InterpOrder(const CObservation& l, const CObservation& r) {
    const auto a = l.GetInterp(), b = r.GetInterp();
    if (!a || !b) return 0;
    // `CInterpretation::Compare` only answers whether one comes before the other, so it is asked
    // both ways; two refusals mean a tie.
    if (CInterpretation::Compare(*a, *b)) return -1;
    if (CInterpretation::Compare(*b, *a)) return 1;
    return 0;
}

int LocationOrder(const CObservation& l, const CObservation& r) {
    // A missing line is compared as an empty location, because `GprFileLocation` throws without
    // one and a sort must not fail on it.
    const std::string a = l.Line() ? l.GprFileLocation(false) : std::string();
    const std::string b = r.Line() ? r.GprFileLocation(false) : std::string();
    const int c = sq_stricmp(a.c_str(), b.c_str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

bool CObservation::Compare(std::shared_ptr<CObservation> left, std::shared_ptr<CObservation> right) {
    double lx = 0, lz = 0, rx = 0, rz = 0;
    left->LeastPosition(lx, lz);
    right->LeastPosition(rx, rz);
    // Z is consulted only on an exact tie in X: (10, 3) comes before (10, 5), while (9, 8) comes
    // before both. Full ties return false in both directions, as a strict order requires.
    if (const int byX = PositionOrder(lx, rx)) return byX < 0;
    return PositionOrder(lz, rz) < 0;
}

bool CObservation::CompareByLine(std::shared_ptr<CObservation> left, std::shared_ptr<CObservation> right) {
    // A three-way result lets a tie fall through to the next criterion, while any difference
    // settles the order at once.
    if (const int c = LocationOrder(*left, *right)) return c < 0;
    if (const int c = InterpOrder(*left, *right)) return c < 0;
    return Compare(std::move(left), std::move(right));
}

bool CObservation::CompareByInterp(std::shared_ptr<CObservation> left, std::shared_ptr<CObservation> right) {
    // The same chain as `CompareByLine` with the first two criteria exchanged, so observations
    // group by interpretation before line.
    if (const int c = InterpOrder(*left, *right)) return c < 0;
    if (const int c = LocationOrder(*left, *right)) return c < 0;
    return Compare(std::move(left), std::move(right));
}

// Throws without a shape, as `GetShape` does. The iterators refer to the shape's own list, so
// inserting, erasing or replacing the shape invalidates them.
CObservation::VertexIterator CObservation::VerticesBegin() const {
    return GetShape().Vertices().begin();
}

CObservation::VertexIterator CObservation::VerticesEnd() const {
    return GetShape().Vertices().end();
}

}  // namespace Orlo::DB
