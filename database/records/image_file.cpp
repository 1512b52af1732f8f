/*
 * Ties an image's file row to the row that holds its placement, so that both are loaded and stored
 * together. The file row goes first in either direction, because the placement is found and owned
 * by the file's id. The local coordinate system is shared with the relationship object, and
 * changes to it reach the database at the next Write.
 */
#include "database/records/image_file.h"

namespace Orlo::DB {

// The relationship has to be built before the local system is taken from it, which relies on the
// order in which the header declares the two members.
CDBImageFile::CDBImageFile(CDatabase& db, int32_t id)
    : CFile(db, id),
      relationship_(std::make_shared<CDBCoordinateRelationship>(db)),
      local_(relationship_->CoordinateSystem()) {
    if (id == 0) return;
    auto stmt = db.Find("file", id);
    if (db.Status() == DB_ROW) Read(stmt);
}

CDBImageFile::CDBImageFile(CDatabase& db, const std::filesystem::path& path, EFileOwnerType ownerType,
                           int32_t ownerId, const SCoordinateSystem& transformation)
    : CFile(db, path, ownerType, ownerId),
      relationship_(std::make_shared<CDBCoordinateRelationship>(db)),
      local_(relationship_->CoordinateSystem()) {
    // An image already recorded keeps its placement row, so writing updates it instead of adding one.
    if (Id() != 0) ReadPlacement();
    // Set after the stored placement was read, so the caller's transformation replaces the stored
    // one.
    local_->SetTransformation(transformation);
}

int CDBImageFile::Read(StmtPtr stmt) {
    const int status = CFile::Read(std::move(stmt));
    if (status == DB_ROW) ReadPlacement();
    return status;
}

void CDBImageFile::ReadPlacement() {
    CDatabase& db = DB();
    // The placement is the row that Write makes: type 1, owned by the file row.
    auto stmt = db.Prepare(
        "SELECT * FROM coordinate_relationship WHERE transform_type = 1 AND owner_id = ?1 ORDER BY "
        "coordinate_relationship_id;");
    // Should several rows match, the one with the lowest id is used, since only one step is made.
    db.Bind(stmt, 1, Id());
    db.Step(stmt);
    if (!local_) local_ = std::make_shared<ICoordinateSystem>();
    if (db.Status() == DB_ROW)
        relationship_ = std::make_shared<CDBCoordinateRelationship>(CKey<CDBImageFile>(), db, stmt, local_);
    else if (!relationship_)
        relationship_ = std::make_shared<CDBCoordinateRelationship>(db, local_);
}

int CDBImageFile::Write() const {
    const int status = CFile::Write();
    // The id is asked for after the file row was written, as a new image has none before.
    relationship_->SetOwner(TRANSFORM_IMAGE, Id());
    relationship_->Write();
    return status;
}

void CDBImageFile::SetLocalPositionTransformation(const SCoordinateSystem& transformation,
                                                  Enum<UNIT_TYPE> units) {
    local_->SetTransformation(transformation, units);
}

}  // namespace Orlo::DB
