#pragma once
// Coordinate systems of the project: what a system or a stored relationship belongs to, the abstract
// system and the global systems kept as rows of `coordinate_relationship`. Filled in with the
// coordinate-system records.

#include <cstdint>
#include <memory>

#include "database/core/db_fwd.h"
#include "database/core/record.h"

namespace Orlo::DB {

/// What a coordinate system or a stored relationship belongs to; 4 and above are global systems.
enum ETransformType : int32_t {
    TRANSFORM_IMAGE = 1,
    TRANSFORM_COLLECTION = 2,
    TRANSFORM_PROJECT = 3,
    TRANSFORM_GPS = 4,
    TRANSFORM_GLOBAL = 5,
    TRANSFORM_UNASSIGNED = 6,
};

/// A coordinate system: its type, name, axes, units and the relationship to its parent system.
class ICoordinateSystem : public std::enable_shared_from_this<ICoordinateSystem> {
public:
    virtual ~ICoordinateSystem() = default;
};

/// A global coordinate system stored as a row of `coordinate_relationship` (type 4 and above).
class CDBGlobalCoordinateSystem : public ICoordinateSystem,
                                  public IteratableRecord,
                                  public IRFactory<CDBGlobalCoordinateSystem, CDatabase> {
public:
    CDBGlobalCoordinateSystem(CDatabase& db, StmtPtr stmt);
    ~CDBGlobalCoordinateSystem() override;

    int Write() const override;
    bool operator==(const IteratableRecord& other) const override;
    /// "SELECT * FROM coordinate_relationship WHERE owner_id = ?1 AND transform_type >= ?2 ORDER BY name;"
    static StmtPtr FindByParentId(CDatabase& db, int32_t ownerId);

protected:
    int Read(StmtPtr stmt) override;
};

/// A row of `coordinate_relationship`: two point pairs, an angle and the owner of the relationship.
class CDBCoordinateRelationship : public CRecord {
public:
    CDBCoordinateRelationship(CDatabase& db, int32_t id);
    ~CDBCoordinateRelationship() override;

    int Write() const override;

protected:
    int Read(StmtPtr stmt) override;
};

}  // namespace Orlo::DB
