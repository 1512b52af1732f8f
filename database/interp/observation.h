#pragma once
// Observations: one marked thing (fiducial, anchor, point, polyline, box, text box) on one GPR line, a
// row of `observation` with its shape, its line and its interpretation; its screen geometry on a
// cross-section, its editing, picking and drawing.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/core/db_fwd.h"
#include "database/core/record.h"
#include "database/interp/report.h"
#include "database/interp/shapes/draw_context.h"
#include "database/interp/shapes/scale_info.h"
#include "database/interp/shapes/shape.h"
#include "database/interp/shapes/shape_type.h"
#include "database/interp/shapes/vertice.h"
#include "utils/core/geometry/screen_plane.h"

namespace Orlo {
class IMessenger;
}  // namespace Orlo

namespace Orlo::DB {

/// The observation's own values. The strings are owned (array new / delete).
struct SObservation {
    /// Place in the interpretation's list when it was added; memory only.
    int32_t sequence_num = 0;
    std::unique_ptr<char[]> title;
    /// Also the text of a text box.
    std::unique_ptr<char[]> comment;
    /// Trace of the reference point, from 1; fractional values allowed.
    double trace_num = 0;
    double sample_num = 0;
};

/// One row of `observation` with its shape, its line and its interpretation.
class CObservation : public IteratableRecord,
                     public IRFactory<CObservation, CDatabase>,
                     public std::enable_shared_from_this<CObservation> {
public:
    using VertexIterator = CShape::VertexList::const_iterator;

    // --- construction ---

    /// Reads the statement's current row when the database reports one.
    CObservation(CDatabase& db, StmtPtr stmt);
    /// Reads row `id`; 0 gives an empty observation.
    explicit CObservation(CDatabase& db, int32_t id = 0);
    /// On the line of that header path in collection 1, at the trace and sample; no shape and no
    /// interpretation.
    CObservation(CDatabase& db, const std::string& fileName, double trace, double sample);
    /// On the line with that row id, with that title, at the trace, with a shape of that kind holding the
    /// one vertex (trace, 0, 0).
    CObservation(CDatabase& db, int32_t lineId, const std::string& title, double trace,
                 const std::string& shapeTitle);
    /// A new observation (row id 0) with copies of the texts, shape, line and interpretation.
    CObservation(const CObservation& other);
    CObservation& operator=(const CObservation& other);
    ~CObservation() override;

    // --- values ---

    const SObservation& Get() const { return values_; }
    /// Takes over the five values, strings included.
    CObservation& Set(SObservation&& values);
    /// Attaches the interpretation (not null) and takes its row id.
    CObservation& SetInterpretation(std::shared_ptr<CInterpretation> interp);
    /// Attaches a new interpretation read by that id, without its observations.
    CObservation& SetInterpretation(int32_t id);
    /// A new shape of that kind with the kind's number of vertices at (0, 0, 0).
    CObservation& SetShape(const char* shapeTitle);
    /// A new copy of the shape.
    void SetShape(const CShape& shape);
    CObservation& SetLine(const CDBGprLine& line);
    /// The line of that header path in collection 1.
    CObservation& SetLine(const char* fileName);
    CObservation& SetLine(int32_t lineId);
    CObservation& SetGps(int32_t gps) {
        gps_id_ = gps;
        return *this;
    }
    CObservation& SetTrace(double trace) {
        values_.trace_num = trace;
        return *this;
    }
    CObservation& SetSample(double sample) {
        values_.sample_num = sample;
        return *this;
    }
    /// Replaces each of the two only when given a non-empty text.
    CObservation& SetTitle(const char* title, const char* comment);
    /// Always replaces the comment (null gives null).
    CObservation& SetComment(const char* comment);
    CObservation& SetSelected(bool selected) {
        selected_ = selected;
        return *this;
    }
    bool Selected() const { return selected_; }

    /// The shape; `CError` -1600 without one.
    const CShape& GetShape() const;
    bool HasShape() const { return shape_ != nullptr; }
    std::shared_ptr<CInterpretation> GetInterp() const { return interp_; }
    /// The kind of the attached interpretation; 0 without one.
    CShapeType::EShapeType ShapeType() const;
    int32_t InterpID() const { return interp_id_; }
    int32_t GpsId() const { return gps_id_; }
    int32_t LineId() const;
    int32_t CollectionID() const;
    /// The line record, or null.
    const std::shared_ptr<CDBGprLine>& Line() const { return line_; }
    /// The line's header path; `CError` without a line.
    std::filesystem::path GprFilename() const;
    std::string GprFileLocation(bool unused) const;
    /// Takes the given line and hands back the one held.
    std::shared_ptr<CDBGprLine> SwapFile(std::shared_ptr<CDBGprLine> line);
    /// Zero-based place in the interpretation's list; 2147483647 when not there or without one.
    unsigned Sequence() const;
    /// Index of the first selected vertex, -1 when none; `CError` without a shape.
    int FirstSelectedPoint() const;

    // --- rows ---

    /// Reads row `id`; id 0 returns -1 without reading.
    int Read(int32_t id);
    /// Checks the interpretation id, the line and the values, then writes the shape, the line and the
    /// row under one savepoint: a write that fails leaves the rows and the ids held here as they were.
    int Write(bool notify) const;
    int Write() const override { return Write(true); }
    /// The statements of Insert, prepared once for many observations.
    struct SInserts {
        StmtPtr observation, shape, vertex;
    };
    static SInserts PrepareInserts(CDatabase& db);
    /// Inserts this new observation with its shape and vertices through statements prepared once, for
    /// imports of many: the same checks and rows as Write, but no savepoint of its own (the caller's
    /// covers them, and ids are not put back on failure), and the line's row, which must exist, is not
    /// written.
    int Insert(const SInserts& with) const;
    /// The observations of a line, by interpretation, stepped once.
    static StmtPtr FindByParentId(CDatabase& db, int32_t lineId);
    /// The observations of an interpretation, by row id, stepped once.
    static StmtPtr FindByInterpId(CDatabase& db, int32_t interpId);
    /// Removes the observation (negative point) or the polyline's vertex at `point` from the
    /// interpretation; true when done. With a negative point the object is destroyed.
    bool DeleteFromInterp(const std::shared_ptr<CInterpretation>& interp, int point);
    /// The same through a line's list. A whole observation is first announced to every list on the
    /// database (change 0x08), so that none keeps a pointer to it, and leaves this list's copies even
    /// when the list has no watcher.
    bool DeleteFromInterp(CInterpList* list, int point);
    /// Marks the line's watcher dirty and lets the watchers redraw.
    void Notify() const;

    // --- comparison and order ---

    /// Interpretation ids (when both set), titles and comments (case ignored), trace and sample
    /// (exactly) and shapes; an observation without a shape equals nothing.
    static bool Equals(const CObservation& a, const CObservation& b);
    bool operator==(const IteratableRecord& other) const override;
    /// The reference corner in trace (x) and time (z); the largest double for kinds without one.
    void LeastPosition(double& x, double& z) const;
    /// -1, 0 or 1 for two coordinates of reference corners: a total order for sorting, not-a-number
    /// after every number.
    static int PositionOrder(double a, double b);
    /// Turns a polyline drawn right to left (or bottom to top when vertical) around, as sorting and the
    /// reports expect; other kinds are left alone.
    void NormaliseDirection();

    // --- screen geometry on a cross-section (trace across, time down) ---

    int GetScreenShapeXandT(std::vector<POINT>& out, const SScaleInfo& scale) const;
    int GetScreenShapeYandT(std::vector<POINT>& out, const SScaleInfo& scale) const;
    int GetScreenShapeXandY(std::vector<POINT>& out, const SScaleInfo& scale) const;
    /// The first vertex; 0 done, -1 without vertices (point untouched).
    int GetScreenPointXandT(POINT& out, const SScaleInfo& scale) const;
    int GetScreenPointYandT(POINT& out, const SScaleInfo& scale) const;
    int GetScreenPointXandY(POINT& out, const SScaleInfo& scale) const;
    /// The vertex at the index; false (point untouched) past the last.
    bool GetScreenPointXandT(POINT& out, const SScaleInfo& scale, unsigned index) const;
    void GetTextBoxPointerXandT(POINT& out, const SScaleInfo& scale, int index) const;
    bool LineCurrentPoint(POINT& out, const SScaleInfo& scale, unsigned index) const;
    bool LinePreviousPoint(POINT& out, const SScaleInfo& scale, unsigned index) const;
    bool LineNextPoint(POINT& out, const SScaleInfo& scale, unsigned index) const;
    /// A box's corners ordered left-top, right-bottom; false for other kinds.
    bool GetRect(RECT& out, const SScaleInfo& scale) const;

    /// A new shape of that kind with one vertex at the point; the reference trace and sample follow it.
    /// `CError` -1 when the line's header cannot be read (nothing changed then).
    void SetDataPointXandT(const POINT& point, const SScaleInfo& scale, const char* shapeTitle);
    /// A new shape of that kind with one vertex per point.
    void SetDataShapeXandT(const std::vector<POINT>& points, const SScaleInfo& scale, const char* shapeTitle);
    void UpdateDataPointXandT(const POINT& point, const SScaleInfo& scale, int index, bool notify);
    void MoveTextBoxPointerXandT(const POINT& point, const SScaleInfo& scale, bool notify);
    /// Inserts a vertex before `index` (-1 appends) unless it lies within `minimum` pixels of the vertex
    /// there (or the last one); true when inserted.
    bool LineInsertPointXandT(const POINT& point, const SScaleInfo& scale, int index, bool notify,
                              int minimum);
    void LineDeletePoint(int index, bool notify);
    void MoveXandT(const POINT& from, const POINT& to, const SScaleInfo& scale, bool notify);

    /// Screen distance in pixels; the largest double for kinds that cannot be picked.
    double DistanceFromPointXandT(const POINT& point, const SScaleInfo& scale);
    bool IntersectedByRect(const RECT& rect, const SScaleInfo& scale) const;

    void GetTextRect(IDrawContext& context, const SScaleInfo& scale, RECT& rect);
    void Draw(IDrawContext& context, const SScaleInfo& scale, bool highlighted, bool active);
    VertexIterator VerticesBegin() const;
    VertexIterator VerticesEnd() const;

    // --- trace and sample units ---

    /// This observation's first vertex lies within half a trace and half a sample of the other's
    /// reference point. `CError` -1 when the line's header cannot be read.
    bool IsPointTooClose(const CObservation& other) const;
    /// Moves the reference trace and every vertex; `CError` -1 when the line's header cannot be read.
    void MoveByTraceAndSample(double traces, double samples);
    /// Follows traces inserted (shift > 0) or removed (shift < 0) at the 1-based trace `at`; writes the
    /// observation, or deletes its rows when no vertex is left.
    CObservation& SetTrace(double at, double shift, double last);

    /// Strict orders for sorting: by reference corner (exact tie-break), by line then interpretation,
    /// by interpretation then line. Normalise polylines (`NormaliseDirection`) before sorting.
    static bool Compare(std::shared_ptr<CObservation> left, std::shared_ptr<CObservation> right);
    static bool CompareByLine(std::shared_ptr<CObservation> left, std::shared_ptr<CObservation> right);
    static bool CompareByInterp(std::shared_ptr<CObservation> left, std::shared_ptr<CObservation> right);

    // --- report rows (added with the reports) ---

    using PointDataList = std::list<std::shared_ptr<SReportDataAtPoint>>;

    /// The rows of this observation, by its interpretation's kind. Boxes and polylines whose first
    /// vertex lies right of their last are reversed in place first, and stay so.
    void Report(std::ostream& out, const SReportData& data, const IPointReportable& points,
                ERptFormat format) const;
    /// The same rows, with the folder of the line's collection given by the caller, who looks it up once
    /// for the many observations of a collection.
    void Report(std::ostream& out, const SReportData& data, const IPointReportable& points, ERptFormat format,
                const std::string& folder) const;
    /// Position along the line of a trace (from 1); it moves away from the start by the step's size.
    static double CurrentPosition(const SReportLineData& line, double trace);
    /// The trace (from 1) at a position; the inverse of CurrentPosition.
    static double TraceFromPosition(const SReportLineData& line, double position);
    /// The rows of a polyline resampled at the report's spacing: one row per spacing-multiple centre,
    /// its time the length-weighted mean of the polyline within half a spacing.
    static void HorizonReport(std::ostream& out, VertexIterator first, VertexIterator end,
                              const SReportData& data, const SReportLineData& line,
                              const SReportViewData& view, const IPointReportable& points, ERptFormat format,
                              const char* tool, const char* interpretation);
    /// The point data of the first vertex; a velocity above 0 replaces the line's.
    bool GetReportData(SReportDataAtPoint& out, const IPointReportable& points, double velocity,
                       double timeOffset) const;
    /// The point data of the observation resampled at `spacing` (metres, above 0); a velocity other than
    /// 0 replaces the line's. A cancel on the messenger stops it, keeping the points so far.
    void GetReportData(PointDataList& out, const IPointReportable& points, double spacing,
                       const std::shared_ptr<IMessenger>& messenger, double velocity) const;
    /// The map points of the observation's vertices along its line's position set of the type the
    /// collection draws with, appended to `out`: local x and y, or for a "GPS" set the UTM easting and
    /// northing (`utm`) or the longitude and latitude; z is minus the depth. Vertices before the first
    /// trace are left out, and a fiducial's points lie half a trace on. Nothing is appended for a line
    /// the collection does not hold, without such a set, whose "GPS" set has no UTM rows, or whose header
    /// cannot be read. Always the empty unit.
    Enum<UNIT_TYPE> LocalCoordinatesFromTraces(const IPointReportable& points,
                                               std::list<Position<double>>& out,
                                               const CDBCollection& collection, bool utm) const;

private:
    friend class ReportTestPeer;
    /// Checks what Write checks before any row is touched; the interpretation's row id.
    int32_t WritableInterpId() const;
    /// Binds ?2 to ?9 of the observation's insert or update.
    void BindRow(const StmtPtr& stmt, int32_t interpId) const;
    /// The polyline points of the current bucket and the edge points interpolated into it.
    using Bucket = std::vector<Position<double>>;

    /// Line and view data of this observation's line from the point source.
    void ReportLineData(const IPointReportable& points, std::string& folder, std::string& file,
                        SReportLineData& line, SReportViewData& view) const;
    /// The same for the line in the collection folder `folder`.
    void ReportLineDataIn(const IPointReportable& points, const std::string& folder, std::string& file,
                          SReportLineData& line, SReportViewData& view) const;
    /// Turns a box or polyline whose first vertex lies right of its last around, in place.
    void ReverseRightToLeft() const;
    static double ReportOnBucket(std::ostream& out, SReportData data, const SReportLineData& line,
                                 SReportViewData view, const IPointReportable& points, Bucket& bucket,
                                 const Position<double>& current, double centre, ERptFormat format,
                                 const char* tool, const char* interpretation);
    static double BucketValue(const SReportLineData& line, Bucket::const_iterator first,
                              Bucket::const_iterator end);
    static double GetFirstVisibleInterpPos(const SReportLineData& line, VertexIterator& it,
                                           VertexIterator end, Bucket& bucket);
    static void GetHorizonData(PointDataList& out, VertexIterator first, VertexIterator end,
                               const SReportData& data, const SReportLineData& line,
                               const SReportViewData& view, const IPointReportable& points,
                               const std::shared_ptr<IMessenger>& messenger);
    static double BucketData(PointDataList& out, SReportData data, const SReportLineData& line,
                             SReportViewData view, const IPointReportable& points, Bucket& bucket,
                             const Position<double>& current, double centre);
    /// The walk shared by the report and the point data: calls `report` for each bucket.
    template <typename OnBucket>
    static void WalkHorizon(VertexIterator first, VertexIterator end, const SReportData& data,
                            const SReportLineData& line, const std::shared_ptr<IMessenger>& messenger,
                            Bucket& bucket, OnBucket&& report);

protected:
    /// Deletes the shape's rows and the row; the values stay and the row id becomes 0.
    int DeleteRow(bool notify);

private:
    friend class CInterpretation;
    /// A line deletes its observations' rows.
    friend class CDBGprLine;
    /// The line viewer's list joins and cuts polylines in place, keeping each shape and its row.
    friend class CInterpList;
    /// The project's report files are written from the observations' rows, in its sort orders.
    friend class CInterpDatabase;
    int Read(StmtPtr stmt) override;
    /// Line records read once and shared by every observation of the line read with them: for readers
    /// (the report) whose observations change no line.
    using LineReads = std::map<int32_t, std::shared_ptr<CDBGprLine>>;
    /// Reads the row as Read does, sharing the line's record from `lines` (a line read for the first
    /// time is added).
    int Read(StmtPtr stmt, LineReads* lines);
    /// Shapes read ahead in bulk, by row id.
    using ShapeReads = std::unordered_map<int32_t, std::shared_ptr<CShape>>;
    /// Every shape with its vertices, for reading many observations.
    static ShapeReads ReadAllShapes(CDatabase& db);
    /// As Read with `lines`, taking the shape out of `shapes` when it is there (one not there is read
    /// alone).
    int Read(StmtPtr stmt, LineReads* lines, ShapeReads* shapes);
    static StmtPtr Find(CDatabase& db, int32_t id);
    void Copy(const CObservation& other);
    void Free();
    /// Time zero (1-based sample) and the sample interval of the line; `CError` -1 when the line or its
    /// header is missing.
    void Timing(double& timeZero, double& interval) const;
    /// The sample of a time on this observation's line.
    double SampleOfTime(double time) const;
    static void BoxCorners(std::vector<POINT>& points);
    void OrderBoxCorners(double xScale);

    SObservation values_;
    std::shared_ptr<CShape> shape_;
    int32_t gps_id_ = 0;
    std::shared_ptr<CDBGprLine> line_;
    bool selected_ = false;
    std::shared_ptr<CInterpretation> interp_;
    int32_t interp_id_ = 0;
    int32_t text_width_ = 0;
    int32_t text_height_ = 0;
};

}  // namespace Orlo::DB
