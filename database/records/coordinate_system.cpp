/*
 * Holds coordinate systems in memory and stores them as rows of coordinate_relationship, with four
 * vertices beside each row. An ICoordinateSystem carries the transformation, axis names, units and
 * a cached bounding rectangle; a CDBCoordinateRelationship reads and writes such a system through
 * a shared pointer. CDBGlobalCoordinateSystem is a system itself and also owns a relationship with
 * a second system, the stored view, so its transformation setters change both and its getters
 * prefer the stored one. Lookups return a statement already stepped to its first row, and the
 * connection's status must be checked before that statement is read. Changes stay in memory until
 * Write, which stores the vertices before the row that names them.
 */
#include "database/records/coordinate_system.h"

#include <ostream>

#include "database/interp/shapes/vertice.h"
#include "utils/core/orlo_error.h"

namespace Orlo::DB {

using Orlo::Transform::SCoordinateRelationship;

namespace {

const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;

// Keeps a missing text apart from an empty one: null gives no value, while "" gives a value that
// happens to be empty.
std::optional<std::string> Text(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// SCoordinateSystem

SCoordinateSystem& SCoordinateSystem::operator=(const SCoordinateSystem& other) {
    if (this == &other) return *this;
    // The base takes the relationship part and the lines below copy the rest by hand. A field
    // added to the struct has to be added here as well, or an assignment leaves the old value in
    // place.
    SCoordinateRelationship::operator=(other);
    storage_units = other.storage_units;
    display_units = other.display_units;
    transform_defined = other.transform_defined;
    unit_string = other.unit_string;
    x_axis_name = other.x_axis_name;
    y_axis_name = other.y_axis_name;
    name = other.name;
    return *this;
}

// ---------------------------------------------------------------------------------------------------
// ICoordinateSystem

ICoordinateSystem::ICoordinateSystem(const char* name, const char* xAxis, const char* yAxis,
                                     ETransformType type, const SCoordinateRelationship* relationship)
    : type_(type) {
    // Inside a constructor this runs the version of this class even when a derived object is being
    // built, so no override touches members that do not exist yet.
    if (relationship) SetTransformation(*relationship, kMetres);
    transformation_.name = Text(name);
    transformation_.x_axis_name = Text(xAxis);
    transformation_.y_axis_name = Text(yAxis);
    // SetTransformation above marks the transformation as defined. Clearing the flag afterwards
    // makes a new system start as undefined even when a relationship was passed in.
    transformation_.transform_defined = false;
}

// The shared-ownership base starts empty instead of following the source: the copy belongs to no
// shared_ptr until it is put into one. The cached rectangle and its valid flag travel together, so
// the copy knows its bounds exactly when the source did.
ICoordinateSystem::ICoordinateSystem(const ICoordinateSystem& other)
    : std::enable_shared_from_this<ICoordinateSystem>(),
      transformation_(other.transformation_),
      type_(other.type_),
      rect_(other.rect_),
      rectValid_(other.rectValid_) {}

ICoordinateSystem& ICoordinateSystem::operator=(const ICoordinateSystem& other) {
    if (this == &other) return *this;
    transformation_ = other.transformation_;
    type_ = other.type_;
    rect_ = other.rect_;
    rectValid_ = other.rectValid_;
    return *this;
}

void ICoordinateSystem::Name(const std::string& name) {
    transformation_.name = name;
}

// A missing name reads as an empty string here; code that has to tell the two apart must look at
// the stored optional.
std::string ICoordinateSystem::Name() const {
    return transformation_.name.value_or("");
}

// A non-zero argument wins and 0 falls back to the display units. If both are 0 there is no suffix
// at all, not an empty pair of brackets.
std::string ICoordinateSystem::UnitSuffix(Enum<UNIT_TYPE> units) const {
    const int32_t unit = units.Value() != 0 ? units.Value() : transformation_.display_units.Value();
    if (unit == 0) return "";
    if (unit == kCustomUnit) {
        // A custom unit without its text has nothing to show; "()" would only look like a fault.
        if (!transformation_.unit_string || transformation_.unit_string->empty()) return "";
        return "(" + *transformation_.unit_string + ")";
    }
    return "(" + CMeasure::UnitToString(unit) + ")";
}

namespace {
// The unit is settled first, so that 0 means the system's display units. With an axis "X" and a
// suffix "(m)" the result is "X (m)"; a GPS system, a unit of 0 or withUnits false gives the bare
// "X".
std::string AxisName(const ICoordinateSystem& system, const std::optional<std::string>& text, bool withUnits,
                     Enum<UNIT_TYPE> units) {
    const Enum<UNIT_TYPE> unit = units.Value() != 0 ? units : system.DisplayUnits();
    std::string name = text.value_or("");
    if (withUnits && unit.Value() != 0 && system.Type() != TRANSFORM_GPS)
        name += " " + system.UnitSuffix(unit);
    return name;
}
}  // namespace

std::string ICoordinateSystem::XAxisName(bool withUnits, Enum<UNIT_TYPE> units) const {
    return AxisName(*this, transformation_.x_axis_name, withUnits, units);
}

std::string ICoordinateSystem::YAxisName(bool withUnits, Enum<UNIT_TYPE> units) const {
    return AxisName(*this, transformation_.y_axis_name, withUnits, units);
}

// Returns the name just set, not the one it replaced.
std::string ICoordinateSystem::XAxisName(const std::string& name) {
    transformation_.x_axis_name = name;
    return name;
}

std::string ICoordinateSystem::YAxisName(const std::string& name) {
    transformation_.y_axis_name = name;
    return name;
}

// On false the caller's rectangle is left untouched, so the result must be checked before it is
// used.
bool ICoordinateSystem::GetBoundingRect(SDRect& rect) const {
    if (!rectValid_) return false;
    rect = rect_;
    return true;
}

void ICoordinateSystem::SetBoundingRect(const SDRect& rect) {
    rect_ = rect;
    rectValid_ = true;
}

// Works on a copy, so the stored points keep their unit; 0 or the storage unit itself returns them
// as they are. With 10 stored in metres and feet requested, the copy holds about 32.8.
SCoordinateSystem ICoordinateSystem::GetTransformation(Enum<UNIT_TYPE> units) const {
    SCoordinateSystem copy(transformation_);
    const Enum<UNIT_TYPE> from = transformation_.storage_units;
    if (units.Value() == 0 || units.Value() == from.Value()) return copy;
    // Both ends of the mapping are converted alike. The orientation angle is left out because a
    // change of length unit does not turn anything.
    for (S2DPoint* p : {&copy.primary_destination, &copy.secondary_destination, &copy.primary_source,
                        &copy.secondary_source}) {
        p->x = CMeasure::ConvertTo(p->x, from, units);
        p->y = CMeasure::ConvertTo(p->y, from, units);
    }
    // The copy must name the unit its points are now in, otherwise a second conversion would start
    // from the wrong one.
    copy.storage_units = units;
    return copy;
}

// Replaces the whole stored state: the names, units and defined flag are overwritten along with
// the points. The overload below is the one that keeps the names.
void ICoordinateSystem::SetTransformation(const SCoordinateSystem& transformation) {
    transformation_ = transformation;
}

void ICoordinateSystem::SetTransformation(const SCoordinateRelationship& relationship,
                                          Enum<UNIT_TYPE> units) {
    // The cast assigns the relationship part alone, so names, display units and the custom unit
    // text survive. The units argument is a label for the numbers as given; nothing is converted
    // here.
    static_cast<SCoordinateRelationship&>(transformation_) = relationship;
    transformation_.transform_defined = true;
    transformation_.storage_units = units;
}

std::ostream& operator<<(std::ostream& out, const ICoordinateSystem& system) {
    const SCoordinateSystem& t = system.Stored();
    out << "ICoordinateSystem: '" << system.Name() << "' Type=" << static_cast<int32_t>(system.Type())
        << std::endl;
    out << "   X&Y Axis '" << system.XAxisName(true, 0) << "' & '" << system.YAxisName(true, 0) << "'"
        << std::endl;
    out << "   Disp Units '" << CMeasure::UnitToString(t.display_units) << "' Storage Units '"
        << CMeasure::UnitToString(t.storage_units) << "'" << std::endl;
    out << "   Transform defined " << (t.transform_defined ? "Y" : "N") << std::endl;
    // The points are printed in metres whatever unit they are stored in, so they can differ from
    // the numbers that the storage unit printed above would suggest.
    if (t.transform_defined)
        out << static_cast<const SCoordinateRelationship&>(system.GetTransformation(kMetres));
    return out;
}

// ---------------------------------------------------------------------------------------------------
// CProjectCoordinateSystem

const char* const CProjectCoordinateSystem::_name = "Project Coordinate System";
const char* const CProjectCoordinateSystem::_x_axis_always = "X";
const char* const CProjectCoordinateSystem::_y_axis_always = "Y";

// Built on the first call, so it can be used while other static objects are still being
// initialised, and then shared by reference. The points (0,0) and (16,16) each map to themselves
// with an angle of 0.
const SCoordinateSystem& CProjectCoordinateSystem::IdentityTransform() {
    static const SCoordinateSystem identity = [] {
        SCoordinateSystem s;
        static_cast<SCoordinateRelationship&>(s) = SCoordinateRelationship(
            {0, 0}, {0, 0}, {16, 16}, {16, 16}, 0, Orlo::ICoordinateRelationship::eDestinationOrientation);
        s.storage_units = UNIT_TYPE::METER;
        s.display_units = UNIT_TYPE::METER;
        s.transform_defined = true;
        return s;
    }();
    return identity;
}

CProjectCoordinateSystem::CProjectCoordinateSystem()
    : ICoordinateSystem("Project", _x_axis_always, _y_axis_always, TRANSFORM_PROJECT, &IdentityTransform()) {
    // The rectangle counts as known from the start, so GetBoundingRect succeeds before anyone has
    // called SetBoundingRect.
    rectValid_ = true;
}

// Gives the fixed text, not the "Project" handed to the base constructor; setting the stored name
// does not change this result.
std::string CProjectCoordinateSystem::Name() const {
    return _name;
}

// ---------------------------------------------------------------------------------------------------
// CDBCoordinateRelationship

CDBCoordinateRelationship::CDBCoordinateRelationship(CDatabase& db)
    : CRecord(db), system_(std::make_shared<ICoordinateSystem>()) {}

// The system is shared with the caller, not copied: a later Read fills the caller's object, and
// Write stores whatever it holds at that time.
CDBCoordinateRelationship::CDBCoordinateRelationship(CDatabase& db, std::shared_ptr<ICoordinateSystem> system)
    : CRecord(db), system_(std::move(system)) {}

// If the row is missing, the id stays 0 and there is no system. Callers can test the id, as
// deleting a collection does, and a Write in that state throws.
CDBCoordinateRelationship::CDBCoordinateRelationship(CDatabase& db, int32_t id) : CRecord(db) {
    auto stmt = Find(db, id);
    // The status belongs to the connection, so it has to be checked before another query replaces
    // it.
    if (db.Status() == DB_ROW) Read(stmt);
}

// Loads the row into the system given by the caller. If there is no such row, that system is left
// as it was.
CDBCoordinateRelationship::CDBCoordinateRelationship(CDatabase& db, int32_t id,
                                                     std::shared_ptr<ICoordinateSystem> system)
    : CRecord(db), system_(std::move(system)) {
    auto stmt = Find(db, id);
    if (db.Status() == DB_ROW) {
        Read(stmt);
        // Finding the row is enough for this constructor: the flag is raised even if the row's
        // "defined" column, just read, was 0.
        system_->TransformDefined(true);
    }
}

CDBCoordinateRelationship::CDBCoordinateRelationship(CDatabase& db, StmtPtr stmt,
                                                     std::shared_ptr<ICoordinateSystem> system)
    : CRecord(db), system_(std::move(system)) {
    if (!system_) system_ = std::make_shared<ICoordinateSystem>();
    // The caller has already stepped the statement. Without a current row nothing is read, and the
    // record stays new with an empty or supplied system.
    if (db.Status() == DB_ROW) Read(std::move(stmt));
}

// The copy is a new record: with id 0 its first Write inserts a row, and the source's vertex ids
// are not taken over, so the two do not write to the same vertices. The system itself is shared,
// so a change made through one record shows in the other.
CDBCoordinateRelationship::CDBCoordinateRelationship(const CDBCoordinateRelationship& other)
    : CRecord(other), system_(other.system_), ownerId_(other.ownerId_) {
    id_ = 0;
}

// Unlike the copy constructor, this copies the system by value into the existing object, so
// everyone else holding that object sees the new values. The row id and vertex ids stay, and the
// next Write therefore updates this record's own row.
CDBCoordinateRelationship& CDBCoordinateRelationship::operator=(const CDBCoordinateRelationship& other) {
    if (this == &other) return *this;
    if (other.system_) {
        if (system_)
            *system_ = *other.system_;
        else
            system_ = std::make_shared<ICoordinateSystem>(*other.system_);
    }
    ownerId_ = other.ownerId_;
    return *this;
}

// Compares geometry alone: names, units, owner and ids play no part, and the numbers are matched
// exactly, without tolerance or unit conversion. Two records without a system are equal; one with
// and one without are not.
bool CDBCoordinateRelationship::operator==(const CDBCoordinateRelationship& other) const {
    if (!system_ || !other.system_) return !system_ && !other.system_;
    const SCoordinateSystem& a = system_->Stored();
    const SCoordinateSystem& b = other.system_->Stored();
    auto same = [](const S2DPoint& p, const S2DPoint& q) { return p.x == q.x && p.y == q.y; };
    return same(a.primary_source, b.primary_source) && same(a.primary_destination, b.primary_destination) &&
           same(a.secondary_source, b.secondary_source) &&
           same(a.secondary_destination, b.secondary_destination) &&
           a.destination_orientation_angle == b.destination_orientation_angle &&
           a.derived_parameter == b.derived_parameter;
}

StmtPtr CDBCoordinateRelationship::Find(CDatabase& db, int32_t id) {
    return db.Find("coordinate_relationship", id);
}

// The source argument names the calling method, so that the error points at the operation that
// needed the system.
const ICoordinateSystem& CDBCoordinateRelationship::System(const char* source) const {
    // A record made by id for a missing row has nothing to store until it is given a system.
    if (!system_) throw CError(-1600, "Coordinate relationship without a coordinate system", 5, source);
    return *system_;
}

namespace {
// Index i means the same vertex in this table, in Points, in the points array of Write and in
// vertexIds_. Reordering one of them alone would swap sources with destinations.
const char* const kVertexColumns[4] = {"first_source_vertice_id", "first_destination_vertice_id",
                                       "second_source_vertice_id", "second_destination_vertice_id"};

// Returns a pointer into the given system, valid as long as that system lives. The index must be 0
// to 3.
S2DPoint* Points(SCoordinateSystem& s, int index) {
    S2DPoint* points[4] = {&s.primary_source, &s.primary_destination, &s.secondary_source,
                           &s.secondary_destination};
    return points[index];
}
}  // namespace

int CDBCoordinateRelationship::Read(StmtPtr stmt) {
    if (!system_) system_ = std::make_shared<ICoordinateSystem>();
    CDatabase& db = DB();
    int32_t id = 0;
    db.GetColumn(stmt, &id, "coordinate_relationship_id");
    // Taken before the vertex queries below, which run on the same connection and would replace
    // the status of this row.
    const int status = db.Status();
    // An id of 0 means there is no usable row, and leaving here keeps the previous id, owner and
    // transformation intact.
    if (id == 0) return status;
    id_ = id;

    db.GetColumn(stmt, &ownerId_, "owner_id");
    int32_t vertexIds[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) db.GetColumn(stmt, &vertexIds[i], kVertexColumns[i]);
    SCoordinateSystem& s = system_->Stored();
    db.GetColumn(stmt, &s.destination_orientation_angle, "destination_orientation_angle_rad");
    int32_t value = 0;
    db.GetColumn(stmt, &value, "two_point");
    s.derived_parameter = static_cast<Orlo::ICoordinateRelationship::EType>(value);
    db.GetColumn(stmt, &value, "type");
    system_->Type(static_cast<ETransformType>(value));
    const char* text = nullptr;
    db.GetColumn(stmt, &text, "name");
    // The text is copied into a string at once, so nothing keeps a pointer into the statement.
    // Without a text the system keeps the name it had.
    if (text) system_->Name(std::string(text));
    db.GetColumn(stmt, &text, "x_axis_name");
    if (text) system_->XAxisName(std::string(text));
    db.GetColumn(stmt, &text, "y_axis_name");
    if (text) system_->YAxisName(std::string(text));
    db.GetColumn(stmt, &value, "storage_units");
    s.storage_units = value;
    db.GetColumn(stmt, &value, "display_units");
    s.display_units = value;
    db.GetColumn(stmt, &text, "unit_string");
    if (text) s.unit_string = text;
    db.GetColumn(stmt, &value, "defined");
    s.transform_defined = value != 0;

    // The points last: each is a query of its own on the connection.
    for (int i = 0; i < 4; ++i) {
        // No vertex recorded for this point: its coordinates and the vertex id held so far stay as
        // they are.
        if (vertexIds[i] == 0) continue;
        vertexIds_[i] = vertexIds[i];
        const CVertice vertex(db, vertexIds[i]);
        *Points(s, i) = S2DPoint(vertex.X(kMetres), vertex.Y(kMetres));
    }
    return status;
}

int CDBCoordinateRelationship::Write() const {
    // Checked first, so that a record without a system throws before any vertex has been written.
    const ICoordinateSystem& system = System("Orlo::DB::CDBCoordinateRelationship::Write");
    CDatabase& db = DB();
    StmtPtr stmt;
    // Both statements number their parameters alike, which lets one set of binds serve them from
    // ?2 on. ?1 is the key and exists only in the update; the insert passes NULL so that the
    // database assigns it.
    if (id_ != 0) {
        stmt = db.Prepare(
            "UPDATE coordinate_relationship SET transform_type = ?2, owner_id = ?3, first_source_vertice_id "
            "= "
            "?4, first_destination_vertice_id = ?5, second_source_vertice_id = ?6, "
            "second_destination_vertice_id = ?7, destination_orientation_angle_rad = ?8, type = ?9, name = "
            "?10, two_point = ?11, x_axis_name = ?12, y_axis_name = ?13, storage_units = ?14, display_units "
            "= "
            "?15, unit_string = ?16, defined = ?17 WHERE coordinate_relationship_id = ?1;");
        db.Bind(stmt, 1, id_);
    } else {
        stmt = db.Prepare(
            "INSERT INTO coordinate_relationship (coordinate_relationship_id, transform_type, owner_id, "
            "first_source_vertice_id, first_destination_vertice_id, second_source_vertice_id, "
            "second_destination_vertice_id, destination_orientation_angle_rad, type, name, two_point, "
            "x_axis_name, y_axis_name, storage_units, display_units, unit_string, defined) VALUES (NULL, ?2, "
            "?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17);");
    }

    const SCoordinateSystem& s = system.Stored();
    const S2DPoint points[4] = {s.primary_source, s.primary_destination, s.secondary_source,
                                s.secondary_destination};
    // The vertices go first because the row stores their ids.
    for (int i = 0; i < 4; ++i) {
        CVertice vertex(db, vertexIds_[i]);  // a missing row reads as a new vertex and is inserted
        vertex.Set(points[i].x, points[i].y, 0, 0);
        vertex.Write();
        // Keeping the id makes the next Write update this vertex instead of adding another.
        vertexIds_[i] = vertex.Id();
    }

    // The same value goes into transform_type and type. Read and FindByName use type while
    // FindByParentId filters on transform_type, so a row where they differ would be found by one
    // lookup and missed by the other.
    const int32_t type = static_cast<int32_t>(system.Type());
    db.Bind(stmt, 2, type);
    db.Bind(stmt, 3, ownerId_);
    // Indexes 0 to 3 land on ?4 to ?7; for example i = 2 binds ?6, second_source_vertice_id.
    for (int i = 0; i < 4; ++i) db.Bind(stmt, 4 + i, vertexIds_[i]);
    db.Bind(stmt, 8, s.destination_orientation_angle);
    db.Bind(stmt, 9, type);
    db.Bind(stmt, 10, system.Name());
    db.Bind(stmt, 11, static_cast<int32_t>(s.derived_parameter));
    // Asked for without units: a stored suffix would become part of the name and be appended a
    // second time when the axis is shown.
    db.Bind(stmt, 12, system.XAxisName(false, 0));
    db.Bind(stmt, 13, system.YAxisName(false, 0));
    db.Bind(stmt, 14, s.storage_units.Value());
    db.Bind(stmt, 15, s.display_units.Value());
    if (s.unit_string)
        db.Bind(stmt, 16, *s.unit_string);
    else
        db.BindNull(stmt, 16);
    db.Bind(stmt, 17, static_cast<int32_t>(s.transform_defined ? 1 : 0));
    return StepWrite(stmt);
}

// Changes memory alone; the row follows at the next Write. The type is set on the system, so
// others sharing that object see it, while the owner belongs to this record.
void CDBCoordinateRelationship::SetOwner(ETransformType type, int32_t ownerId) {
    if (!system_) system_ = std::make_shared<ICoordinateSystem>();
    system_->Type(type);
    ownerId_ = ownerId;
}

void CDBCoordinateRelationship::SetCoordinateSystem(std::shared_ptr<ICoordinateSystem> system) {
    // The row id and vertex ids stay, so the next Write stores the new system over the old row.
    system_ = std::move(system);
}

void CDBCoordinateRelationship::Delete() {
    CDatabase& db = DB();
    for (int i : {0, 2, 1, 3}) {
        CRecord::Delete(db, "vertice", vertexIds_[i]);
        // Clearing the vertex ids here and the row id below turns this back into a new record,
        // which a later Write would insert afresh instead of updating rows that are gone.
        vertexIds_[i] = 0;
    }
    CRecord::Delete(db, "coordinate_relationship", id_);
    id_ = 0;
}

// ---------------------------------------------------------------------------------------------------
// CDBGlobalCoordinateSystem

CDBGlobalCoordinateSystem::CDBGlobalCoordinateSystem(CDatabase& db, int32_t id)
    : ICoordinateSystem("", "", "", TRANSFORM_GLOBAL),
      IteratableRecord(db),
      relationship_(std::make_shared<CDBCoordinateRelationship>(db)) {
    // Id 0 asks for a new system: no query runs, and the relationship starts with a default system
    // of its own.
    if (id == 0) return;
    auto stmt = Find(db, id);
    if (db.Status() == DB_ROW) Read(stmt);
}

// Finds the owner's system by name or prepares a new one. When a row exists, its transformation is
// used and the one passed in is ignored. Otherwise nothing is inserted here; the row appears with
// the first Write.
CDBGlobalCoordinateSystem::CDBGlobalCoordinateSystem(CDatabase& db, int32_t ownerId, const char* name,
                                                     const SCoordinateSystem& transformation,
                                                     ETransformType type)
    : ICoordinateSystem(name, "", "", type), IteratableRecord(db) {
    auto stmt = FindByName(db, ownerId, name);
    if (db.Status() == DB_ROW) {
        relationship_ = std::make_shared<CDBCoordinateRelationship>(db);
        Read(stmt);
        // Rows written by older versions carry owner 0 and the plain type: the next write sets both.
        if (relationship_->OwnerId() != ownerId) relationship_->SetOwner(type, ownerId);
        return;
    }
    // The two-argument form takes only the relationship part, so names and display units in the
    // argument are not used. Feet or metres is recorded as the unit of the points without
    // converting them.
    ICoordinateSystem::SetTransformation(transformation,
                                         type == TRANSFORM_GPS ? UNIT_TYPE::FOOT : UNIT_TYPE::METER);
    Name(std::string(name ? name : ""));
    if (type == TRANSFORM_GPS) {
        XAxisName(std::string("Easting"));
        YAxisName(std::string("Northing"));
    }
    // SetTransformation above has just raised the flag, so it is lowered again: a newly made
    // system has no defined transformation yet.
    ICoordinateSystem::TransformDefined(false);
    // The stored view starts as this object, owned by the project, so that the first write stores the
    // owner, type, axes and transformation that a later lookup by name needs.
    relationship_ = std::make_shared<CDBCoordinateRelationship>(db);
    *relationship_->CoordinateSystem() = static_cast<const ICoordinateSystem&>(*this);
    relationship_->SetOwner(type, ownerId);
}

CDBGlobalCoordinateSystem::CDBGlobalCoordinateSystem(CDatabase& db, StmtPtr stmt)
    : ICoordinateSystem("", "", "", TRANSFORM_GLOBAL),
      IteratableRecord(db),
      relationship_(std::make_shared<CDBCoordinateRelationship>(db)) {
    // The row is read into the relationship's own system and copied here, so that neither view
    // refers to an object it does not own.
    Read(std::move(stmt));
    // Names the base operator explicitly, since this class's own assignment takes another global
    // system and does not copy the base state. The type read from the row replaces the
    // TRANSFORM_GLOBAL set above.
    ICoordinateSystem::operator=(*relationship_->CoordinateSystem());
}

// The relationship is copied as a new record, so writing the copy does not update the source's
// row. Both relationships still refer to one stored system, and a transformation set through
// either object is seen by both.
CDBGlobalCoordinateSystem::CDBGlobalCoordinateSystem(const CDBGlobalCoordinateSystem& other)
    : ICoordinateSystem(other),
      IteratableRecord(other),
      IRFactory<CDBGlobalCoordinateSystem, CDatabase>(),
      relationship_(other.relationship_ ? std::make_shared<CDBCoordinateRelationship>(*other.relationship_)
                                        : nullptr) {}

CDBGlobalCoordinateSystem& CDBGlobalCoordinateSystem::operator=(const CDBGlobalCoordinateSystem& other) {
    if (this == &other) return *this;
    relationship_ =
        other.relationship_ ? std::make_shared<CDBCoordinateRelationship>(*other.relationship_) : nullptr;
    type_ = other.type_;
    // The cached rectangle was worked out for the previous relationship and no longer applies.
    InvalidateBoundingRect();
    return *this;
}

CDBGlobalCoordinateSystem::~CDBGlobalCoordinateSystem() = default;

StmtPtr CDBGlobalCoordinateSystem::Find(CDatabase& db, int32_t id) {
    return db.Find("coordinate_relationship", id);
}

// The comparison in ORDER BY yields 1 for the owner's rows and 0 for the rest, so descending order
// puts its own first and the lowest id breaks ties. For owner 7, row 9 owned by 7 comes before row
// 3 with owner 0. A null name is searched as an empty one.
StmtPtr CDBGlobalCoordinateSystem::FindByName(CDatabase& db, int32_t ownerId, const char* name) {
    // The owner's own row first; a global row (type 4 and above) left with owner 0 by an older
    // version is the same system and is taken when the owner has none.
    auto stmt = db.Prepare(
        "SELECT * FROM coordinate_relationship WHERE name = ?2 AND (owner_id = ?1 OR (owner_id = 0 AND type "
        ">= "
        "4)) ORDER BY owner_id = ?1 DESC, coordinate_relationship_id;");
    db.Bind(stmt, 1, ownerId);
    db.Bind(stmt, 2, name ? name : "");
    db.Step(stmt);
    return stmt;
}

// Returns the statement on its first row, in name order; the caller reads that row before stepping
// on.
StmtPtr CDBGlobalCoordinateSystem::FindByParentId(CDatabase& db, int32_t ownerId) {
    auto stmt = db.Prepare(
        "SELECT * FROM coordinate_relationship WHERE owner_id = ?1 AND transform_type >= ?2 ORDER BY name;");
    db.Bind(stmt, 1, ownerId);
    db.Bind(stmt, 2, static_cast<int32_t>(4));
    db.Step(stmt);
    return stmt;
}

int CDBGlobalCoordinateSystem::Read(StmtPtr stmt) {
    if (!relationship_) relationship_ = std::make_shared<CDBCoordinateRelationship>(DB());
    const int status = relationship_->Read(std::move(stmt));
    // The relationship holds the real key. The id is mirrored here so that this record reports the
    // same one, as it is again after Write, when an insert may have assigned it.
    id_ = relationship_->Id();
    return status;
}

int CDBGlobalCoordinateSystem::Write() const {
    // Without a relationship there is nothing to store, and 0 is returned without touching the
    // database.
    if (!relationship_) return 0;
    const int status = relationship_->Write();
    id_ = relationship_->Id();
    return status;
}

bool CDBGlobalCoordinateSystem::operator==(const IteratableRecord& other) const {
    const CDBGlobalCoordinateSystem* o = SameClass(*this, other);
    if (!o || type_ != o->type_) return false;
    if (!relationship_ || !o->relationship_) return !relationship_ && !o->relationship_;
    return *relationship_ == *o->relationship_;
}

// A global system answers "UTM" whatever the unit. For the other types a request for feet is
// replaced by the stored view's display units, and any other unit is passed on as it is.
std::string CDBGlobalCoordinateSystem::UnitSuffix(Enum<UNIT_TYPE> units) const {
    Enum<UNIT_TYPE> unit = units;
    if (unit.Value() == UNIT_TYPE::FOOT && relationship_ && relationship_->CoordinateSystem())
        unit = relationship_->CoordinateSystem()->DisplayUnits();
    if (type_ == TRANSFORM_GLOBAL) return "UTM";
    return ICoordinateSystem::UnitSuffix(unit);
}

// The format matters for a global system alone: UTM keeps its own label, and the three degree
// formats share "Lat/Long". Other types ignore it and show their display units.
std::string CDBGlobalCoordinateSystem::UnitSuffix(Orlo::EGPSFormat format) const {
    if (type_ != TRANSFORM_GLOBAL) return ICoordinateSystem::UnitSuffix(0);
    switch (format) {
        case Orlo::GPS_FORMAT_UTM:
            return "UTM";
        case Orlo::GPS_FORMAT_DMS:
        case Orlo::GPS_FORMAT_DDM:
        case Orlo::GPS_FORMAT_DD:
            return "Lat/Long";
        default:
            return "";
    }
}

// Sets both views: GetTransformation answers from the stored one, while the base class works on
// this object's own copy, and changing one alone would let them disagree.
void CDBGlobalCoordinateSystem::SetTransformation(const SCoordinateSystem& transformation) {
    ICoordinateSystem::SetTransformation(transformation);
    if (relationship_ && relationship_->CoordinateSystem())
        relationship_->CoordinateSystem()->SetTransformation(transformation);
}

void CDBGlobalCoordinateSystem::SetTransformation(const SCoordinateRelationship& relationship,
                                                  Enum<UNIT_TYPE> units) {
    ICoordinateSystem::SetTransformation(relationship, units);
    if (relationship_ && relationship_->CoordinateSystem())
        relationship_->CoordinateSystem()->SetTransformation(relationship, units);
}

// The stored view wins; this object's own transformation answers only when there is no stored
// system.
SCoordinateSystem CDBGlobalCoordinateSystem::GetTransformation(Enum<UNIT_TYPE> units) const {
    if (relationship_ && relationship_->CoordinateSystem())
        return relationship_->CoordinateSystem()->GetTransformation(units);
    return ICoordinateSystem::GetTransformation(units);
}

bool CDBGlobalCoordinateSystem::TransformDefined() const {
    if (relationship_ && relationship_->CoordinateSystem())
        return relationship_->CoordinateSystem()->TransformDefined();
    return ICoordinateSystem::TransformDefined();
}

void CDBGlobalCoordinateSystem::TransformDefined(bool defined) {
    ICoordinateSystem::TransformDefined(defined);
    if (relationship_ && relationship_->CoordinateSystem())
        relationship_->CoordinateSystem()->TransformDefined(defined);
}

// Takes over the other system in metres, including its names, display units and defined flag,
// because the one-argument SetTransformation replaces everything. This record keeps its own row
// and owner, and a relationship without a system changes nothing.
void CDBGlobalCoordinateSystem::SetRelationship(const CDBCoordinateRelationship& relationship) {
    if (!relationship.CoordinateSystem()) return;
    SetTransformation(relationship.CoordinateSystem()->GetTransformation(kMetres));
}

}  // namespace Orlo::DB
