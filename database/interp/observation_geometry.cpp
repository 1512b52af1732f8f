// The screen side of an observation on a cross-section (trace across, time down): points and boxes on
// the screen, edits from the mouse, picking, drawing, and moves in trace and sample units.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>

#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/savepoint_guard.h"
#include "database/records/lines/gpr_line.h"
#include "utils/core/geometry/geometry.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::DB {

namespace {

// Vertices are read and written with this one unit throughout, although X carries a trace number
// and Z a time. Mixing in another unit would put values on different scales when they are compared
// with trace_num or turned into samples.
const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;
constexpr const char* kSource = "observation";
// Stands for "nothing to hit" in picking. It is the largest double, so the first measured distance
// replaces it in a search for the minimum.
constexpr double kFar = std::numeric_limits<double>::max();

// The result has the trace in x and the time in z; the edits below rely on that layout.
S3DPoint ToTraceAndTime(const POINT& point, const SScaleInfo& scale) {
    S3DPoint p;
    GetTraceAndTimeXandT(point, scale, p);
    return p;
}

}  // namespace

// --- timing of the line ---

void CObservation::Timing(double& timeZero, double& interval) const {
    if (!line_) throw CError(-1, "No gpr_line in observation", 5, kSource);
    const auto header = line_->GetGprParam();
    // A line without a header gives a null pointer here, and the next test turns it into the same
    // error as unreadable values.
    const auto values = header ? header->GetGprParam() : nullptr;
    // Written as a negated "greater than" so that a NaN interval is refused along with zero and
    // negative ones; callers divide by it. Both outputs are assigned only after the checks, so a
    // throw leaves them as they were.
    if (!values || !(values->SampleInterval_ns > 0))
        throw CError(-1, "The header of the observation's line cannot be read", 5, kSource);
    timeZero = values->TimeZeroPt;
    interval = values->SampleInterval_ns;
}

// Gives a sample number on which time 0 falls exactly at the header's time zero. With time zero 50
// and an interval of 0.4, a time of 10 gives 49 + 25 + 1 = 75. The reports leave out the final + 1
// and so count one lower.
double CObservation::SampleOfTime(double time) const {
    double timeZero = 0, interval = 0;
    Timing(timeZero, interval);
    return (timeZero - 1) + time / interval + 1;
}

// --- screen points ---

int CObservation::GetScreenShapeXandT(std::vector<POINT>& out, const SScaleInfo& scale) const {
    out.clear();
    const auto& vertices = GetShape().Vertices();
    out.reserve(vertices.size());
    for (const auto& v : vertices) {
        POINT p;
        v->GetScreenPointXandT(p, scale);
        out.push_back(p);
    }
    // Only the copied pixels are put in order, x and y separately, so that the first is the upper
    // left corner; the vertices keep their order. Corners (80,10) and (20,60) come out as (20,10)
    // and (80,60).
    if (ShapeType() == CShapeType::Box && out.size() >= 2) {
        if (out[1].x < out[0].x) std::swap(out[0].x, out[1].x);
        if (out[1].y < out[0].y) std::swap(out[0].y, out[1].y);
    }
    return static_cast<int>(vertices.size());
}

// Here the horizontal axis comes from Y and the vertical one from Z. Unlike the trace view, the
// corners of a box are returned in vertex order, not sorted.
int CObservation::GetScreenShapeYandT(std::vector<POINT>& out, const SScaleInfo& scale) const {
    out.clear();
    const auto& vertices = GetShape().Vertices();
    for (const auto& v : vertices)
        out.push_back({detail::ClampPixel(scale.x_origin + scale.x_scale * v->Y(kMetres)),
                       detail::ClampPixel(scale.y_origin + scale.y_scale * v->Z(kMetres))});
    return static_cast<int>(vertices.size());
}

int CObservation::GetScreenShapeXandY(std::vector<POINT>& out, const SScaleInfo& scale) const {
    out.clear();
    const auto& vertices = GetShape().Vertices();
    for (const auto& v : vertices) {
        POINT p;
        // The namespace has to be spelled out: inside the class, the member of the same name hides
        // the free function.
        DB::GetScreenPointXandY(v->Get(), scale, p);
        out.push_back(p);
    }
    return static_cast<int>(vertices.size());
}

// Returns 0 on success and -1 for a shape without vertices, in which case out is untouched. The
// overload with an index returns a bool instead, so the two results must not be tested the same
// way.
int CObservation::GetScreenPointXandT(POINT& out, const SScaleInfo& scale) const {
    const auto& vertices = GetShape().Vertices();
    if (vertices.empty()) return -1;
    vertices.front()->GetScreenPointXandT(out, scale);
    return 0;
}

int CObservation::GetScreenPointYandT(POINT& out, const SScaleInfo& scale) const {
    const auto& vertices = GetShape().Vertices();
    if (vertices.empty()) return -1;
    out = {detail::ClampPixel(scale.x_origin + scale.x_scale * vertices.front()->Y(kMetres)),
           detail::ClampPixel(scale.y_origin + scale.y_scale * vertices.front()->Z(kMetres))};
    return 0;
}

int CObservation::GetScreenPointXandY(POINT& out, const SScaleInfo& scale) const {
    const auto& vertices = GetShape().Vertices();
    if (vertices.empty()) return -1;
    DB::GetScreenPointXandY(vertices.front()->Get(), scale, out);
    return 0;
}

// The index is unsigned, so a negative int passed by a caller turns into a huge number and fails
// the range test instead of reading before the first vertex.
bool CObservation::GetScreenPointXandT(POINT& out, const SScaleInfo& scale, unsigned index) const {
    const auto& vertices = GetShape().Vertices();
    if (index >= vertices.size()) return false;
    vertices[index]->GetScreenPointXandT(out, scale);
    return true;
}

// Nothing tells the caller of a bad index: out simply keeps its former value, so it should be
// initialised beforehand.
void CObservation::GetTextBoxPointerXandT(POINT& out, const SScaleInfo& scale, int index) const {
    if (index >= 0) GetScreenPointXandT(out, scale, static_cast<unsigned>(index));
}

bool CObservation::LineCurrentPoint(POINT& out, const SScaleInfo& scale, unsigned index) const {
    if (ShapeType() != CShapeType::Polyline) return false;
    return GetScreenPointXandT(out, scale, index);
}

bool CObservation::LinePreviousPoint(POINT& out, const SScaleInfo& scale, unsigned index) const {
    if (ShapeType() != CShapeType::Polyline || index == 0 || index >= GetShape().Vertices().size())
        return false;
    return GetScreenPointXandT(out, scale, index - 1);
}

// The empty case is tested first because count is unsigned and count - 1 would wrap round to a
// huge number. With three vertices, index 1 yields vertex 2, and index 2 has no successor.
bool CObservation::LineNextPoint(POINT& out, const SScaleInfo& scale, unsigned index) const {
    if (ShapeType() != CShapeType::Polyline) return false;
    const size_t count = GetShape().Vertices().size();
    if (count == 0 || index >= count - 1) return false;
    return GetScreenPointXandT(out, scale, index + 1);
}

// Builds the rectangle from the stored corners and sorts its sides, so left <= right and top <=
// bottom hold whichever way the box was dragged or the axis runs.
bool CObservation::GetRect(RECT& out, const SScaleInfo& scale) const {
    if (ShapeType() != CShapeType::Box) return false;
    const auto& vertices = GetShape().Vertices();
    if (vertices.size() < 2) return false;
    POINT a, b;
    vertices[0]->GetScreenPointXandT(a, scale);
    vertices[1]->GetScreenPointXandT(b, scale);
    out = {a.x, a.y, b.x, b.y};
    if (out.right < out.left) std::swap(out.left, out.right);
    if (out.bottom < out.top) std::swap(out.top, out.bottom);
    return true;
}

// --- setting and editing the shape ---

void CObservation::SetDataPointXandT(const POINT& point, const SScaleInfo& scale, const char* shapeTitle) {
    S3DPoint p = ToTraceAndTime(point, scale);
    // The sample needs the line's header: asked first, so that a line without one changes nothing.
    const double sample = SampleOfTime(p.z);
    // The shape is replaced before the two stored values are set, and all three come from the same
    // click. IsPointTooClose compares against these stored values, so they have to match the
    // vertex.
    SetShape(CShape(DB(), shapeTitle, {&p}));
    values_.trace_num = p.x;
    values_.sample_num = sample;
}

void CObservation::SetDataShapeXandT(const std::vector<POINT>& points, const SScaleInfo& scale,
                                     const char* shapeTitle) {
    std::vector<S3DPoint> data;
    data.reserve(points.size());
    for (const POINT& q : points) data.push_back(ToTraceAndTime(q, scale));
    // The addresses are collected in a second pass, when data has its final size; a vector that
    // still grew could move its elements and leave the pointers dangling.
    std::vector<S3DPoint*> pointers;
    for (auto& d : data) pointers.push_back(&d);
    SetShape(CShape(DB(), shapeTitle, pointers));
}

// Makes vertex 0 the upper left corner on the screen. Coordinates are exchanged rather than
// vertices, so each vertex keeps its identity. On an axis with a negative scale the larger trace
// lies to the left and goes first. With scale 4, corners (30, 5) and (10, 2) become (10, 2) and
// (30, 5).
void CObservation::OrderBoxCorners(double xScale) {
    if (ShapeType() != CShapeType::Box || !shape_ || shape_->Vertices().size() < 2) return;
    CVertice& a = *shape_->Vertices()[0];
    CVertice& b = *shape_->Vertices()[1];
    const double ax = a.X(kMetres), bx = b.X(kMetres);
    if (xScale >= 0 ? ax > bx : ax < bx) {
        a.X(bx, kMetres);
        b.X(ax, kMetres);
    }
    const double az = a.Z(kMetres), bz = b.Z(kMetres);
    if (az > bz) {
        a.Z(bz, kMetres);
        b.Z(az, kMetres);
    }
}

// For a box, index means a corner in screen order, so the corners are sorted before the edit. They
// are sorted again after it because the drag may have crossed the opposite corner: with traces 10
// and 30, moving corner 0 to 40 leaves 30 and 40, and the dragged corner is now index 1.
void CObservation::UpdateDataPointXandT(const POINT& point, const SScaleInfo& scale, int index, bool notify) {
    GetShape();
    OrderBoxCorners(scale.x_scale);
    const S3DPoint p = ToTraceAndTime(point, scale);
    // Y is set to 0, so an edit in this view discards a Y the vertex had before.
    shape_->SetVertice(S3DPoint{p.x, 0, p.z}, index);
    OrderBoxCorners(scale.x_scale);
    if (notify) Notify();
}

// Vertex 0 of a text box is the point its pointer is attached to, so moving the pointer is an
// ordinary edit of that vertex.
void CObservation::MoveTextBoxPointerXandT(const POINT& point, const SScaleInfo& scale, bool notify) {
    UpdateDataPointXandT(point, scale, 0, notify);
}

// With index -1 the point is appended; otherwise it goes in front of the vertex at index. An index
// equal to the number of vertices is refused, so appending works through -1 alone. A refusal
// returns false with the line unchanged and no notification.
bool CObservation::LineInsertPointXandT(const POINT& point, const SScaleInfo& scale, int index, bool notify,
                                        int minimum) {
    GetShape();
    auto& vertices = shape_->Vertices();
    const S3DPoint p = ToTraceAndTime(point, scale);
    auto vertex = std::make_shared<CVertice>(DB(), p);
    if (index == -1) {
        if (!vertices.empty()) {
            POINT last;
            vertices.back()->GetScreenPointXandT(last, scale);
            // A distance equal to the minimum is refused too, so with a minimum of 0 a second
            // click on the same pixel adds nothing. Only the neighbour named by index is compared,
            // and an empty line takes its first point without a test.
            if (CalcDistance(last, point) <= minimum) return false;
        }
        vertices.push_back(std::move(vertex));
    } else {
        if (index < 0 || static_cast<size_t>(index) >= vertices.size()) return false;
        POINT there;
        vertices[static_cast<size_t>(index)]->GetScreenPointXandT(there, scale);
        if (CalcDistance(there, point) <= minimum) return false;
        vertices.insert(vertices.begin() + index, std::move(vertex));
    }
    if (notify) Notify();
    return true;
}

void CObservation::LineDeletePoint(int index, bool notify) {
    GetShape();
    auto& vertices = shape_->Vertices();
    if (index < 0 || static_cast<size_t>(index) >= vertices.size()) return;
    const auto& v = vertices[static_cast<size_t>(index)];
    // A non-zero id means the vertex has a row, which is deleted at once rather than at the next
    // write. The id is cleared afterwards so that another holder of the vertex does not refer to a
    // deleted row. All this comes before the erase, since v refers to an element of the vector.
    if (v->Id() != 0) {
        CRecord::Delete(DB(), "vertice", v->Id());
        v->Id(0);
    }
    vertices.erase(vertices.begin() + index);
    if (notify) Notify();
}

// Both pixels are converted and then subtracted, so the origin cancels out. With an origin of 20
// and a scale of 4, going from pixel 100 to 120 gives 25 - 20 = 5 traces. The division needs
// scales other than zero. All vertices move by the same amounts, so the order of box corners is
// kept.
void CObservation::MoveXandT(const POINT& from, const POINT& to, const SScaleInfo& scale, bool notify) {
    GetShape();
    const double traces = (to.x - scale.x_origin) / scale.x_scale - (from.x - scale.x_origin) / scale.x_scale;
    const double times = (to.y - scale.y_origin) / scale.y_scale - (from.y - scale.y_origin) / scale.y_scale;
    // Moves have always been made in single precision.
    const double dtrace = static_cast<double>(static_cast<float>(traces));
    const double dtime = static_cast<double>(static_cast<float>(times));
    for (const auto& v : shape_->Vertices()) {
        v->X(v->X(kMetres) + dtrace, kMetres);
        v->Z(v->Z(kMetres) + dtime, kMetres);
    }
    if (notify) Notify();
}

// --- picking ---

void CObservation::BoxCorners(std::vector<POINT>& points) {
    // Turns two opposite corners into a closed outline of five points, so that a loop over
    // neighbouring points covers the four sides. (20,10) and (80,60) give (20,10), (80,10),
    // (80,60), (20,60), (20,10). Fewer than two points stay as they are.
    if (points.size() < 2) return;
    const POINT a = points[0], b = points[1];
    points = {a, {b.x, a.y}, b, {a.x, b.y}, a};
}

// The distance is in pixels, 0 anywhere inside a box or a text. Kinds without a case here, such as
// anchors and fiducials, report kFar and so cannot be picked by distance.
double CObservation::DistanceFromPointXandT(const POINT& point, const SScaleInfo& scale) {
    double d = kFar;
    std::vector<POINT> points;
    GetScreenShapeXandT(points, scale);
    switch (static_cast<int32_t>(ShapeType())) {
        case CShapeType::Box: {
            RECT r;
            if (!GetRect(r, scale)) return kFar;
            return PointInRect(point, r) ? 0 : DistanceToRect(point, r);
        }
        case CShapeType::Point:
            return points.empty() ? kFar : CalcDistance(point, points.front());
        case CShapeType::TextBox: {
            if (points.empty()) return kFar;
            // Uses the text size last measured by GetTextRect, which Draw calls; picking has no
            // drawing context to measure with.
            Rect box{0, 0, text_width_, text_height_};
            IDrawContext::AttachRectToPointer(points, box);
            const RECT r{box.X, box.Y, box.X + box.Width, box.Y + box.Height};
            if (PointInRect(point, r)) return 0;
            // The distance to the text is the starting value for the loop below, which lowers it
            // if the pointer line is nearer.
            d = DistanceToRect(point, r);
            [[fallthrough]];
        }
        case CShapeType::Polyline: {
            if (points.empty()) return d;
            if (points.size() == 1) return CalcDistance(point, points.front());
            for (size_t i = 0; i + 1 < points.size(); ++i) {
                const double s = DistanceToLine(point, points[i], points[i + 1]);
                if (s < d) d = s;
            }
            return d;
        }
        default:
            return kFar;
    }
}

// Boxes and lines are tested by their segments, not by the area they enclose. For a text box only
// the pointer line counts, not the text itself, unlike in DistanceFromPointXandT.
bool CObservation::IntersectedByRect(const RECT& rect, const SScaleInfo& scale) const {
    std::vector<POINT> points;
    GetScreenShapeXandT(points, scale);
    const auto kind = ShapeType();
    if (kind == CShapeType::Point) return !points.empty() && PointInRect(points.front(), rect);
    if (kind != CShapeType::Box && kind != CShapeType::Polyline && kind != CShapeType::TextBox) return false;
    if (kind == CShapeType::Box) BoxCorners(points);
    if (points.empty()) return false;
    // A single vertex has no segment for the loop to test, so it is handled as a point.
    if (points.size() == 1) return PointInRect(points.front(), rect);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        if (LineCrossesRect(points[i], points[i + 1], rect)) return true;
    return false;
}

// --- drawing ---

void CObservation::GetTextRect(IDrawContext& context, const SScaleInfo& scale, RECT& rect) {
    if (!interp_) throw CError(-1, "No interpretation in observation", 5, kSource);
    std::vector<POINT> points;
    GetScreenShapeXandT(points, scale);
    context.SetLineSettings(&interp_->LineSettings());
    Rect box;
    context.MeasureTextBox(values_.comment.get(), points, box);
    rect = {box.X, box.Y, box.X + box.Width, box.Y + box.Height};
    // The size is kept for picking, which places the text rectangle from it until the next
    // measurement.
    text_width_ = box.Width;
    text_height_ = box.Height;
}

void CObservation::Draw(IDrawContext& context, const SScaleInfo& scale, bool highlighted, bool active) {
    // Drawing does not ask GetShape for a missing shape; such an observation is simply left out.
    if (!shape_) return;
    const bool marked = selected_ || highlighted;
    std::vector<POINT> points;
    switch (static_cast<int32_t>(ShapeType())) {
        case CShapeType::Anchor:
        case CShapeType::Point: {
            POINT p;
            if (GetScreenPointXandT(p, scale) == 0) context.DrawMarker(p, marked, active);
            break;
        }
        case CShapeType::Box:
            GetScreenShapeXandT(points, scale);
            context.DrawRect(points, marked, active);
            break;
        case CShapeType::Polyline: {
            GetScreenShapeXandT(points, scale);
            context.DrawPolyline(points, marked, 0, active, false);
            // A selected or highlighted line gets no separate signs at its vertices. Otherwise
            // markers win over handles: a line with a marker type shows markers even when active,
            // and handles appear only for an active line without one.
            if (marked) break;
            const bool markers = interp_ && interp_->LineSettings().marker_type != 0;
            if (!markers && !active) break;  // nothing is drawn at the vertices
            for (const auto& v : shape_->Vertices()) {
                POINT p;
                v->GetScreenPointXandT(p, scale);
                if (markers)
                    context.DrawMarker(p, v->Selected(), active);
                else if (active)
                    context.DrawHandle(p, v->Selected() ? 1 : 0);
            }
            break;
        }
        case CShapeType::TextBox: {
            GetScreenShapeXandT(points, scale);
            RECT r;
            // Measuring on each draw also refreshes the size used for picking. It throws when the
            // observation has no interpretation.
            GetTextRect(context, scale, r);
            context.DrawTextBox(points, Rect{r.left, r.top, r.right - r.left, r.bottom - r.top},
                                values_.comment.get(), marked, active);
            break;
        }
        default:
            break;
    }
}

// --- trace and sample units ---

bool CObservation::IsPointTooClose(const CObservation& other) const {
    // Compares this observation's first vertex with the stored trace and sample of the other, so
    // the two sides come from different sources. Both differences must be below half a unit:
    // against trace 12 and sample 80, a vertex at 12.3 and 80.2 is too close, and one at trace
    // 12.5 is not.
    const auto& vertices = GetShape().Vertices();
    if (vertices.empty()) return false;
    const double trace = vertices.front()->X(kMetres);
    const double sample = SampleOfTime(vertices.front()->Z(kMetres));
    return std::fabs(trace - other.values_.trace_num) < 0.5 &&
           std::fabs(sample - other.values_.sample_num) < 0.5;
}

// Samples become time through the line's interval: 10 samples at 0.4 add 4 to Z. A line without a
// readable header throws even for a move in traces alone. Nothing is written or notified here.
void CObservation::MoveByTraceAndSample(double traces, double samples) {
    double timeZero = 0, interval = 0;
    Timing(timeZero, interval);  // before anything moves
    values_.trace_num += traces;
    if (!shape_) return;
    for (const auto& v : shape_->Vertices()) {
        v->X(v->X(kMetres) + traces, kMetres);
        v->Z(v->Z(kMetres) + samples * interval, kMetres);
    }
}

CObservation& CObservation::SetTrace(double at, double shift, double last) {
    GetShape();
    auto& vertices = shape_->Vertices();
    // A positive shift moves everything from at onwards. A negative one removes the traces from at
    // up to limit and closes the gap. With at 100 and shift -20 the limit is 120: a vertex at 90
    // stays, one at 110 is dropped and one at 130 moves to 110.
    const double limit = shift > 0 ? at : at - shift;
    double first = 0;
    CShape::VertexList kept;
    for (const auto& v : vertices) {
        double e = v->Trace();
        if (shift < 0 && !DefinitelyLessThan(e, at) && DefinitelyLessThan(e, limit)) continue;
        if (!DefinitelyLessThan(e, limit)) {
            e += shift;
            // Vertices pushed past the last trace are dropped, so a shift in either direction may
            // leave the list empty.
            if (DefinitelyGreaterThan(e, last)) continue;
            v->Trace(e);
        }
        // Zero means "not taken yet", so this picks up the trace of the first kept vertex, after
        // its shift, for the observation's own trace number.
        if (ApproximatelyEqual(first, 0)) first = e;
        kept.push_back(v);
    }
    vertices.swap(kept);

    CDatabase& db = DB();
    // The shape and the observation are written or deleted as one unit, and Release is reached
    // only if no step threw. The savepoint concerns the database alone: the vertices in memory are
    // already changed by then.
    SavePointGuard guard("set_trace", db);
    if (!vertices.empty()) {
        shape_->Write();
        values_.trace_num = first;
        Write(true);
    } else if (id_ != 0) {
        if (shape_->Id() != 0) shape_->Write();  // drops the rows of the vertices just removed
        // With no vertices left, the observation goes as well. If it has no row but its shape
        // does, only the shape's row is removed, and if neither has one there is nothing to do.
        DeleteRow(true);
    } else if (shape_->Id() != 0) {
        shape_->Write();
        shape_->DeleteRow();
    }
    guard.Release();
    return *this;
}

}  // namespace Orlo::DB
