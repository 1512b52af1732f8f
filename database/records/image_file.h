#pragma once
// An image attached to a collection or a line: its file row and the relationship row that places the
// image in its owner's coordinates.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "database/core/file.h"
#include "database/records/coordinate_system.h"

namespace Orlo::DB {

/// A file row of an image with its placement (a `coordinate_relationship` row of type 1 owned by the
/// file). Copies share the placement with the record they were copied from.
class CDBImageFile : public CFile {
public:
    /// The image row with that id and its placement; id 0 gives an empty record with an unplaced image.
    CDBImageFile(CDatabase& db, int32_t id);
    /// The owner's image of that path (an existing row is taken over, with its placement row), placed
    /// by `transformation`; writes nothing.
    CDBImageFile(CDatabase& db, const std::filesystem::path& path, EFileOwnerType ownerType, int32_t ownerId,
                 const SCoordinateSystem& transformation);
    CDBImageFile(const CDBImageFile&) = default;
    CDBImageFile& operator=(const CDBImageFile&) = default;
    ~CDBImageFile() override = default;

    /// Writes the file row, then the placement owned by it.
    int Write() const override;
    /// The file row, then its placement when there is one.
    int Read(StmtPtr stmt) override;

    /// Places the image by the relationship part of `transformation`, stored in `units`.
    void SetLocalPositionTransformation(const SCoordinateSystem& transformation, Enum<UNIT_TYPE> units);
    std::filesystem::path Name() const { return FileName(); }
    const std::shared_ptr<CDBCoordinateRelationship>& Relationship() const { return relationship_; }
    const std::shared_ptr<ICoordinateSystem>& LocalSystem() const { return local_; }

private:
    /// Finds the placement row of the file row and reads it into the local system.
    void ReadPlacement();

    std::shared_ptr<CDBCoordinateRelationship> relationship_;
    std::shared_ptr<ICoordinateSystem> local_;
};

}  // namespace Orlo::DB
