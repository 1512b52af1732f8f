/*
 * Keeps one interpretation of the project database in step with its row: shape type, line looks,
 * texts, flags, bounds and the list of observations. An object starts from a row through `Read`,
 * from a template, or blank with id 0, and `Write` then chooses between insert and update by that
 * id. Setters change memory alone and, when asked, tell the watchers, either for the
 * interpretation as a whole through `NotifyChange` or observation by observation. Saving and
 * deleting run inside a savepoint, so rows change together or not at all. A shape type and an
 * active look must be set before `Write` is called.
 */
#include "database/interp/interpretation.h"

#include <cfloat>
#include <limits>
#include <set>
#include <utility>

#include "database/core/interp_database.h"
#include "database/interp/template.h"
#include "database/records/lines/gpr_line.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"

namespace Orlo::DB {

namespace {

const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;
constexpr const char* kSource = "interpretation.cpp";

// Takes ownership of the buffer that `orlo_strdup` returns, which is later released with
// `delete[]`.
std::unique_ptr<char[]> Dup(const char* text) {
    return std::unique_ptr<char[]>(orlo_strdup(text));
}

// A template knows its database by the base class, so the cast is checked here. `IDB()` later
// casts without a check and relies on it.
CInterpDatabase& ProjectOf(CDatabase& db) {
    auto* project = dynamic_cast<CInterpDatabase*>(&db);
    if (!project) throw CError(-1, "An interpretation needs the project database", 5, kSource);
    return *project;
}

// Null and "" both count as empty.
bool NonEmpty(const char* text) {
    return text && *text;
}

// The sort key used by `Compare`: text boxes come first, polylines fourth, and every other type
// shares 50 and so lands behind them, ordered by name.
int Rank(CShapeType::EShapeType type) {
    switch (type) {
        case CShapeType::TextBox:
            return 0;
        case CShapeType::Box:
            return 1;
        case CShapeType::Point:
            return 2;
        case CShapeType::Polyline:
            return 3;
        default:
            return 50;
    }
}

}  // namespace

// --- construction ---

CInterpretation::CInterpretation(CInterpDatabase& db, StmtPtr stmt, bool withObservations)
    : IteratableRecord(db) {
    // Stands when the statement is not on a row; otherwise `Read` replaces it with the stored
    // flag.
    values_.user_edit = true;
    if (db.Status() == DB_ROW) Read(std::move(stmt), withObservations);
}

// Loads the row with this id, or starts a new interpretation when the id is 0.
CInterpretation::CInterpretation(CInterpDatabase& db, int32_t id, bool withObservations)
    : IteratableRecord(db) {
    Init(id, withObservations);
}

// All three flags start as true and stay so for id 0 or an id without a row. A missing row raises
// no error, so the caller has to look at the id or the database status to notice it.
void CInterpretation::Init(int32_t id, bool withObservations) {
    values_.display = values_.report = values_.user_edit = true;
    if (id == 0) return;
    auto stmt = Find(DB(), id);
    if (DB().Status() == DB_ROW) Read(stmt, withObservations);
}

// The observation list is still empty while this runs, so the observation notices inside
// `TemplateApply` reach nobody; the rename notice of `SetName` does go out.
CInterpretation::CInterpretation(const CTemplate& pattern) : IteratableRecord(ProjectOf(pattern.DB())) {
    values_.user_edit = true;
    TemplateApply(pattern, true);
}

// An empty name or description leaves the member unset instead of storing "". No shape type or
// look is set yet, and `Write` throws until both are.
CInterpretation::CInterpretation(CInterpDatabase& db, const char* name, const char* description)
    : IteratableRecord(db) {
    values_.display = values_.report = values_.user_edit = true;
    if (NonEmpty(name)) values_.name = Dup(name);
    if (NonEmpty(description)) values_.description = Dup(description);
}

// The source must have a shape type, otherwise this throws. The `enable_shared_from_this` base is
// started afresh, because the copy has no owner yet. Observations are not copied: the new list is
// empty.
CInterpretation::CInterpretation(const CInterpretation& other)
    : IteratableRecord(other), std::enable_shared_from_this<CInterpretation>() {
    if (!other.shape_type_) throw CError(-1, "Missing shape_type in interpretation", 5, kSource);
    shape_type_ = std::make_unique<CShapeType>(*other.shape_type_);
    if (other.active_look_) active_look_ = std::make_unique<CLineSettings>(*other.active_look_);
    if (other.inactive_) inactive_ = std::make_unique<CLineSettings>(*other.inactive_);
    values_.layer = Dup(other.values_.layer.get());
    values_.name = Dup(other.values_.name.get());
    values_.description = Dup(other.values_.description.get());
    values_.bound_min_x = other.values_.bound_min_x;
    values_.bound_min_y = other.values_.bound_min_y;
    values_.bound_min_z = other.values_.bound_min_z;
    values_.bound_max_x = other.values_.bound_max_x;
    values_.bound_max_y = other.values_.bound_max_y;
    values_.bound_max_z = other.values_.bound_max_z;
    values_.display = other.values_.display;
    values_.report = other.values_.report;
    values_.user_edit = other.values_.user_edit;
    active_ = other.active_;
    selected_ = other.selected_;
}

CInterpretation& CInterpretation::operator=(const CInterpretation& other) {
    // Has to return before `Free`, which would destroy the very values about to be copied. The id
    // is cleared here as well, so both paths leave the target in the same unsaved state.
    if (this == &other) {
        id_ = 0;
        return *this;
    }
    Free();
    if (other.active_look_) active_look_ = std::make_unique<CLineSettings>(*other.active_look_);
    if (other.inactive_) inactive_ = std::make_unique<CLineSettings>(*other.inactive_);
    if (other.shape_type_) shape_type_ = std::make_unique<CShapeType>(*other.shape_type_);
    values_.bound_min_x = other.values_.bound_min_x;
    values_.bound_min_y = other.values_.bound_min_y;
    values_.bound_min_z = other.values_.bound_min_z;
    values_.bound_max_x = other.values_.bound_max_x;
    values_.bound_max_y = other.values_.bound_max_y;
    values_.bound_max_z = other.values_.bound_max_z;
    values_.description = Dup(other.values_.description.get());
    values_.layer = Dup(other.values_.layer.get());
    values_.name = Dup(other.values_.name.get());
    // With id 0 the next `Write` inserts a new row and leaves the rows of both operands alone.
    id_ = 0;
    return *this;
}

// Releases the observations while the other members still exist. Stored rows are not touched.
CInterpretation::~CInterpretation() {
    DeleteAllObservations();
    Free();
}

// Drops the owned looks, texts and shape type. The id, bounds, flags and observations keep their
// values.
void CInterpretation::Free() {
    active_look_.reset();
    inactive_.reset();
    values_.description.reset();
    values_.layer.reset();
    values_.name.reset();
    shape_type_.reset();
}

// --- values ---

CInterpDatabase& CInterpretation::IDB() const {
    // Needs no check: the constructors take a `CInterpDatabase`, go through `ProjectOf`, or copy
    // an interpretation that already did.
    return static_cast<CInterpDatabase&>(DB());
}

// Gives the active look; the reference lives until that look is replaced or freed.
const SLineSettings& CInterpretation::LineSettings() const {
    if (!active_look_) throw CError(-1, "Missing line_settings in interpretation", 5, kSource);
    return active_look_->Get();
}

// Without a shape type this returns the value 0, whereas `GetShapeType` throws. `Compare` can
// therefore rank an interpretation that has no type yet.
CShapeType::EShapeType CInterpretation::ShapeType() const {
    return shape_type_ ? shape_type_->Type() : static_cast<CShapeType::EShapeType>(0);
}

const char* CInterpretation::GetShapeType() const {
    if (!shape_type_) throw CError(-1, "Missing shape_type in interpretation", 5, kSource);
    return shape_type_->Name();
}

// Finds the position by name, not by object identity: of several entries with an equal name the
// lowest index wins, and -1 means that none matches. A copy that is not in the global list thus
// still finds its namesake.
int CInterpretation::GlobalIdx() const {
    const auto& globals = IDB().Interpretations();
    for (size_t i = 0; i < globals.size(); ++i)
        if (globals[i] && sq_stricmp(globals[i]->values_.name.get(), values_.name.get()) == 0)
            return static_cast<int>(i);
    return -1;
}

void CInterpretation::NotifyObservations() const {
    for (const auto& o : observations_) o->Notify();
}

// The null observation and index -1 say that the interpretation as a whole changed. The global
// index is looked up at this moment by the current name, so call this after a rename has been
// applied.
void CInterpretation::NotifyChange(int32_t bits, const char* text) const {
    IDB().NotifyAll(bits, GlobalIdx(), nullptr, -1, text);
}

// Replaces all three texts whatever is passed, while `SetLayer` keeps the old layer when given
// null.
CInterpretation& CInterpretation::SetName(const char* name, const char* description, const char* layer,
                                          bool notify) {
    // Copied because the next line destroys the old name. Watchers receive it as the text, while
    // the index they get is found under the new name.
    const auto old = Dup(values_.name.get());
    values_.name = Dup(name);
    values_.description = Dup(description);
    values_.layer = Dup(layer);
    // 0x20 is `INTERP_INFO`.
    if (notify) NotifyChange(0x20, old.get());
    return *this;
}

CInterpretation& CInterpretation::SetLayer(const char* layer, bool notify) {
    if (layer) values_.layer = Dup(layer);
    if (notify) NotifyObservations();
    return *this;
}

CInterpretation& CInterpretation::SetShapeType(const CShapeType& type, bool notify) {
    shape_type_ = std::make_unique<CShapeType>(type);
    if (notify) NotifyObservations();
    return *this;
}

// A null title keeps the current shape type.
CInterpretation& CInterpretation::SetShapeType(const char* title, bool notify) {
    if (title) SetShapeType(CShapeType(DB(), title), true);
    if (notify) NotifyObservations();
    return *this;
}

// A null `inactive` keeps the inactive look already held; it does not remove it.
void CInterpretation::SetLooks(const CLineSettings& active, const CLineSettings* inactive, bool notify) {
    active_look_ = std::make_unique<CLineSettings>(active);
    if (inactive) inactive_ = std::make_unique<CLineSettings>(*inactive);
    if (notify) NotifyObservations();
}

CInterpretation& CInterpretation::SetLineSettings(const SLineSettings& active, const SLineSettings* inactive,
                                                  bool notify) {
    active_look_ = std::make_unique<CLineSettings>(DB(), active);
    if (inactive) inactive_ = std::make_unique<CLineSettings>(DB(), *inactive);
    // 0x10 is `INTERP_LINE_SETTINGS`, sent once for the interpretation, where `SetLooks` notifies
    // observation by observation.
    if (notify) NotifyChange(0x10, nullptr);
    return *this;
}

CInterpretation& CInterpretation::SetAll(std::vector<std::shared_ptr<CObservation>> observations,
                                         const char* shapeTitle, const SLineSettings& active,
                                         const SLineSettings* inactive, const char* name,
                                         const char* description, const char* layer, bool notify) {
    // Saved before `SetName` below overwrites it, since the closing notice carries the former
    // name.
    const auto old = Dup(values_.name.get());
    SetObservations(std::move(observations), false);
    SetShapeType(shapeTitle, false);
    SetLineSettings(active, inactive, false);
    SetName(name, description, layer, true);
    if (notify) NotifyChange(0x20, old.get());
    return *this;
}

CInterpretation& CInterpretation::SetDisplay(bool display, bool notify) {
    // Setting the value it already has tells nobody, which spares the views a needless update.
    if (display != values_.display) {
        values_.display = display;
        if (notify) NotifyObservations();
    }
    return *this;
}

CInterpretation& CInterpretation::SetReport(bool report, bool notify) {
    if (report != values_.report) {
        values_.report = report;
        if (notify) NotifyObservations();
    }
    return *this;
}

CInterpretation& CInterpretation::TemplateApply(const CTemplate& pattern, bool notify) {
    const STemplate& t = pattern.Get();
    if (t.shape_type) SetShapeType(*t.shape_type, true);
    // The inactive look is taken over together with an active one; a template without an active
    // look changes neither.
    if (t.active_line_settings) SetLooks(*t.active_line_settings, t.inactive_line_settings.get(), true);
    const char* name = t.name.get();
    // One leading star is dropped from the template's name: "*Pipe" becomes "Pipe" and "**Pipe"
    // becomes "*Pipe".
    if (name && *name == '*') ++name;
    SetName(name, t.description.get(), nullptr, true);
    values_.display = t.display;
    values_.report = t.report;
    values_.user_edit = t.user_edit;
    // The setters above notified before the flags were in place; this notice comes once the whole
    // template has been applied.
    if (notify) NotifyObservations();
    return *this;
}

// --- rows ---

StmtPtr CInterpretation::Find(CDatabase& db, int32_t id) {
    return db.Find("interpretation", id);
}

// The parent id plays no part: the statement covers all interpretations and is already stepped to
// the first, so the caller checks `Status()` before reading.
StmtPtr CInterpretation::FindByParentId(CInterpDatabase& db, int32_t /*parent*/) {
    auto stmt = db.Prepare("SELECT * FROM interpretation WHERE 1;");
    db.Step(stmt);
    return stmt;
}

// Returned already stepped to the first row, which the loop in `ReadObservations` counts on.
StmtPtr CInterpretation::FindObservations() const {
    auto stmt = DB().Prepare("SELECT * FROM observation WHERE interpretation_id = ?1");
    DB().Bind(stmt, 1, id_);
    DB().Step(stmt);
    return stmt;
}

int CInterpretation::Read(StmtPtr stmt) {
    return Read(std::move(stmt), false);
}

// The statement must stand on a row. Column texts are duplicated at once, because the pointers
// belong to the statement.
int CInterpretation::Read(StmtPtr stmt, bool withObservations) {
    CDatabase& db = DB();
    int32_t id = 0;
    db.GetColumn(stmt, &id, "interpretation_id");
    id_ = id;
    const char* text = nullptr;
    db.GetColumn(stmt, &text, "layer");
    if (text) values_.layer = Dup(text);
    int32_t typeId = 0;
    db.GetColumn(stmt, &typeId, "shape_type_id");
    // A zero id means that nothing is referenced. `Write` likewise stores 0 when there is no
    // inactive look.
    if (typeId != 0) shape_type_ = std::make_unique<CShapeType>(db, typeId);
    int32_t lookId = 0;
    db.GetColumn(stmt, &lookId, "active_line_settings_id");
    if (lookId != 0) active_look_ = std::make_unique<CLineSettings>(db, lookId, FROM_PROJECT);
    lookId = 0;
    db.GetColumn(stmt, &lookId, "inactive_line_settings_id");
    if (lookId != 0) inactive_ = std::make_unique<CLineSettings>(db, lookId, FROM_PROJECT);
    db.GetColumn(stmt, &values_.bound_min_x, "bound_min_x");
    db.GetColumn(stmt, &values_.bound_min_y, "bound_min_y");
    db.GetColumn(stmt, &values_.bound_min_z, "bound_min_z");
    db.GetColumn(stmt, &values_.bound_max_x, "bound_max_x");
    db.GetColumn(stmt, &values_.bound_max_y, "bound_max_y");
    db.GetColumn(stmt, &values_.bound_max_z, "bound_max_z");
    // Cleared before each text column so that nothing of the previous column can be carried over
    // into this one.
    text = nullptr;
    db.GetColumn(stmt, &text, "name");
    values_.name = Dup(text);
    text = nullptr;
    db.GetColumn(stmt, &text, "description");
    values_.description = Dup(text);
    int32_t flag = 0;
    db.GetColumn(stmt, &flag, "display");
    values_.display = flag != 0;
    flag = 0;
    db.GetColumn(stmt, &flag, "report");
    values_.report = flag != 0;
    flag = 0;
    db.GetColumn(stmt, &flag, "user_edit");
    values_.user_edit = flag != 0;
    // Taken before the observations are read, since stepping through their rows replaces the
    // status of the database.
    const int status = db.Status();
    if (withObservations) ReadObservations();
    return status;
}

void CInterpretation::Link(CObservation& observation) {
    // Inside a constructor no shared pointer owns this object yet: the observation then keeps the row
    // id only, and the owner links it later (`SetObservations`).
    if (auto self = weak_from_this().lock())
        observation.SetInterpretation(std::move(self));
    else
        observation.interp_id_ = id_;
}

// Appends to the list without clearing it first. A row refused with code -120 is logged and left
// out, so one bad value does not stop the rest from loading; any other error goes to the caller.
void CInterpretation::ReadObservations() {
    CDatabase& db = DB();
    auto stmt = FindObservations();
    while (db.Status() == DB_ROW) {
        try {
            auto observation = std::make_shared<CObservation>(db, stmt);
            Link(*observation);
            observations_.push_back(std::move(observation));
        } catch (const CError& e) {
            if (e.Code() != -120) throw;
            IDB().Log() << "Value out of range reading Interp: " << (values_.name ? values_.name.get() : "")
                        << ", observation skipped." << std::endl;
        }
        // Runs for a skipped row too, otherwise the loop would meet the same row again. It also
        // sets the status that the loop tests, whatever the observation's constructor did to it.
        db.Step(stmt);
    }
}

// Inserts when the id is 0 and updates otherwise, then stores the observations and finally the
// bounds. On any failure the rows are rolled back, the ids restored and the error passed on.
int CInterpretation::Write(bool notify) const {
    CInterpDatabase& db = IDB();
    // Checked before any row is touched.
    if (!shape_type_) throw CError(-1, "Missing shape_type in interpretation", 5, kSource);
    if (!active_look_) throw CError(-1, "Missing line_settings in interpretation", 5, kSource);

    SavePointGuard guard("write_interpretation", db);
    // What the objects held before, put back when the rows are rolled back.
    const int32_t before = id_;
    const int32_t activeBefore = active_look_->Id();
    const int32_t inactiveBefore = inactive_ ? inactive_->Id() : 0;
    std::vector<int32_t> observationsBefore;
    for (const auto& o : observations_) observationsBefore.push_back(o->Id());
    try {
        StmtPtr stmt;
        // Both statements number their parameters alike, so the binds from 2 to 10 serve either
        // one; parameter 1 exists in the update alone.
        if (id_ != 0) {
            stmt = db.Prepare(
                "UPDATE interpretation SET shape_type_id = ?2, layer = ?3, name = ?4, description = ?5, "
                "active_line_settings_id = ?6, inactive_line_settings_id = ?7, display = ?8, report = ?9, "
                "user_edit = ?10 WHERE interpretation_id == ?1");
            db.Bind(stmt, 1, id_);
        } else {
            stmt = db.Prepare(
                "INSERT INTO interpretation (interpretation_id, shape_type_id, layer, name, description, "
                "active_line_settings_id, inactive_line_settings_id, display, report, user_edit) VALUES "
                "(NULL, "
                "?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
        }
        db.Bind(stmt, 2, shape_type_->Id());
        db.Bind(stmt, 3, values_.layer.get());
        db.Bind(stmt, 4, values_.name.get());
        db.Bind(stmt, 5, values_.description.get());
        // Written before its id is bound, because a new look has no id until it has a row.
        active_look_->Write();
        db.Bind(stmt, 6, active_look_->Id());
        if (inactive_) {
            inactive_->Write();
            db.Bind(stmt, 7, inactive_->Id());
        } else {
            db.Bind(stmt, 7, int32_t{0});
        }
        db.Bind(stmt, 8, int32_t{values_.display ? 1 : 0});
        db.Bind(stmt, 9, int32_t{values_.report ? 1 : 0});
        db.Bind(stmt, 10, int32_t{values_.user_edit ? 1 : 0});
        // Comes before the observations, whose queries and the bounds update below go by `id_`.
        StepWrite(stmt);

        // The limits start inverted so that the first vertex sets both ends. With x values 5 and
        // 2, `minX` goes from DBL_MAX to 5 and then 2, while `maxX` goes from -DBL_MAX to 5 and
        // stays. DBL_MIN would not do for the maxima: it is a small positive number.
        double minX = DBL_MAX, minY = DBL_MAX, minZ = DBL_MAX;
        double maxX = -DBL_MAX, maxY = -DBL_MAX, maxZ = -DBL_MAX;
        auto widen = [&](const CShape& shape) {
            for (const auto& v : shape.Vertices()) {
                const double x = v->X(kMetres), y = v->Y(kMetres), z = v->Z(kMetres);
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
                minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
            }
        };

        if (observations_.empty()) {
            // The bounds of the rows as stored.
            bool any = false;
            // An empty list deletes nothing. An interpretation read without its observations can
            // thus be saved, for instance after a rename, and keep its stored rows.
            auto rows = CObservation::FindByInterpId(db, id_);
            while (db.Status() == DB_ROW) {
                any = true;
                CObservation stored(db, rows);
                if (stored.HasShape()) widen(stored.GetShape());
                db.Step(rows);
            }
            // Without any stored row the inverted limits would be saved; zeros are stored instead.
            if (!any) minX = minY = minZ = maxX = maxY = maxZ = 0;
        } else {
            // The observations in memory replace the stored rows. Rows of observations that are kept in
            // memory but not written (no shape, or a value that cannot be stored) stay as they were.
            std::set<int32_t> held;
            // Example: the file has rows 4, 5 and 6, and memory holds ids 4, 6 and 0. `held` is
            // {4, 6}, so row 5 is dropped; 4 and 6 are replaced by new rows and the unsaved one is
            // added.
            for (const auto& o : observations_)
                if (o->Id() != 0) held.insert(o->Id());
            std::vector<int32_t> drop;
            auto rows = db.Prepare("SELECT observation_id FROM observation WHERE interpretation_id = ?1");
            db.Bind(rows, 1, id_);
            while (db.Step(rows) == DB_ROW) {
                int32_t rowId = 0;
                db.GetSingleColumn(rows, &rowId);
                if (!held.count(rowId)) drop.push_back(rowId);
            }
            // Deleted after the query has run to its end, so that the table does not change
            // beneath a running select.
            for (int32_t rowId : drop) CRecord::Delete(db, "observation", rowId);

            for (const auto& o : observations_) {
                if (!o->HasShape()) continue;
                const int32_t old = o->Id();
                // The new row first, the old one deleted after it: an observation refused before it
                // touches the file (code -120) keeps its stored row; any other failure rolls back all.
                try {
                    // Id 0 makes the observation insert a new row instead of updating the old one.
                    // Its id therefore changes with each successful save, and an id remembered
                    // elsewhere goes stale.
                    o->id_ = 0;
                    o->Write(false);
                    if (old != 0) CRecord::Delete(db, "observation", old);
                } catch (const CError& e) {
                    // Put back at once, so a refused observation still names its stored row and
                    // the next save counts it among the held ones.
                    o->id_ = old;
                    if (e.Code() != -120) throw;
                    db.Log() << "Value out of range writing Interp: "
                             << (values_.name ? values_.name.get() : "") << ", observation skipped."
                             << std::endl;
                    continue;
                }
                // Reached by observations that were written; a refused or shapeless one does not
                // widen the bounds.
                widen(o->GetShape());
            }
        }

        // A second statement, because the bounds are known only after the observations have been
        // handled.
        auto bounds = db.Prepare(
            "UPDATE interpretation SET bound_min_x = ?2, bound_max_x = ?3, bound_min_y = ?4, bound_max_y = "
            "?5, "
            "bound_min_z = ?6, bound_max_z = ?7 WHERE interpretation_id = ?1");
        db.Bind(bounds, 1, id_);
        db.Bind(bounds, 2, minX);
        db.Bind(bounds, 3, maxX);
        db.Bind(bounds, 4, minY);
        db.Bind(bounds, 5, maxY);
        db.Bind(bounds, 6, minZ);
        db.Bind(bounds, 7, maxZ);
        db.Step(bounds);
        // Stays last in the block: an exception before this point leaves the savepoint unreleased,
        // and the rows are rolled back.
        guard.Release();
    } catch (...) {
        // An id given out inside the undone savepoint would name a row that no longer exists, and
        // the next save would update nothing instead of inserting.
        id_ = before;
        active_look_->Id(activeBefore);
        if (inactive_) inactive_->Id(inactiveBefore);
        // Goes by position, so nothing in the block above may add, remove or reorder observations.
        for (size_t i = 0; i < observations_.size(); ++i) observations_[i]->id_ = observationsBefore[i];
        throw;
    }
    // Read before the watchers are told, as they may use the database and change its status.
    const int status = db.Status();
    if (notify) db.NotifyAll(0, -1, nullptr, -1, nullptr);
    return status;
}

// Returns -1 for an interpretation that was never stored. Otherwise the rows of its looks, of the
// observations in memory and of the interpretation go together; the shape type's row stays.
int CInterpretation::DeleteRow(bool notify) {
    if (id_ == 0) return -1;
    CDatabase& db = DB();
    SavePointGuard guard("delete_interp", db);
    if (active_look_ && active_look_->Id() != 0) CRecord::Delete(db, "line_settings", active_look_->Id());
    if (inactive_ && inactive_->Id() != 0) CRecord::Delete(db, "line_settings", inactive_->Id());
    for (const auto& o : observations_)
        if (o->Id() != 0) o->DeleteRow(notify);
    const int result = CRecord::Delete(db, "interpretation", id_);
    guard.Release();
    // Cleared after the release, so a failure above leaves these ids naming rows that still exist.
    // With 0 in place, a later `Write` stores everything as new rows.
    if (active_look_) active_look_->Id(0);
    if (inactive_) inactive_->Id(0);
    id_ = 0;
    return result;
}

// --- order and equality ---

bool CInterpretation::Compare(const CInterpretation& left, const CInterpretation& right) {
    // Rank decides first and the name second: a box "Z" (1) comes before a polyline "A" (3), while
    // two boxes are ordered by name. Equal rank and name give false both ways, as sorting
    // requires.
    const int l = Rank(left.ShapeType()), r = Rank(right.ShapeType());
    if (l != r) return l < r;
    return sq_stricmp(left.values_.name.get(), right.values_.name.get()) < 0;
}

bool CInterpretation::Equals(const CInterpretation& a, const CInterpretation& b) {
    // Also guards the loop at the end, which uses one index for both lists. Observations are
    // compared position by position, so the same ones in another order count as different.
    if (a.observations_.size() != b.observations_.size()) return false;
    if (Compare(a, b)) return false;
    // Names are compared too: a rename must not compare equal to the row as loaded.
    if (sq_stricmp(a.values_.name.get(), b.values_.name.get()) != 0) return false;
    if (a.id_ != b.id_) return false;
    // Unequal when exactly one side has an active look. After this test both exist or neither
    // does, so the next line may dereference both.
    if (!a.active_look_ != !b.active_look_) return false;
    if (a.active_look_ && !CLineSettings::Equals(*a.active_look_, *b.active_look_)) return false;
    const SInterpretation &x = a.values_, &y = b.values_;
    // Compared exactly, without a tolerance, so the smallest difference in a bound counts.
    if (x.bound_min_x != y.bound_min_x || x.bound_min_y != y.bound_min_y || x.bound_min_z != y.bound_min_z ||
        x.bound_max_x != y.bound_max_x || x.bound_max_y != y.bound_max_y || x.bound_max_z != y.bound_max_z)
        return false;
    if (x.display != y.display) return false;
    if (sq_stricmp(x.description.get(), y.description.get()) != 0) return false;
    if (sq_stricmp(x.layer.get(), y.layer.get()) != 0) return false;
    if (x.report != y.report) return false;
    for (size_t i = 0; i < a.observations_.size(); ++i)
        if (!(*a.observations_[i] == *b.observations_[i])) return false;
    return true;
}

bool CInterpretation::operator==(const IteratableRecord& other) const {
    // Gives null when the other record is of another class, which then counts as unequal.
    const CInterpretation* o = SameClass(*this, other);
    return o && Equals(*this, *o);
}

// --- the list of observations ---

CObservation& CInterpretation::AddObservation(std::unique_ptr<CObservation> observation, bool notify) {
    if (!observation)
        throw CError(-1, "No observation given", 5, "Orlo::DB::CInterpretation::AddObservation");
    // Owned here from the start: a list that cannot grow destroys it instead of losing it.
    std::shared_ptr<CObservation> held(std::move(observation));
    // Numbered before it joins the list, so that its own number is not taken into account.
    held->values_.sequence_num = LastSequenceNum() + 1;
    Link(*held);
    observations_.push_back(held);
    if (notify) held->Notify();
    return *held;
}

// After the swap the parameter holds the former list, so the old observations are let go when the
// call ends, once the new ones are linked.
CInterpretation& CInterpretation::SetObservations(std::vector<std::shared_ptr<CObservation>> observations,
                                                  bool notify) {
    // Emptied first: an observation let go may drop the last owner of this interpretation.
    observations_.swap(observations);
    // Sequence numbers follow the position from 0: three observations get 0, 1 and 2. Entries must
    // not be null, as they are used unchecked.
    for (size_t i = 0; i < observations_.size(); ++i) {
        observations_[i]->values_.sequence_num = static_cast<int32_t>(i);
        Link(*observations_[i]);
        if (notify) observations_[i]->Notify();
    }
    return *this;
}

// The list receives a copy and the caller keeps its own object, which is nevertheless linked and
// given the sequence number `index`. Later changes to that object do not reach the list.
CInterpretation& CInterpretation::ModifyObservation(CObservation& observation, unsigned index, bool notify) {
    if (index >= observations_.size())
        throw CError(-1, "Sequence out of range", 5, "Orlo::DB::CInterpretation::ModifyObservation");
    Link(observation);
    observation.values_.sequence_num = static_cast<int32_t>(index);
    auto copy = std::make_shared<CObservation>(observation);
    // A copy carries a copy of its interpretation; the one in the list belongs to this one.
    Link(*copy);
    // The replaced observation moves into `copy` and is released on return, after the list already
    // holds its successor.
    std::swap(observations_[index], copy);
    if (notify) observations_[index]->Notify();
    return *this;
}

CInterpretation& CInterpretation::InsertObservationBefore(std::unique_ptr<CObservation> observation,
                                                          unsigned index, bool notify) {
    if (!observation)
        throw CError(-1, "No observation given", 5, "Orlo::DB::CInterpretation::InsertObservationBefore");
    // An index equal to the size is refused too, so this cannot append or fill an empty list;
    // `AddObservation` does that.
    if (index >= observations_.size())
        throw CError(1, "Sequence out of range", 5, "Orlo::DB::CInterpretation::InsertObservationBefore");
    std::shared_ptr<CObservation> held(std::move(observation));
    // Linked like every other member, so that a write stores it under this interpretation.
    Link(*held);
    const auto at = observations_.insert(observations_.begin() + index, std::move(held));
    if (notify) (*at)->Notify();
    return *this;
}

// Removes the stored row immediately rather than at the next `Write`.
CInterpretation& CInterpretation::DeleteObservation(unsigned index, bool notify) {
    if (index >= observations_.size())
        throw CError(-1, "Sequence out of range", 5, "Orlo::DB::CInterpretation::DeleteObservation");
    // Held until the list no longer names it: its destructor may drop the last owner of this
    // interpretation.
    const std::shared_ptr<CObservation> o = observations_[index];
    // Done before the list changes: if the deletion throws, the observation is still listed.
    if (o->Id() != 0) o->DeleteRow(true);
    // Sent before the erase, while the observation can still be found at its index.
    if (notify) o->Notify();
    observations_.erase(observations_.begin() + index);
    return *this;
}

// Empties the list in memory and leaves the stored rows alone. A `Write` that follows keeps them
// as well, because it deletes nothing for an empty list.
CInterpretation& CInterpretation::DeleteAllObservations() {
    // Emptied first: an observation's destructor may drop the last owner of this interpretation.
    std::vector<std::shared_ptr<CObservation>> doomed;
    doomed.swap(observations_);
    return *this;
}

// Lists an observation without linking or renumbering it, so it keeps the interpretation and
// sequence number it had.
void CInterpretation::Share(CObservation& observation) {
    std::shared_ptr<CObservation> held = observation.weak_from_this().lock();
    // One that no list owns (its caller holds it) is listed as it is, owned by its caller as before.
    if (!held) held = std::shared_ptr<CObservation>(std::shared_ptr<CObservation>(), &observation);
    observations_.push_back(std::move(held));
}

}  // namespace Orlo::DB
