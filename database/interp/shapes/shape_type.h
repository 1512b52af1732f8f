#pragma once
// Shape types: the kinds of interpretations, templates and shapes, rows of `shape_type` that the
// database scripts fill.

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "database/core/db_fwd.h"
#include "database/core/record.h"

namespace Orlo::DB {

/// The values of one shape-type row. `uid_int` is the packing (`Str2UID`) of the six-letter code in
/// `name`; `title` is the display name by which other records look a kind up.
struct SShapeType {
    int32_t uid_int = 0;
    char name[7] = {};
    std::unique_ptr<char[]> title;
    std::unique_ptr<char[]> description;
    int32_t nvertices = 0;
};

/// One row of `shape_type`. The row id is `shape_type_id`.
class CShapeType : public CRecord {
public:
    /// The kinds the code tests: the `uid_int` values of the shape-type rows; 0 is no kind.
    enum EShapeType : int32_t {
        Fiducial = 4390,
        Anchor = 5390,
        Box = 25058,
        Polyline = 178476,
        Point = 21439984,
        TextBox = 821121812,
        /// Shown by the interpretation list only on request; no six-letter code packs to it.
        ExtraKind = static_cast<int32_t>(0xDD47B9C1u),
    };

    /// Reads row `id`; a missing row throws `CError` 101.
    CShapeType(CDatabase& db, int32_t id);
    /// Reads the row with that title; none leaves an empty record (kind 0, no vertices).
    CShapeType(CDatabase& db, const char* title);
    /// A new, unwritten kind. Throws `CError` 100 when a row already has that code or that title.
    CShapeType(CDatabase& db, const char* code, int32_t nvertices, const char* title,
               const char* description);
    /// A copy in every field, the row id included.
    CShapeType(const CShapeType& other);
    CShapeType& operator=(const CShapeType& other);
    ~CShapeType() override;

    /// The title (not the code).
    const char* Name() const { return shape_.title.get(); }
    EShapeType Type() const { return static_cast<EShapeType>(shape_.uid_int); }
    const SShapeType& Get() const { return shape_; }
    /// Five lines: title, description, uid_int, code and vertex count, each after its label and a tab.
    void Show(std::ostream& out) const;

    int Write() const override;

    static StmtPtr Find(CDatabase& db, const char* title);
    static StmtPtr Find(CDatabase& db, int32_t id);

    /// The database's cache reads its shape types' rows through this.
    CShapeType(CKey<CInterpDatabase>, CDatabase& db, StmtPtr stmt) : CShapeType(db, stmt) {}

protected:
    friend class CInterpDatabase;
    /// Reads the statement's current row when the database reports one.
    CShapeType(CDatabase& db, StmtPtr stmt);
    int Read(StmtPtr stmt) override;
    /// The row with that code, stepped once.
    StmtPtr Find(const char* code) const;

private:
    void Copy(const CShapeType& other);
    void Free();

    SShapeType shape_;
};

}  // namespace Orlo::DB
