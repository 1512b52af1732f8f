#pragma once
// Shapes: the geometry of one observation, a shape type and an ordered list of vertices, stored as a
// row of `shape` and rows of `vertice`.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "database/core/db_fwd.h"
#include "database/core/record.h"
#include "database/interp/shapes/scale_info.h"
#include "database/interp/shapes/shape_type.h"
#include "database/interp/shapes/vertice.h"

namespace Orlo::DB {

/// One row of `shape` with its vertices. The list order is the point order everywhere; every write
/// stores the vertices anew, numbered 0, 1, 2 ... in that order.
class CShape : public CRecord {
public:
    using VertexList = std::vector<std::shared_ptr<CVertice>>;

    /// Reads row `id` with its vertices when it exists; otherwise an empty shape, without error.
    CShape(CDatabase& db, int32_t id);
    /// An empty shape of no row, made only by the shape's own bulk read.
    CShape(CKey<CShape>, CDatabase& db) : CRecord(db) {}
    /// The kind of that title with as many vertices at (0, 0, 0) as the kind has; a title without a row
    /// gives an empty kind (0) and no vertices.
    CShape(CDatabase& db, const char* shapeTitle);
    /// The kind of that title and one vertex per point, in order.
    CShape(CDatabase& db, const char* shapeTitle, const std::vector<S3DPoint*>& points);
    /// A new shape (row id 0) with a copy of the kind and copies of the vertices.
    CShape(const CShape& other);
    /// Copies the other's vertices and kind; the row id becomes 0.
    CShape& operator=(const CShape& other);
    /// Appends one vertex per point.
    CShape& operator=(const std::vector<S3DPoint*>& points);
    /// Appends one vertex per position, read in metres.
    CShape& operator=(const std::vector<IPosition*>& positions);
    ~CShape() override;

    /// Sets the vertex at the index; an index outside the list changes nothing.
    CShape& SetVertice(const S3DPoint& point, int index);
    /// The kind's value; 0 without a kind.
    CShapeType::EShapeType ShapeId() const {
        return shape_type_ ? shape_type_->Type() : static_cast<CShapeType::EShapeType>(0);
    }
    /// The kind, or null.
    const CShapeType* ShapeType() const { return shape_type_.get(); }
    VertexList& Vertices() { return vertices_; }
    const VertexList& Vertices() const { return vertices_; }

    /// Inserts or updates the shape row and replaces all its vertex rows, under one savepoint: a write
    /// that fails leaves the rows (and the ids held here) as they were. Throws `CError` -1 without a
    /// kind.
    int Write() const override;

    /// Same vertex count and each pair equal as records; kinds and row ids take no part.
    static bool Equals(const CShape& a, const CShape& b);
    bool operator==(const CShape& other) const { return Equals(*this, other); }
    bool operator!=(const CShape& other) const { return !Equals(*this, other); }

protected:
    /// Deletes the vertex rows and the shape row; the vertices stay in memory and the row id becomes 0.
    int DeleteRow();
    static StmtPtr Find(CDatabase& db, int32_t id);

private:
    friend class CObservation;
    CShape(CDatabase& db, StmtPtr stmt);
    /// Inserts the row of this new shape through `shape` (PrepareInsert) and its vertex rows through
    /// `vertex` (PrepareVertexInsert), without a savepoint of its own.
    int InsertRows(const StmtPtr& shape, const StmtPtr& vertex) const;
    /// Inserts every vertex as a new row of this shape, numbered by its place in the list.
    int InsertVertices(const StmtPtr& insert) const;
    static StmtPtr PrepareInsert(CDatabase& db);
    static StmtPtr PrepareVertexInsert(CDatabase& db);
    int Read(StmtPtr stmt) override;
    /// Every shape row with its type and its vertices, as the row's own read gives it, by row id: a few
    /// queries in all instead of three for each shape. A shape whose type row is missing is left out,
    /// so that reading it alone raises the error.
    static std::unordered_map<int32_t, std::shared_ptr<CShape>> ReadAll(CDatabase& db);
    /// Text boxes once stored a third vertex; the box hangs at the middle of the first two, and only the
    /// third goes (a fourth or later stays, as files written that way expect).
    void DropStoredTextBoxVertex();
    void CopyFrom(const CShape& other);

    /// Shared by copies and by the shapes of one bulk read: a shape never changes its kind.
    std::shared_ptr<const CShapeType> shape_type_;
    VertexList vertices_;
};

}  // namespace Orlo::DB
