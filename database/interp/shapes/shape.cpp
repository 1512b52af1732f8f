/*
 * Loads, copies, compares, writes and deletes a shape row together with its ordered vertex rows. A
 * single read fetches the kind and then the vertices by sequence, while the bulk read scans shapes
 * and vertices once each and joins them in memory; both finish by reducing old text boxes. A write
 * stores the shape row first, because its id goes into the vertex rows, and then inserts the
 * vertex list anew. Row id 0 means not stored and selects insert over update. Write and DeleteRow
 * note the ids held in memory and put them back when a step throws, so objects and rolled-back
 * rows agree.
 */
#include "database/interp/shapes/shape.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "database/interp/savepoint_guard.h"
#include "utils/core/orlo_error.h"

namespace Orlo::DB {

namespace {

const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;
// Names no shape_id, so the database assigns it. Write uses this text for a single shape and
// PrepareInsert for a statement that serves many.
const char* const kInsertShape = "INSERT INTO shape (shape_type_id) VALUES (?1);";

/// Makes records in blocks rather than one by one, for a bulk read: each block lasts as long as any
/// record made in it.
template <typename T>
class BlockMaker {
public:
    template <typename... Args>
    std::shared_ptr<T> Make(Args&&... args) {
        // A block is never filled beyond its room, so its records never move.
        if (!block_ || block_->size() == block_->capacity()) {
            block_ = std::make_shared<std::vector<T>>();
            // Reserving the whole block up front keeps emplace_back from reallocating, which would
            // leave the pointers already handed out dangling.
            block_->reserve(kBlock);
        }
        T& made = block_->emplace_back(std::forward<Args>(args)...);
        // The pointer shares ownership of the block but points at the one record, so no separate
        // allocation or control block is needed per record.
        return std::shared_ptr<T>(block_, &made);
    }

private:
    static constexpr std::size_t kBlock = 1024;
    std::shared_ptr<std::vector<T>> block_;
};

}  // namespace

CShape::CShape(CDatabase& db, StmtPtr stmt) : CRecord(db) {
    // Relies on the status of the caller's last step: the statement must stand on a row, with no
    // other database call in between.
    if (db.Status() == DB_ROW) Read(std::move(stmt));
}

CShape::CShape(CDatabase& db, int32_t id) : CRecord(db) {
    auto stmt = Find(db, id);
    if (db.Status() == DB_ROW) Read(stmt);
}

CShape::CShape(CDatabase& db, const char* shapeTitle)
    : CRecord(db), shape_type_(std::make_shared<const CShapeType>(db, shapeTitle)) {
    for (int32_t i = 0; i < shape_type_->Get().nvertices; ++i)
        vertices_.push_back(std::make_shared<CVertice>(db, S3DPoint{0, 0, 0}));
}

CShape::CShape(CDatabase& db, const char* shapeTitle, const std::vector<S3DPoint*>& points)
    : CRecord(db), shape_type_(std::make_shared<const CShapeType>(db, shapeTitle)) {
    *this = points;
}

CShape::CShape(const CShape& other) : CRecord(other) {
    // The base copy may bring the other's row id along; 0 makes the next Write insert a new row
    // instead of overwriting the original's.
    id_ = 0;
    CopyFrom(other);
}

CShape& CShape::operator=(const CShape& other) {
    // Without this test the clearing below would empty the source before it is copied.
    // Self-assignment therefore keeps kind and vertices and only gives up the row id.
    if (this == &other) {
        id_ = 0;
        return *this;
    }
    shape_type_.reset();
    vertices_.clear();
    CopyFrom(other);
    id_ = 0;
    return *this;
}

void CShape::CopyFrom(const CShape& other) {
    shape_type_ = other.shape_type_;
    vertices_.reserve(other.vertices_.size());
    // Each vertex is duplicated, not shared, so moving a point of the copy leaves the original
    // alone. The vertex copy constructor also sets the row ids to 0.
    for (const auto& v : other.vertices_) vertices_.push_back(std::make_shared<CVertice>(*v));
}

CShape& CShape::operator=(const std::vector<S3DPoint*>& points) {
    // Null entries are skipped, so the list can grow by less than the number of pointers, and
    // later points then take lower indexes.
    for (const S3DPoint* p : points)
        if (p) vertices_.push_back(std::make_shared<CVertice>(DB(), *p));
    return *this;
}

CShape& CShape::operator=(const std::vector<IPosition*>& positions) {
    for (const IPosition* p : positions)
        if (p)
            vertices_.push_back(
                std::make_shared<CVertice>(DB(), S3DPoint{p->X(kMetres), p->Y(kMetres), p->Z(kMetres)}));
    return *this;
}

CShape::~CShape() = default;

CShape& CShape::SetVertice(const S3DPoint& point, int index) {
    if (index < 0 || static_cast<size_t>(index) >= vertices_.size()) return *this;
    CVertice& v = *vertices_[static_cast<size_t>(index)];
    v.X(point.x, kMetres);
    v.Y(point.y, kMetres);
    v.Z(point.z, kMetres);
    return *this;
}

StmtPtr CShape::Find(CDatabase& db, int32_t id) {
    return db.Find("shape", id);
}

int CShape::Read(StmtPtr stmt) {
    CDatabase& db = DB();
    int32_t typeId = 0;
    db.GetColumn(stmt, &typeId, "shape_type_id");
    // Throws CError 101 when the type row is missing, which ends the construction of the shape. A
    // type id of 0 leaves the shape without a kind.
    if (typeId != 0) shape_type_ = std::make_shared<const CShapeType>(db, typeId);
    int32_t id = 0;
    db.GetColumn(stmt, &id, "shape_id");
    id_ = id;
    // FindByShape only prepares and binds, so the loop's first Step yields the first vertex. Rows
    // are appended in sequence order, which makes the list order the stored point order.
    auto rows = CVertice::FindByShape(db, id_);
    while (db.Step(rows) == DB_ROW) vertices_.push_back(std::make_shared<CVertice>(db, rows));
    DropStoredTextBoxVertex();
    return db.Status();
}

void CShape::DropStoredTextBoxVertex() {
    // Needs the complete vertex list, so it runs after the last vertex is read. With corners at x
    // = 2 and x = 10 and a third vertex, the second moves to 2 + (10 - 2) / 2 = 6 and the third is
    // erased; a box of two vertices is left untouched.
    if (shape_type_ && shape_type_->Type() == CShapeType::TextBox && vertices_.size() > 2) {
        const CVertice& a = *vertices_[0];
        CVertice& b = *vertices_[1];
        b.X(a.X(kMetres) + (b.X(kMetres) - a.X(kMetres)) / 2, kMetres);
        b.Z(a.Z(kMetres) + (b.Z(kMetres) - a.Z(kMetres)) / 2, kMetres);
        b.Y(a.Y(kMetres) + (b.Y(kMetres) - a.Y(kMetres)) / 2, kMetres);
        vertices_.erase(vertices_.begin() + 2);
    }
}

std::unordered_map<int32_t, std::shared_ptr<CShape>> CShape::ReadAll(CDatabase& db) {
    // The few types are read once each and shared by their shapes, as no shape changes its type.
    std::unordered_map<int32_t, std::shared_ptr<const CShapeType>> types;
    std::unordered_map<int32_t, std::shared_ptr<CShape>> shapes;
    BlockMaker<CShape> makeShape;
    for (auto rows = db.Prepare("SELECT shape_id, shape_type_id FROM shape;"); db.Step(rows) == DB_ROW;) {
        int32_t id = 0, typeId = 0;
        db.GetColumn(rows, &id, "shape_id");
        db.GetColumn(rows, &typeId, "shape_type_id");
        auto shape = makeShape.Make(CKey<CShape>{}, db);
        shape->Id(id);
        if (typeId != 0) {
            // The first sight of a type id puts a null entry in the map. It stays null if the row
            // is missing, so later shapes of that type are skipped without another query.
            auto [type, added] = types.try_emplace(typeId);
            // The row is looked up before constructing, because the constructor throws on a
            // missing row and would end the whole bulk read for one shape.
            if (added && CShapeType::Find(db, typeId) && db.Status() == DB_ROW)
                type->second = std::make_shared<const CShapeType>(db, typeId);
            if (!type->second) continue;
            shape->shape_type_ = type->second;
        }
        shapes.emplace(id, std::move(shape));
    }
    // The vertices in the order of each shape's own read: by shape, then by sequence. The table is read
    // in its stored order and sorted here, stably: the database's sort of every vertex would cost several
    // times the read.
    struct Row {
        int32_t shapeId;
        CShape* shape;
        std::shared_ptr<CVertice> vertex;
    };
    std::vector<Row> read;
    BlockMaker<CVertice> makeVertex;
    auto rows = db.Prepare("SELECT * FROM vertice WHERE shape_id IS NOT NULL;");
    CShape* shape = nullptr;
    std::optional<int32_t> current;
    while (db.Step(rows) == DB_ROW) {
        int32_t shapeId = 0;
        db.GetColumn(rows, &shapeId, "shape_id");
        // Looks the shape up only when the id differs from the previous row's, which saves a
        // search for runs of vertices of one shape. The empty optional differs from any id, so the
        // first row is looked up too.
        if (shapeId != current) {
            current = shapeId;
            const auto found = shapes.find(shapeId);
            shape = found == shapes.end() ? nullptr : found->second.get();
        }
        // Vertices of shapes that were left out, or that have no shape row, are passed over here.
        // The vertex reads the statement's current row, so it has to be made before the next Step.
        if (shape) read.push_back({shapeId, shape, makeVertex.Make(db, rows)});
    }
    // Rows read as shape 7 sequence 1, shape 3 sequence 0, shape 7 sequence 0 come out as 3/0,
    // 7/0, 7/1. Equal sequences keep the order in which they were read.
    std::stable_sort(read.begin(), read.end(), [](const Row& a, const Row& b) {
        if (a.shapeId != b.shapeId) return a.shapeId < b.shapeId;
        return a.vertex->vertex_.sequence < b.vertex->vertex_.sequence;
    });
    for (Row& vertex : read) vertex.shape->vertices_.push_back(std::move(vertex.vertex));
    for (auto& [id, read] : shapes) read->DropStoredTextBoxVertex();
    return shapes;
}

int CShape::Write() const {
    CDatabase& db = DB();
    if (!shape_type_) throw CError(-1, "Missing shape_type in shape", 5, "shape");
    // Covers the shape row and its vertex rows together; only reaching Release keeps the changes.
    SavePointGuard guard("write_shape", db);

    // What the objects held before, put back when the rows are rolled back.
    struct Held {
        int32_t id, shape_id, sequence;
    };
    std::vector<Held> held;
    held.reserve(vertices_.size());
    // Same order as the vertex list, so the index alone pairs them up again in the handler.
    // InsertVertices overwrites these three values in each vertex.
    for (const auto& v : vertices_) held.push_back({v->id_, v->vertex_.shape_id, v->vertex_.sequence});
    const int32_t before = id_;
    try {
        int status = DB_OK;
        if (id_ != 0) {
            auto update = db.Prepare("UPDATE shape SET shape_type_id = ?2 WHERE shape_id = ?1;");
            db.Bind(update, 1, id_);
            db.Bind(update, 2, shape_type_->Id());
            // The old vertex rows go before the new ones are inserted, so a shortened list leaves
            // no leftover rows behind.
            auto remove = db.Prepare("DELETE FROM vertice WHERE shape_id = ?1");
            db.Bind(remove, 1, id_);
            db.Step(remove);
            status = db.Step(update);
        } else {
            auto insert = db.Prepare(kInsertShape);
            db.Bind(insert, 1, shape_type_->Id());
            status = StepWrite(insert);
        }
        // Has to follow the shape's own statement, as the vertices take over id_, which for a new
        // shape is known only after the insert. An empty list keeps the status of the shape row.
        if (!vertices_.empty()) status = InsertVertices(CVertice::PrepareInsert(db));
        guard.Release();
        return status;
    } catch (...) {
        id_ = before;
        for (size_t i = 0; i < vertices_.size(); ++i) {
            vertices_[i]->id_ = held[i].id;
            vertices_[i]->vertex_.shape_id = held[i].shape_id;
            vertices_[i]->vertex_.sequence = held[i].sequence;
        }
        throw;
    }
}

int CShape::InsertVertices(const StmtPtr& insert) const {
    // One statement for all vertices: each becomes a new row numbered by its place in the list.
    CDatabase& db = DB();
    int status = db.Status();
    int32_t sequence = 0;
    for (const auto& v : vertices_) {
        // The statement was stepped for the previous vertex and must be reset before it takes new
        // values.
        db.Reset(insert);
        // Clears any earlier row id, since the vertex is about to get a new row. Three vertices
        // are numbered 0, 1, 2 whatever sequence they carried before.
        v->id_ = 0;
        v->vertex_.shape_id = id_;
        v->vertex_.sequence = sequence++;
        status = v->StepRow(insert);
    }
    return status;
}

StmtPtr CShape::PrepareInsert(CDatabase& db) {
    return db.Prepare(kInsertShape);
}

int CShape::InsertRows(const StmtPtr& shape, const StmtPtr& vertex) const {
    if (!shape_type_) throw CError(-1, "Missing shape_type in shape", 5, "shape");
    CDatabase& db = DB();
    db.Reset(shape);
    db.Bind(shape, 1, shape_type_->Id());
    // Forgets any earlier row, so this path inserts even for a shape that was stored before. Both
    // statements are reset on use, so one pair can serve a run of shapes.
    id_ = 0;
    const int status = StepWrite(shape);
    return vertices_.empty() ? status : InsertVertices(vertex);
}

StmtPtr CShape::PrepareVertexInsert(CDatabase& db) {
    return CVertice::PrepareInsert(db);
}

int CShape::DeleteRow() {
    CDatabase& db = DB();
    SavePointGuard guard("delete_shape", db);
    std::vector<int32_t> held;
    held.reserve(vertices_.size());
    // Deleting changes only the row ids of the vertices, not their shape id or sequence, so the
    // ids are all that has to be kept.
    for (const auto& v : vertices_) held.push_back(v->id_);
    const int32_t before = id_;
    try {
        // The vertex rows go first, while the shape row they refer to still exists. Each call also
        // sets that vertex's id to 0, so a later Write stores everything as new rows.
        for (const auto& v : vertices_) v->DeleteRow();
        const int result = CRecord::Delete(db, "shape", id_);
        id_ = 0;
        guard.Release();
        return result;
    } catch (...) {
        id_ = before;
        for (size_t i = 0; i < vertices_.size(); ++i) vertices_[i]->id_ = held[i];
        throw;
    }
}

bool CShape::Equals(const CShape& a, const CShape& b) {
    if (a.vertices_.size() != b.vertices_.size()) return false;
    // Compares by position in the list: the same points in another order make unequal shapes.
    for (size_t i = 0; i < a.vertices_.size(); ++i)
        if (!CVertice::Equals(*a.vertices_[i], *b.vertices_[i])) return false;
    return true;
}

}  // namespace Orlo::DB
