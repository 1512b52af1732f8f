// Horizon resampling: a polyline taken at regular positions along its line. Each bucket of one spacing's
// width gets the length-weighted mean time of the polyline inside it, and becomes a report row or a
// point record.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/report.h"
#include "database/interp/shapes/vertice.h"
#include "utils/core/interfaces/i_messenger.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gpr_desati.h"
#include "utils/gps/interpolation.h"

namespace Orlo::DB {

namespace {

const Enum<UNIT_TYPE> kMetres(UNIT_TYPE::METER);

/// X, Y and Z of the vertex in metres, with the trace set to X.
Position<double> BucketPoint(const IPosition& vertex) {
    Position<double> p;
    p.Set(vertex, kMetres);
    p.Trace(p.X(kMetres));
    return p;
}

/// Interpolates along the bucket (ordered by trace) at that trace into `out`, whose trace becomes its X.
void InterpolateInto(const std::vector<Position<double>>& bucket, double trace, Position<double>& out) {
    Interpolator along(PathIterator(bucket.cbegin()), PathIterator(bucket.cend()));
    along.PositionAlongLine(trace, out);
    out.Trace(out.X(kMetres));
}

}  // namespace

double CObservation::CurrentPosition(const SReportLineData& line, double trace) {
    const double s = line.start.Meters();
    const double d = line.step;
    return d > 0.0 ? s + (trace - 1.0) * d : s - (trace - 1.0) * d;
}

double CObservation::TraceFromPosition(const SReportLineData& line, double position) {
    const double s = line.start.Meters();
    const double d = line.step;
    return d > 0.0 ? 1.0 + (position - s) / d : 1.0 + (s - position) / d;
}

double CObservation::BucketValue(const SReportLineData& line, Bucket::const_iterator first,
                                 Bucket::const_iterator end) {
    if (first == end) return std::numeric_limits<double>::quiet_NaN();
    double p0 = CurrentPosition(line, first->X(kMetres));
    double z0 = first->Z(kMetres);
    double total = 0.0;
    double sum = 0.0;
    for (auto it = std::next(first); it != end; ++it) {
        const double p = CurrentPosition(line, it->X(kMetres));
        const double z = it->Z(kMetres);
        const double w = std::fabs(p - p0);
        total += w;
        sum += (z0 + (z - z0) / 2.0) * w;
        p0 = p;
        z0 = z;
    }
    return total == 0.0 ? z0 : sum / total;
}

double CObservation::GetFirstVisibleInterpPos(const SReportLineData& line, VertexIterator& it,
                                              VertexIterator end, Bucket& bucket) {
    if (it == end) return line.start.Meters();
    double result = CurrentPosition(line, (*it)->X(kMetres));
    Position<double> prev(-1.0, 0.0, 0.0, kMetres);
    while (it != end && (*it)->X(kMetres) < 1.0) {
        prev.Set(**it, kMetres);
        ++it;
    }
    if (it != end && prev.X(kMetres) != -1.0) {
        // The polyline enters the line between the last skipped vertex and this one: start the first
        // bucket at the first trace.
        prev.Trace(prev.X(kMetres));
        bucket.push_back(prev);
        bucket.push_back(BucketPoint(**it));
        const double s = line.start.Meters();
        result = s;
        Interpolator along(PathIterator(bucket.cbegin()), PathIterator(bucket.cend()));
        along.PositionAlongLine(TraceFromPosition(line, s), prev);
        bucket.assign(1, prev);
    }
    return result;
}

template <typename OnBucket>
void CObservation::WalkHorizon(VertexIterator it, VertexIterator end, const SReportData& data,
                               const SReportLineData& line, const std::shared_ptr<IMessenger>& messenger,
                               Bucket& bucket, OnBucket&& report) {
    const double spacing = data.spacing;
    // Resampling needs a width; without one the walk would never leave its first bucket.
    if (!(spacing > 0.0) || !std::isfinite(spacing)) return;
    Position<double> current;
    const double first = GetFirstVisibleInterpPos(line, it, end, bucket);
    // Centres are counted in spacings, and each edge is computed once from its count: the upper edge of
    // one bucket is then the very same number as the lower edge of the next, so no position can fall
    // above the one and below the other and send the walk back and forth between them.
    double k = std::round(RoundToMultiple(first, spacing) / spacing);
    if (!std::isfinite(k)) return;

    while (true) {
        const double centre = k * spacing;
        const double lower = (k - 0.5) * spacing;
        const double upper = (k + 0.5) * spacing;
        auto next = [&](double nextCentre) { k += nextCentre > centre ? 1.0 : -1.0; };
        if (messenger && messenger->UserCancelled()) return;
        if (it == end) {
            if (!bucket.empty()) {
                const double p = CurrentPosition(line, current.Trace());
                const double lastTrace = bucket.back().Trace();
                if ((lastTrace <= current.Trace() && DefinitelyGreaterThan(p, lower, DBL_EPSILON)) ||
                    (lastTrace > current.Trace() && DefinitelyLessThan(p, lower, DBL_EPSILON)))
                    report(bucket, current, centre);
            }
            return;
        }
        current = BucketPoint(**it);
        const double p = CurrentPosition(line, current.X(kMetres));
        if (!std::isfinite(p)) {
            // A vertex that has no place on the line (no step, no start) cannot fill a bucket.
            ++it;
            continue;
        }
        bucket.push_back(current);
        if (!DefinitelyLessThan(p, upper, DBL_EPSILON)) {
            InterpolateInto(bucket, TraceFromPosition(line, upper), current);
            bucket.back() = current;
            next(report(bucket, current, centre));
        } else if (DefinitelyLessThan(p, lower, DBL_EPSILON)) {
            std::reverse(bucket.begin(), bucket.end());
            InterpolateInto(bucket, TraceFromPosition(line, lower), current);
            std::reverse(bucket.begin(), bucket.end());
            bucket.back() = current;
            next(report(bucket, current, centre));
        } else {
            ++it;
        }
    }
}

namespace {

/// The centre after a bucket whose edge point is `current`: an edge interpolated at the upper edge moves
/// the centre up by one spacing and one at the lower edge moves it down. The edge is compared with the
/// centre rather than rounded to a multiple again: the interpolated position lies at half a spacing, where
/// a rounding error would pick the wrong multiple and turn the walk back onto the same bucket.
double NextCentre(const SReportLineData& line, const Position<double>& current, double centre,
                  double spacing) {
    const double edge = CObservation::CurrentPosition(line, current.Trace());
    return edge > centre ? centre + spacing : centre - spacing;
}

}  // namespace

double CObservation::ReportOnBucket(std::ostream& out, SReportData data, const SReportLineData& line,
                                    SReportViewData view, const IPointReportable& points, Bucket& bucket,
                                    const Position<double>& current, double centre, ERptFormat format,
                                    const char* tool, const char* interpretation) {
    const double value = BucketValue(line, bucket.cbegin(), bucket.cend());
    const Position<double> edge = bucket.back();
    bucket.assign(1, edge);
    SVertice vertex;
    vertex.X(TraceFromPosition(line, centre), kMetres);
    vertex.Y(0.0, kMetres);
    vertex.Z(value, kMetres);
    if (centre <= line.end)
        CVertice::Report(vertex, out, data, line, view, points, format, tool, interpretation, "");
    return NextCentre(line, current, centre, data.spacing);
}

double CObservation::BucketData(PointDataList& out, SReportData data, const SReportLineData& line,
                                SReportViewData view, const IPointReportable& points, Bucket& bucket,
                                const Position<double>& current, double centre) {
    const double value = BucketValue(line, bucket.cbegin(), bucket.cend());
    const Position<double> edge = bucket.back();
    bucket.assign(1, edge);
    SVertice vertex;
    vertex.X(TraceFromPosition(line, centre), kMetres);
    vertex.Y(0.0, kMetres);
    vertex.Z(value, kMetres);
    if (centre <= line.end) {
        auto record = std::make_shared<SReportDataAtPoint>();
        if (CVertice::GetReportData(vertex, *record, line, view, points, 0.0))
            out.push_back(std::move(record));
    }
    return NextCentre(line, current, centre, data.spacing);
}

void CObservation::HorizonReport(std::ostream& out, VertexIterator first, VertexIterator end,
                                 const SReportData& data, const SReportLineData& line,
                                 const SReportViewData& view, const IPointReportable& points,
                                 ERptFormat format, const char* tool, const char* interpretation) {
    Bucket bucket;
    WalkHorizon(first, end, data, line, nullptr, bucket,
                [&](Bucket& b, const Position<double>& current, double centre) {
                    return ReportOnBucket(out, data, line, view, points, b, current, centre, format, tool,
                                          interpretation);
                });
}

void CObservation::GetHorizonData(PointDataList& out, VertexIterator first, VertexIterator end,
                                  const SReportData& data, const SReportLineData& line,
                                  const SReportViewData& view, const IPointReportable& points,
                                  const std::shared_ptr<IMessenger>& messenger) {
    Bucket bucket;
    WalkHorizon(first, end, data, line, messenger, bucket,
                [&](Bucket& b, const Position<double>& current, double centre) {
                    return BucketData(out, data, line, view, points, b, current, centre);
                });
}

bool CObservation::GetReportData(SReportDataAtPoint& out, const IPointReportable& points, double velocity,
                                 double timeOffset) const {
    std::string folder, file;
    SReportLineData line;
    SReportViewData view;
    ReportLineData(points, folder, file, line, view);
    if (velocity > 0.0) view.velocity = velocity;
    const CShape& shape = GetShape();
    if (shape.Vertices().empty()) return false;
    return shape.Vertices().front()->GetReportData(out, line, view, points, timeOffset);
}

void CObservation::GetReportData(PointDataList& out, const IPointReportable& points, double spacing,
                                 const std::shared_ptr<IMessenger>& messenger, double velocity) const {
    SReportData data;
    data.spacing = spacing;
    data.units = Enum<UNIT_TYPE>(UNIT_TYPE::NONE);
    std::string folder, file;
    SReportLineData line;
    SReportViewData view;
    ReportLineData(points, folder, file, line, view);
    if (velocity != 0.0) view.velocity = velocity;
    if (!shape_) return;
    ReverseRightToLeft();
    const CShape::VertexList& vertices = shape_->Vertices();
    GetHorizonData(out, vertices.cbegin(), vertices.cend(), data, line, view, points, messenger);
}

bool CVertice::GetReportData(const SVertice& vertex, SReportDataAtPoint& out, const SReportLineData& line,
                             const SReportViewData& view, const IPointReportable& points, double timeOffset) {
    using GPRDeSaTi::Depth2SampleIdx;
    using GPRDeSaTi::SampleIdx2Depth;
    const double z = vertex.Z(kMetres);
    double t0 = view.time_zero;
    if (view.topography && view.antenna_separation != 0.0)
        t0 = Depth2SampleIdx(0.0, view.velocity, view.antenna_separation, line.sample_interval,
                             view.time_zero);
    const double sample = (t0 - 1.0) + z / line.sample_interval;
    const double query = timeOffset != 0.0 ? (t0 - 1.0) + (z + timeOffset) / line.sample_interval : sample;
    double depth = 0.0;
    if (!view.topography) {
        if (DefinitelyGreaterThan(sample, view.time_zero, DBL_EPSILON))
            depth = SampleIdx2Depth(sample, view.velocity, view.antenna_separation, line.sample_interval,
                                    view.time_zero);
    } else {
        depth = SampleIdx2Depth(sample, view.velocity, 0.0, line.sample_interval, t0);
    }
    if (depth == DBL_MAX || depth == -DBL_MAX) depth = std::numeric_limits<double>::quiet_NaN();
    const bool found =
        points.ReportDataAtPoint(line.collection, line.line, out, vertex.X(kMetres) - 1.0, query, true);
    out.depth = depth;
    return found;
}

bool CVertice::GetReportData(SReportDataAtPoint& out, const SReportLineData& line,
                             const SReportViewData& view, const IPointReportable& points,
                             double timeOffset) const {
    return GetReportData(vertex_, out, line, view, points, timeOffset);
}

}  // namespace Orlo::DB
