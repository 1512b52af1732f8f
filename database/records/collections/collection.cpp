/*
 * Keeps one collection row together with the two records it depends on: the file row of its folder
 * and the coordinate system with its stored relationship. A record is found by id, name or folder,
 * or is built by MakeNew and gets its row at the first Write. Read fills the plain columns first
 * and then loads the folder row and the relationship by their ids. Write saves those two before
 * the collection, which stores their ids, and again afterwards, because they in turn name the
 * collection as owner. The coordinate system is held by shared pointer, so copies and outside
 * holders can see the same object.
 */
#include "database/records/collections/collection.h"

#include "database/core/file.h"
#include "database/records/coordinate_system.h"
#include "database/records/lines/gpr_line.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/path_lookup.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

CDBCollection::CDBCollection(CDatabase& db, StmtPtr stmt) : IteratableRecord(db) {
    if (db.Status() == DB_ROW) Read(std::move(stmt));
}

CDBCollection::CDBCollection(CDatabase& db, int32_t id) : IteratableRecord(db) {
    if (id == 0) {
        Clear();
        return;
    }
    auto stmt = Find(db, id);
    if (db.Status() == DB_ROW) Read(stmt);
}

// An existing row wins: `type` is then ignored and the project id comes from the row. Otherwise
// the record is new, with id 0, until it is written.
CDBCollection::CDBCollection(CDatabase& db, int32_t projectId, const fs::path& folder, CollectionType type)
    : IteratableRecord(db), projectId_(projectId) {
    auto stmt = FindByFolder(db, folder);
    if (db.Status() == DB_ROW) {
        Read(stmt);
        return;
    }
    const fs::path last = folder.filename();
    MakeNew(last.string(), last, type);
}

CDBCollection::CDBCollection(CDatabase& db, int32_t projectId, const char* name, CollectionType type)
    : IteratableRecord(db), projectId_(projectId) {
    const std::string text = name ? name : "";
    auto stmt = FindByName(db, text.c_str());
    if (db.Status() == DB_ROW) {
        Read(stmt);
        return;
    }
    const fs::path asPath(text);
    MakeNew(asPath.filename().string(), asPath, type);
}

// The coordinate system is shared with the original, so a transformation set through one shows in
// the other. The call to copy() then finds equal pointers and leaves the system alone.
CDBCollection::CDBCollection(const CDBCollection& other)
    : IteratableRecord(other),
      IRFactory<CDBCollection, CDatabase>(),
      ICollection(other),
      projectId_(other.projectId_),
      system_(other.system_),
      // Stored flags travel with the copy, so writing a copy never clears what the row held.
      hasTopo_(other.hasTopo_),
      hasFids_(other.hasFids_),
      drawPositionSet_(other.drawPositionSet_) {
    copy(other);
}

// The row id is not assigned, so a later Write still goes to this record's own row.
CDBCollection& CDBCollection::operator=(const CDBCollection& other) {
    if (this == &other) return *this;
    projectId_ = other.projectId_;
    copy(other);
    return *this;
}

CDBCollection::~CDBCollection() = default;

void CDBCollection::copy(const CDBCollection& other) {
    name_ = other.name_;
    type_ = other.type_;
    folderRow_ = other.folderRow_;
    hasGps_ = other.hasGps_;
    // Two distinct systems stay distinct: only the stored transformation moves across, and whoever
    // holds this record's system sees the change. If either side has no system, nothing is moved.
    if (system_ && other.system_ && system_ != other.system_)
        system_->SetTransformation(other.system_->Stored());
    transformationId_ = other.transformationId_;
    drawPositionSet_ = other.drawPositionSet_;
    if (system_) system_->InvalidateBoundingRect();
}

void CDBCollection::Clear() {
    name_.reset();
    type_ = COLLECTION_LINESET;
}

// The name is set before NewCoordinateSystem, which names the system after it. The folder row
// belongs to project 1 for now, since the collection has no id to own it until Write, and
// transformation id 0 makes Write create the relationship row.
void CDBCollection::MakeNew(const std::string& name, const fs::path& folder, CollectionType type) {
    name_ = name;
    type_ = type;
    folderRow_ = std::make_shared<CFile>(DB(), folder, FILE_OWNER_PROJECT, 1);
    transformationId_ = 0;
    NewCoordinateSystem();
}

std::shared_ptr<ICoordinateSystem> CDBCollection::NewCoordinateSystem() {
    system_ =
        std::make_shared<ICoordinateSystem>(name_ ? name_->c_str() : "", "X", "Y", TRANSFORM_UNASSIGNED);
    return system_;
}

// Keeps the coordinate system's name in step with the collection's.
void CDBCollection::SetName(const std::string& name) {
    name_ = name;
    if (system_) system_->Name(name);
}

StmtPtr CDBCollection::Find(CDatabase& db, int32_t id) {
    return db.Find("collection", id);
}

// Like the finders below, it steps once and hands back the statement, so the caller must test
// Status() for DB_ROW before using the connection for anything else. The project is fixed at 1, so
// another project's id gives no row.
StmtPtr CDBCollection::FindById(CDatabase& db, int32_t id) {
    auto stmt = db.Prepare("SELECT * FROM collection WHERE project_id = 1 AND collection_id = ?1;");
    db.Bind(stmt, 1, id);
    db.Step(stmt);
    return stmt;
}

StmtPtr CDBCollection::FindByName(CDatabase& db, const char* name) {
    auto stmt = db.Prepare("SELECT * FROM collection WHERE project_id = 1 AND name = ?1;");
    db.Bind(stmt, 1, name ? name : "");
    db.Step(stmt);
    return stmt;
}

// The joined row has file_id from both tables, but the join condition makes them equal, so Read
// can fetch it by name.
StmtPtr CDBCollection::FindByFolder(CDatabase& db, const fs::path& folder) {
    auto stmt = db.Prepare(
        "SELECT * FROM collection, file WHERE collection.file_id = file.file_id AND project_id = 1 AND "
        "file.pathname = ?1;");
    db.Bind(stmt, 1, folder.string());
    db.Step(stmt);
    return stmt;
}

StmtPtr CDBCollection::FindByParentId(CDatabase& db, int32_t projectId) {
    auto stmt = db.Prepare("SELECT * FROM collection WHERE project_id = ?1;");
    db.Bind(stmt, 1, projectId);
    db.Step(stmt);
    return stmt;
}

int CDBCollection::Read(StmtPtr stmt) {
    CDatabase& db = DB();
    int32_t id = 0;
    db.GetColumn(stmt, &id, "collection_id");
    // Saved now because the folder and relationship lookups further down run their own queries and
    // change the connection's status.
    const int status = db.Status();
    if (id == 0) return status;
    // Has to exist before SetName, which passes the name on to it. A system already held is kept,
    // so its holders stay connected to this record.
    if (!system_) NewCoordinateSystem();
    db.GetColumn(stmt, &projectId_, "project_id");
    id_ = id;
    const char* text = nullptr;
    db.GetColumn(stmt, &text, "name");
    if (text) SetName(text);
    int32_t value = 0;
    db.GetColumn(stmt, &value, "type");
    type_ = static_cast<CollectionType>(value);
    int32_t fileId = 0;
    db.GetColumn(stmt, &fileId, "file_id");
    db.GetColumn(stmt, &transformationId_, "local_to_project_transformation_id");
    db.GetColumn(stmt, &text, "draw_position_set");
    if (text) drawPositionSet_ = text;
    db.GetColumn(stmt, &value, "has_gps");
    hasGps_ = value != 0;
    db.GetColumn(stmt, &value, "has_topo");
    hasTopo_ = value != 0;
    db.GetColumn(stmt, &value, "has_fids");
    hasFids_ = value != 0;

    // The rows behind the collection last: each is a query of its own on the connection.
    folderRow_ = std::make_shared<CFile>(db, fileId);
    // Only the constructor's effect on system_ is wanted; the temporary itself is discarded at
    // once.
    CDBCoordinateRelationship(db, transformationId_, system_);  // loads the stored relationship
    // The cached rectangle may have been worked out under the previous transformation.
    system_->InvalidateBoundingRect();
    return status;
}

int CDBCollection::Write() const {
    // A record made by id for a missing row has nothing to write from.
    if (!folderRow_ || !system_)
        throw CError(-1600, "Collection without a folder row or coordinate system", 5,
                     "Orlo::DB::CDBCollection::Write");
    CDatabase& db = DB();
    StmtPtr stmt;
    // Noted beforehand, because the insert sets id_ and the later test could no longer tell a new
    // collection from an old one.
    const bool inserting = id_ == 0;
    if (!inserting) {
        stmt = db.Prepare(
            "UPDATE collection SET project_id = ?2, name = ?3, type = ?4, file_id = ?5, "
            "local_to_project_transformation_id = ?6, draw_position_set = ?7, has_gps = ?8, has_fids = ?9, "
            "has_topo = ?10 WHERE collection_id = ?1;");
        db.Bind(stmt, 1, id_);
    } else {
        stmt = db.Prepare(
            "INSERT INTO collection (collection_id, project_id, name, type, file_id, "
            "local_to_project_transformation_id, draw_position_set, has_gps, has_fids, has_topo) VALUES "
            "(NULL, "
            "?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10);");
    }
    // Written ahead of the collection so that a new folder row has an id to bind to ?5.
    folderRow_->Write();

    // The relationship row: a new one (or one whose row went missing) is written first for its id.
    CDBCoordinateRelationship relationship(db, transformationId_);
    if (relationship.Id() == 0) {
        relationship.SetCoordinateSystem(system_);
        // For a new collection id_ is still 0 here; the final write of the relationship puts in
        // the real owner.
        relationship.SetOwner(TRANSFORM_COLLECTION, id_);
        relationship.Write();
        transformationId_ = relationship.Id();
    }

    db.Bind(stmt, 2, projectId_);
    // A missing name is stored as NULL rather than as empty text, and Read leaves the name unset
    // for it.
    if (name_)
        db.Bind(stmt, 3, *name_);
    else
        db.BindNull(stmt, 3);
    db.Bind(stmt, 4, static_cast<int32_t>(type_));
    db.Bind(stmt, 5, folderRow_->Id());
    db.Bind(stmt, 6, transformationId_);
    db.Bind(stmt, 7, drawPositionSet_);
    db.Bind(stmt, 8, static_cast<int32_t>(hasGps_ ? 1 : 0));
    db.Bind(stmt, 9, static_cast<int32_t>(hasFids_ ? 1 : 0));
    db.Bind(stmt, 10, static_cast<int32_t>(hasTopo_ ? 1 : 0));
    const int status = StepWrite(stmt);

    // Suppose the folder row got id 7 and the relationship 3: the insert stores both and yields
    // collection id 5, and only now can the folder row pass from the project to owner 5.
    if (inserting) {
        folderRow_->SetOwner(FILE_OWNER_COLLECTION, id_);
        folderRow_->Write();
    }
    // Now that the collection's id is known, the relationship row names its owner.
    relationship.SetCoordinateSystem(system_);
    // On an update this is also the step that stores a changed transformation, since the earlier
    // block runs only when the relationship has no row.
    relationship.SetOwner(TRANSFORM_COLLECTION, id_);
    relationship.Write();
    return status;
}

// Row ids are not compared, so two rows with the same project, type and name are equal. A
// collection without a name equals nothing, not even itself.
bool CDBCollection::operator==(const IteratableRecord& other) const {
    const CDBCollection* o = SameClass(*this, other);
    if (!o) return false;
    if (projectId_ != o->projectId_ || type_ != o->type_) return false;
    return name_ && o->name_ && *name_ == *o->name_;
}

bool CDBCollection::operator<(const char* name) const {
    return DictionaryLessThan(name_.value_or(""), name ? name : "", false);
}

fs::path CDBCollection::Name() const {
    return fs::path(name_.value_or(""));
}

void CDBCollection::Name(const fs::path& name) {
    SetName(name.string());
}

fs::path CDBCollection::Folder() const {
    return folderRow_ ? folderRow_->FileName() : fs::path();
}

// For a grid in folder "grids/A" this gives "grids/A/A.jql"; a line set gives just its folder.
// Anything after the last dot of the folder name is replaced, so "grids/A.1" gives
// "grids/A.1/A.jql".
fs::path CDBCollection::Filename() const {
    const fs::path folder = Folder();
    if (!IsGrid()) return folder;
    return folder / fs::path(folder.filename()).replace_extension(".jql");
}

fs::path CDBCollection::ExportFolder() const {
    return CDBGprLine::TrimGroupFolder(Folder());
}

std::string CDBCollection::DrawPositionSet() const {
    return drawPositionSet_;
}

void CDBCollection::DrawPositionSet(const char* name) {
    drawPositionSet_ = name ? name : "";
}

int32_t CDBCollection::LineCount() const {
    CDatabase& db = DB();
    auto stmt = db.Prepare("SELECT COUNT(collection_id) FROM gpr_line WHERE collection_id = ?1;");
    db.Bind(stmt, 1, id_);
    int32_t count = 0;
    if (db.Step(stmt) == DB_ROW) db.GetSingleColumn(stmt, &count);
    return count;
}

// The answer comes from the lines and stops at the first one with GPS; the stored hasGps_ is not
// consulted. Id 0 is turned away first because an iterator with parent 0 is the end marker.
bool CDBCollection::HasGps() const {
    if (id_ == 0) return false;
    for (record_iter<const CDBGprLine> it(DB(), id_), end(DB(), 0); it != end; ++it)
        if (it->HasGps()) return true;
    return false;
}

namespace {
// With a suffix of "m" the X axis becomes "X m"; without a system, or with display units 0, it
// stays "X".
std::string AxisWithUnits(const char* axis, const std::shared_ptr<ICoordinateSystem>& system) {
    std::string name = axis;
    if (system && system->DisplayUnits().Value() != 0) name += " " + system->UnitSuffix(0);
    return name;
}
}  // namespace

std::string CDBCollection::XAxisName() const {
    return AxisWithUnits("X", system_);
}

std::string CDBCollection::YAxisName() const {
    return AxisWithUnits("Y", system_);
}

// A known type settles the matter, and the folder is examined only for COLLECTION_NONE. A first
// path component of exactly "grids" is enough; otherwise a grid file must exist, so root "/w" and
// folder "A" look for "/w/A/A.jql". Without a root the path is relative to the current folder.
bool CDBCollection::IsGrid(const fs::path* root) const {
    if (type_ != COLLECTION_NONE) return type_ == COLLECTION_GRID;
    const fs::path folder = Folder();
    if (!folder.empty() && *folder.begin() == "grids") return true;
    if (folder.empty()) return false;
    fs::path candidate = root ? *root / folder : folder;
    candidate /= folder;
    candidate.replace_extension(".jql");
    return ExistsIgnoringCase(candidate);
}

}  // namespace Orlo::DB
