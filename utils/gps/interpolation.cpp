/*
 * Finds the position belonging to a trace number on a line of points sorted by trace, and on
 * request a distance along with it. One template does the search for both iterator kinds. It
 * carries the last result and the vertex where the search stopped from call to call, so rising
 * traces continue from there while a repeated or lower trace starts again at the first vertex. The
 * member calls keep this state in the object; the longer overloads take it from the caller.
 */
#include "utils/gps/interpolation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "utils/core/geometry/geometry.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/numeric.h"

namespace Orlo {

namespace {

const Enum<UNIT_TYPE> kMeter(UNIT_TYPE::METER);

const IPosition& Vertex(const PathIterator& it) {
    return *it;
}
const IPosition& Vertex(const PositionIterator& it) {
    return **it;
}

void CopyPosition(IPosition& to, const IPosition& from) {
    to.Set(from, kMeter);
}

template <typename It>
void AlongLine(double trace, const It& begin, const It& end, IPosition& out, IPosition& last, It& resume,
               long offset, double* distance) {
    // An empty line gives NaN coordinates and leaves last, resume and distance untouched.
    if (begin == end) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        out.X(nan, kMeter);
        out.Y(nan, kMeter);
        out.Z(nan, kMeter);
        return;
    }
    // Offset 1 keeps the trace as given; offset 11 would turn trace 5 into 15.
    const double t = trace + static_cast<double>(offset - 1);
    It i = begin;
    // The validity test comes first because resume means something only once a result has been
    // stored in last.
    if (last.Valid() && t > last.Trace()) {
        if (resume != end && t < Vertex(resume).Trace()) {
            // Still inside the segment of the previous result.
            Interpolator::PositionAlongSegment(t, Vertex(resume), last, out);
            // Measured from the previous result, and before last is overwritten, or it would be
            // zero. With vertices at traces 10 and 20 and X 0 and 5 m, trace 14 gives X 2 m; trace
            // 16 then gives X 3 m and a distance of 1 m.
            if (distance) *distance = CalcDistance(last, out);
            CopyPosition(last, out);
            return;
        }
        i = resume;
    }

    // The line was used up by an earlier call, so its final position is held for every higher
    // trace.
    if (i == end) {
        CopyPosition(out, last);
        out.Trace(t);
    } else if (DefinitelyGreaterThan(Vertex(i).Trace(), t)) {
        // Reached only when the search began at the first vertex: traces before the line take that
        // vertex's coordinates, without extrapolation.
        CopyPosition(out, Vertex(i));
        out.Trace(t);
    } else {
        // After the loop last holds the nearest vertex below t and i the first one not below it,
        // which are the two ends of the segment to interpolate.
        while (i != end && DefinitelyLessThan(Vertex(i).Trace(), t)) {
            CopyPosition(last, Vertex(i));
            ++i;
        }
        if (i == end) {
            CopyPosition(out, last);
            out.Trace(t);
        } else if (ApproximatelyEqual(Vertex(i).Trace(), t)) {
            // A vertex within tolerance is taken as it stands, which also avoids interpolating
            // over a segment that t does not lie inside.
            CopyPosition(out, Vertex(i));
        } else if (distance) {
            *distance = Interpolator::DistanceAlongSegment(t, last, Vertex(i), out);
        } else {
            Interpolator::PositionAlongSegment(t, last, Vertex(i), out);
        }
    }
    // Both are stored together: last is now the result, not a vertex, and resume is the vertex at
    // or after it, or end.
    CopyPosition(last, out);
    resume = i;
}

}  // namespace

// The kind chosen here decides which pair of iterators and which resume iterator the member calls
// use.
Interpolator::Interpolator(PathIterator begin, PathIterator end, long)
    : begin_(std::move(begin)), end_(std::move(end)), kind_(0) {}

Interpolator::Interpolator(PositionIterator begin, PositionIterator end, long)
    : pbegin_(std::move(begin)), pend_(std::move(end)), kind_(1) {}

void Interpolator::PositionAlongLine(double trace, IPosition& out) {
    if (kind_ == 0)
        PositionAlongLine(trace, begin_, end_, out, last_, resume_, 1, nullptr);
    else
        PositionAlongLine(trace, pbegin_, pend_, out, last_, presume_, 1, nullptr);
}

// Shares last_ and resume_ with PositionAlongLine, so a call to either one moves the starting
// point of the other.
double Interpolator::DistanceAlongLine(double trace, IPosition* out) {
    Position<double> scratch;
    IPosition& target = out ? *out : scratch;
    if (kind_ == 0)
        DistanceAlongLine(trace, begin_, end_, target, distance_, last_, resume_, 1);
    else
        DistanceAlongLine(trace, pbegin_, pend_, target, distance_, last_, presume_, 1);
    return distance_;
}

void Interpolator::PositionAlongLine(double trace, PathIterator begin, PathIterator end, IPosition& out,
                                     IPosition& last, PathIterator& resume, long offset, double* distance) {
    AlongLine(trace, begin, end, out, last, resume, offset, distance);
}

void Interpolator::PositionAlongLine(double trace, PositionIterator begin, PositionIterator end,
                                     IPosition& out, IPosition& last, PositionIterator& resume, long offset,
                                     double* distance) {
    AlongLine(trace, begin, end, out, last, resume, offset, distance);
}

double Interpolator::DistanceAlongLine(double trace, PathIterator begin, PathIterator end, IPosition& out,
                                       double& distance, IPosition& last, PathIterator& resume, long offset) {
    AlongLine(trace, begin, end, out, last, resume, offset, &distance);
    return distance;
}

double Interpolator::DistanceAlongLine(double trace, PositionIterator begin, PositionIterator end,
                                       IPosition& out, double& distance, IPosition& last,
                                       PositionIterator& resume, long offset) {
    AlongLine(trace, begin, end, out, last, resume, offset, &distance);
    return distance;
}

void Interpolator::PositionAlongSegment(double trace, const IPosition& a, const IPosition& b,
                                        IPosition& out) {
    // Both traces are read before out is written, so out may be the same object as a or b.
    const double ta = a.Trace(), tb = b.Trace();
    out.Trace(trace);
    out.X(LinearInterpolate(trace, ta, tb, a.X(kMeter), b.X(kMeter)), kMeter);
    out.Y(LinearInterpolate(trace, ta, tb, a.Y(kMeter), b.Y(kMeter)), kMeter);
    out.Z(LinearInterpolate(trace, ta, tb, a.Z(kMeter), b.Z(kMeter)), kMeter);
}

double Interpolator::DistanceAlongSegment(double trace, const IPosition& a, const IPosition& b,
                                          IPosition& out) {
    // Here out must not be the same object as a: the distance is taken after out is written and
    // would come out as zero.
    PositionAlongSegment(trace, a, b, out);
    return CalcDistance(a, out);
}

// The ends may come in either order and count as inside, within the comparison tolerance: with a
// at 20 and b at 10, a c at 10 or 15 passes and one at 25 does not.
bool Interpolator::Between(const IPosition& a, const IPosition& b, const IPosition& c) {
    const double lo = std::min(a.Trace(), b.Trace()), hi = std::max(a.Trace(), b.Trace());
    return !(DefinitelyLessThan(hi, c.Trace()) || DefinitelyGreaterThan(lo, c.Trace()));
}

}  // namespace Orlo
