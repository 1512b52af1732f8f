#pragma once
// Coordinate systems of the project: the stored value of one system (its relationship, units and texts),
// the shared coordinate-system object, the fixed project system, the global systems kept as rows of
// `coordinate_relationship`, and the relationship record that reads and writes such a row with its four
// `vertice` points.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "database/core/db_fwd.h"
#include "database/core/record.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/geometry/sd_rect.h"
#include "utils/core/units/measure.h"
#include "utils/gps/gps.h"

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

/// The custom unit value whose name is the system's own unit text.
inline constexpr int32_t kCustomUnit = 589836;

/// The stored value of one coordinate system: its relationship, units, defined flag and texts.
struct SCoordinateSystem : public Orlo::Transform::SCoordinateRelationship {
    SCoordinateSystem() = default;
    SCoordinateSystem(const SCoordinateSystem&) = default;
    SCoordinateSystem& operator=(const SCoordinateSystem& other);
    ~SCoordinateSystem() = default;

    Enum<UNIT_TYPE> storage_units{0};
    Enum<UNIT_TYPE> display_units{0};
    bool transform_defined = false;
    std::optional<std::string> unit_string;
    std::optional<std::string> x_axis_name;
    std::optional<std::string> y_axis_name;
    std::optional<std::string> name;
};

/// A coordinate system: its type, name, axes, units, bounding rectangle and the relationship that maps
/// it to its parent system. Shared through shared pointers.
class ICoordinateSystem : public std::enable_shared_from_this<ICoordinateSystem> {
public:
    /// The default relationship (kind 4, identity), units 0, not defined; with a relationship, that
    /// relationship in metres, still marked not defined.
    explicit ICoordinateSystem(const char* name = "", const char* xAxis = "X", const char* yAxis = "Y",
                               ETransformType type = TRANSFORM_UNASSIGNED,
                               const Orlo::Transform::SCoordinateRelationship* relationship = nullptr);
    /// Copies transformation, type and rectangle; the copy has no shared owner yet.
    ICoordinateSystem(const ICoordinateSystem& other);
    ICoordinateSystem& operator=(const ICoordinateSystem& other);
    virtual ~ICoordinateSystem() = default;

    virtual void Name(const std::string& name);
    virtual std::string Name() const;
    /// "(unit)" for the units (0: the display units); empty for unit 0.
    virtual std::string UnitSuffix(Enum<UNIT_TYPE> units) const;

    ETransformType Type() const { return type_; }
    void Type(ETransformType type) { type_ = type; }

    /// The axis text, with a blank and the unit suffix when asked, the units (or the display units)
    /// are not 0 and the type is not the GPS type.
    std::string XAxisName(bool withUnits, Enum<UNIT_TYPE> units) const;
    std::string YAxisName(bool withUnits, Enum<UNIT_TYPE> units) const;
    std::string XAxisName(const std::string& name);
    std::string YAxisName(const std::string& name);

    Enum<UNIT_TYPE> DisplayUnits() const { return transformation_.display_units; }
    void DisplayUnits(Enum<UNIT_TYPE> units) { transformation_.display_units = units; }
    Enum<UNIT_TYPE> StorageUnits() const { return transformation_.storage_units; }
    void StorageUnits(Enum<UNIT_TYPE> units) { transformation_.storage_units = units; }

    bool GetBoundingRect(SDRect& rect) const;
    void SetBoundingRect(const SDRect& rect);
    void InvalidateBoundingRect() { rectValid_ = false; }

    /// A copy of the transformation; in other units (not 0, not the storage units) the eight point
    /// coordinates are converted and the copy reports those units.
    SCoordinateSystem GetTransformation(Enum<UNIT_TYPE> units) const;
    /// Replaces the whole transformation, texts included.
    void SetTransformation(const SCoordinateSystem& transformation);
    /// Points, angle and kind; marks the transform defined and stores in `units`.
    void SetTransformation(const Orlo::Transform::SCoordinateRelationship& relationship,
                           Enum<UNIT_TYPE> units);

    bool TransformDefined() const { return transformation_.transform_defined; }
    void TransformDefined(bool defined) { transformation_.transform_defined = defined; }

    /// The stored value as it stands (the relationship record reads and writes it).
    const SCoordinateSystem& Stored() const { return transformation_; }
    SCoordinateSystem& Stored() { return transformation_; }

protected:
    SCoordinateSystem transformation_;
    ETransformType type_ = TRANSFORM_UNASSIGNED;
    SDRect rect_;
    bool rectValid_ = false;
};

/// Five diagnostic lines (four when the transform is not defined).
std::ostream& operator<<(std::ostream& out, const ICoordinateSystem& system);

/// The fixed coordinate system of the project: two-point identity in metres.
class CProjectCoordinateSystem : public ICoordinateSystem {
public:
    CProjectCoordinateSystem();

    std::string Name() const override;
    using ICoordinateSystem::Name;
    /// The project system is defined by construction.
    bool TransformDefined() const { return true; }

    static const char* const _name;
    static const char* const _x_axis_always;
    static const char* const _y_axis_always;
    static const SCoordinateSystem& IdentityTransform();
};

/// A row of `coordinate_relationship`: the coordinate system's relationship, type, owner, texts and
/// units, with its four points in rows of `vertice`.
class CDBCoordinateRelationship : public CRecord {
public:
    /// A new, unsaved record with a fresh coordinate system of its own.
    explicit CDBCoordinateRelationship(CDatabase& db);
    /// A new, unsaved record sharing `system`; no database access.
    CDBCoordinateRelationship(CDatabase& db, std::shared_ptr<ICoordinateSystem> system);
    /// Reads row `id` when it exists (making its own coordinate system); else no coordinate system.
    CDBCoordinateRelationship(CDatabase& db, int32_t id);
    /// Reads row `id` into `system` when it exists and marks its transform defined.
    CDBCoordinateRelationship(CDatabase& db, int32_t id, std::shared_ptr<ICoordinateSystem> system);
    /// An unsaved record (id 0) sharing the other's coordinate system and owner. Its vertex ids are 0:
    /// writing the copy makes point rows of its own, so deleting either record never takes the other's.
    CDBCoordinateRelationship(const CDBCoordinateRelationship& other);
    /// Copies the other's coordinate-system contents and owner; database, id and vertex ids stay.
    CDBCoordinateRelationship& operator=(const CDBCoordinateRelationship& other);
    ~CDBCoordinateRelationship() override = default;

    /// The four points, the angle and the kind are equal.
    bool operator==(const CDBCoordinateRelationship& other) const;

    int Read(StmtPtr stmt) override;
    int Write() const override;
    /// Sets the coordinate system's type and the owner id.
    void SetOwner(ETransformType type, int32_t ownerId);
    void SetCoordinateSystem(std::shared_ptr<ICoordinateSystem> system);
    const std::shared_ptr<ICoordinateSystem>& CoordinateSystem() const { return system_; }
    int32_t OwnerId() const { return ownerId_; }
    /// Vertex ids in the order primary source, primary destination, secondary source, secondary
    /// destination; 0 where no row was written yet.
    int32_t VertexId(int index) const { return vertexIds_[index]; }
    /// Deletes the four point rows, then the row itself.
    void Delete();

    /// The image file reads its relationship's row through this.
    CDBCoordinateRelationship(CKey<CDBImageFile>, CDatabase& db, StmtPtr stmt,
                              std::shared_ptr<ICoordinateSystem> system)
        : CDBCoordinateRelationship(db, stmt, std::move(system)) {}

protected:
    friend class CDBImageFile;
    CDBCoordinateRelationship(CDatabase& db, StmtPtr stmt, std::shared_ptr<ICoordinateSystem> system);

private:
    static StmtPtr Find(CDatabase& db, int32_t id);
    const ICoordinateSystem& System(const char* source) const;

    std::shared_ptr<ICoordinateSystem> system_;
    int32_t ownerId_ = 0;
    mutable int32_t vertexIds_[4] = {0, 0, 0, 0};
};

/// A global coordinate system stored as a row of `coordinate_relationship` (type 4 and above). Its own
/// fields carry name, axes and type; the stored transformation lives in its relationship record's
/// coordinate system.
class CDBGlobalCoordinateSystem : public ICoordinateSystem,
                                  public IteratableRecord,
                                  public IRFactory<CDBGlobalCoordinateSystem, CDatabase> {
public:
    /// Empty names, type 5; reads row `id` (when not 0) into the relationship.
    CDBGlobalCoordinateSystem(CDatabase& db, int32_t id);
    /// The project's system of that name, or a new unsaved one carrying the owner, type, axes and
    /// transformation given, so that its first write stores what a later lookup by name finds.
    CDBGlobalCoordinateSystem(CDatabase& db, int32_t ownerId, const char* name,
                              const SCoordinateSystem& transformation, ETransformType type);
    /// The current row of a statement (record iteration); fills both views.
    CDBGlobalCoordinateSystem(CDatabase& db, StmtPtr stmt);
    CDBGlobalCoordinateSystem(const CDBGlobalCoordinateSystem& other);
    CDBGlobalCoordinateSystem& operator=(const CDBGlobalCoordinateSystem& other);
    ~CDBGlobalCoordinateSystem() override;

    int Write() const override;
    bool operator==(const IteratableRecord& other) const override;
    /// "SELECT * FROM coordinate_relationship WHERE owner_id = ?1 AND transform_type >= ?2 ORDER BY name;"
    static StmtPtr FindByParentId(CDatabase& db, int32_t ownerId);

    std::string UnitSuffix(Enum<UNIT_TYPE> units) const override;
    std::string UnitSuffix(Orlo::EGPSFormat format) const;
    void SetTransformation(const SCoordinateSystem& transformation);
    void SetTransformation(const Orlo::Transform::SCoordinateRelationship& relationship,
                           Enum<UNIT_TYPE> units);
    SCoordinateSystem GetTransformation(Enum<UNIT_TYPE> units) const;
    bool TransformDefined() const;
    void TransformDefined(bool defined);
    void SetRelationship(const CDBCoordinateRelationship& relationship);
    const std::shared_ptr<CDBCoordinateRelationship>& Relationship() const { return relationship_; }

    int Read(StmtPtr stmt) override;

private:
    static StmtPtr Find(CDatabase& db, int32_t id);
    /// The owner's row of that name; a row written with owner 0 (as older versions did) is found too.
    static StmtPtr FindByName(CDatabase& db, int32_t ownerId, const char* name);

    std::shared_ptr<CDBCoordinateRelationship> relationship_;
};

}  // namespace Orlo::DB
