#pragma once
// Vertices: one point of a shape, as a plain record and as a row of `vertice`, and the screen
// conversions of a vertex.

#include <cstdint>
#include <iosfwd>

#include "database/core/db_fwd.h"
#include "database/core/record.h"
#include "database/interp/shapes/scale_info.h"
#include "utils/core/geometry/position.h"

namespace Orlo::DB {

/// One vertex of a shape. A vertex carries its trace in X: on a cross-section X is the trace (from 1),
/// Y is 0 and Z the two-way time in nanoseconds; on a plan view X and Y are metres. Values are read and
/// written in metres, which store them unconverted.
struct SVertice : public Position<double> {
    SVertice() = default;
    SVertice(const SVertice&) = default;
    SVertice& operator=(const SVertice&) = default;
    ~SVertice() override = default;

    /// X in metres.
    double Trace() const override;
    /// Sets X in metres.
    void Trace(double trace) override;
    /// Copies X, Y and Z: the trace of a vertex is its X, so the other position's trace number (NaN for
    /// most positions) must not overwrite the X just copied.
    IPosition& Set(const IPosition& other, Enum<UNIT_TYPE> unit) override;
    using Position<double>::Set;

    int32_t shape_id = 0;
    int32_t sequence = 0;
};

/// Screen point to trace and time, into a vertex: X (trace), then Z (time), then Y (0), in metres.
void GetTraceAndTimeXandT(const POINT& screen, const SScaleInfo& scale, SVertice& out);
/// Trace (X) and time (Z) of the vertex to the screen, as for an S3DPoint.
void GetScreenPointXandT(const SVertice& vertex, const SScaleInfo& scale, POINT& out);
/// Plan x and y (metres) to the screen, rounded to the nearest pixel (half up, by floor).
void GetScreenPointXandY(const SVertice& vertex, const SScaleInfo& scale, POINT& out);

/// One row of `vertice`. The row id is `vertice_id`, 0 while the vertex has no row.
class CVertice : public IteratableRecord, public IRFactory<CVertice, CDatabase>, public IPosition {
public:
    /// Reads row `id` when it is not 0 and exists; otherwise an empty vertex.
    CVertice(CDatabase& db, int32_t id);
    /// Reads the statement's current row when the database reports one (record iteration and shapes).
    CVertice(CDatabase& db, StmtPtr stmt);
    CVertice(CDatabase& db, S3DPoint point);
    CVertice(CDatabase& db, double x, double y, double z, int32_t sequence);
    CVertice(CDatabase& db, const SVertice& vertex);
    /// Row id 0; position, `shape_id`, `sequence` and the selection mark copied.
    CVertice(const CVertice& other);
    /// Copies the position, `shape_id` and `sequence`; keeps its own row id and selection mark.
    CVertice& operator=(const CVertice& other);
    ~CVertice() override;

    int Write() const override;
    /// Different non-zero row ids are unequal; otherwise X, Y and Z must be exactly equal (NaN never is).
    /// A record of another class is unequal.
    bool operator==(const IteratableRecord& other) const override;
    static bool Equals(const CVertice& a, const CVertice& b);
    /// `Equals`; picks the record comparison where both interfaces would apply.
    bool operator==(const CVertice& other) const { return Equals(*this, other); }

    CVertice& Set(double x, double y, double z, int32_t sequence);
    const SVertice& Get() const { return vertex_; }
    void SetSelected(bool selected) { selected_ = selected; }
    bool Selected() const { return selected_; }

    /// The free trace/time conversion of the vertex; returns -1.
    int GetScreenPointXandT(POINT& out, const SScaleInfo& scale) const;
    /// Plan x and y to the screen without the half pixel, truncated toward zero; returns -1.
    int GetScreenPointXandY(POINT& out, const SScaleInfo& scale) const;

    /// The vertices of a shape for the record iterator, stepped once.
    static StmtPtr FindByParentId(CDatabase& db, int32_t shapeId);

    // Report rows of a vertex (defined with the interpretation reports).
    /// Writes `count` separators and a line end.
    static void BlankLine(std::ostream& out, int count, ERptFormat format);
    /// The row of one vertex; nothing when it lies before the first trace, when the point source has no
    /// such point or when the point lies outside the line's start and end.
    static void Report(const SVertice& vertex, std::ostream& out, const SReportData& data,
                       const SReportLineData& line, const SReportViewData& view,
                       const IPointReportable& points, ERptFormat format, const char* tool,
                       const char* interpretation, const char* comment);
    void Report(std::ostream& out, const SReportData& data, const SReportLineData& line,
                const SReportViewData& view, const IPointReportable& points, ERptFormat format,
                const char* tool, const char* interpretation, const char* comment) const;
    /// The point data of the vertex, with the depth of its own time; the point source is asked at the
    /// time shifted by `timeOffset`. Returns the point source's answer.
    static bool GetReportData(const SVertice& vertex, SReportDataAtPoint& out, const SReportLineData& line,
                              const SReportViewData& view, const IPointReportable& points, double timeOffset);
    bool GetReportData(SReportDataAtPoint& out, const SReportLineData& line, const SReportViewData& view,
                       const IPointReportable& points, double timeOffset) const;

    // The position interface, each forwarded to the embedded vertex.
    bool Valid() const override;
    IPosition& Set(const IPosition& other, Enum<UNIT_TYPE> unit) override;
    void Trace(double trace) override;
    double Trace() const override;
    double X(const PositionMatrix& m) const override;
    double X(Enum<UNIT_TYPE> unit) const override;
    double X(double value, Enum<UNIT_TYPE> unit) override;
    double Y(double value, Enum<UNIT_TYPE> unit) override;
    double Y(const PositionMatrix& m) const override;
    double Y(Enum<UNIT_TYPE> unit) const override;
    double Z(const PositionMatrix& m) const override;
    double Z(double value, Enum<UNIT_TYPE> unit) override;
    double Z(Enum<UNIT_TYPE> unit) const override;
    double T(double value, Enum<UNIT_TYPE> unit) override;
    double T(Enum<UNIT_TYPE> unit) const override;
    IPosition& operator()(double x, double y, double z, Enum<UNIT_TYPE> unit) override;
    /// The coordinates compared exactly; a position that holds no double coordinates is unequal.
    bool operator==(const IPosition& other) const override;

protected:
    int Read(StmtPtr stmt) override;
    /// The vertices of a shape ordered by `sequence`, bound, not stepped.
    static StmtPtr FindByShape(CDatabase& db, int32_t shapeId);
    /// Deletes the row and returns to row id 0; the coordinates stay.
    int DeleteRow();

private:
    friend class CShape;
    static StmtPtr Find(CDatabase& db, int32_t id);
    /// The insert of a new row, for a shape that writes all its vertices through one statement.
    static StmtPtr PrepareInsert(CDatabase& db);
    /// Binds ?2 to ?6 of the update or insert and steps it.
    int StepRow(const StmtPtr& stmt) const;

    SVertice vertex_;
    bool selected_ = false;
};

}  // namespace Orlo::DB
