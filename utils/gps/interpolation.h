#pragma once
// Where was trace t recorded? Linear interpolation by trace number along a path of positions, with a cache
// so that a run of rising traces walks the path once.

#include <cstdint>
#include <iterator>
#include <memory>

#include "utils/core/any_iterator.h"
#include "utils/core/geometry/position.h"

namespace Orlo {

/// y0 + (x - x0) * (y1 - y0) / (x1 - x0).
inline double LinearInterpolate(double x, double x0, double x1, double y0, double y1) {
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

/// A path whose elements are positions.
using PathIterator = IteratorTypeErasure::any_iterator<const IPosition, std::forward_iterator_tag,
                                                       const IPosition&, std::int64_t>;
/// A path whose elements are shared pointers to positions.
using PositionIterator =
    IteratorTypeErasure::any_iterator<const std::shared_ptr<IPosition>, std::forward_iterator_tag,
                                      const std::shared_ptr<IPosition>&, std::int64_t>;

/// Places traces on a path whose vertices carry rising trace numbers. Traces before the first vertex or
/// after the last take that vertex's coordinates (no extrapolation). Does not own the path, which must
/// outlive it unchanged. Rising queries continue from the last result; others start again at the front.
class Interpolator {
public:
    Interpolator(PathIterator begin, PathIterator end, long unused = 1);
    Interpolator(PositionIterator begin, PositionIterator end, long unused = 1);

    void PositionAlongLine(double trace, IPosition& out);
    /// Places the trace into `out` (may be null) and returns the distance of the last query that fell
    /// strictly inside a segment (0 before any).
    double DistanceAlongLine(double trace, IPosition* out);

    /// The one-query step with the caller's cache (`last`, `resume`). `offset` - 1 is added to the trace.
    /// When `distance` is given and the trace falls inside a segment, it receives the distance from the
    /// vertex before the trace to the result, or, when answered from the cached segment, from the previous
    /// result to the new one.
    static void PositionAlongLine(double trace, PathIterator begin, PathIterator end, IPosition& out,
                                  IPosition& last, PathIterator& resume, long offset, double* distance);
    static void PositionAlongLine(double trace, PositionIterator begin, PositionIterator end, IPosition& out,
                                  IPosition& last, PositionIterator& resume, long offset, double* distance);
    static double DistanceAlongLine(double trace, PathIterator begin, PathIterator end, IPosition& out,
                                    double& distance, IPosition& last, PathIterator& resume, long offset);
    static double DistanceAlongLine(double trace, PositionIterator begin, PositionIterator end,
                                    IPosition& out, double& distance, IPosition& last,
                                    PositionIterator& resume, long offset);

    /// Interpolates X, Y and Z of `out` (metres) between a and b by trace; sets `out`'s trace.
    static void PositionAlongSegment(double trace, const IPosition& a, const IPosition& b, IPosition& out);
    /// As PositionAlongSegment; returns the distance in metres from a to the result.
    static double DistanceAlongSegment(double trace, const IPosition& a, const IPosition& b, IPosition& out);
    /// True when c's trace lies within the traces of a and b (tolerant, either order).
    static bool Between(const IPosition& a, const IPosition& b, const IPosition& c);

private:
    PathIterator begin_, end_;
    Position<double> last_;
    PositionIterator pbegin_, pend_;
    PathIterator resume_;
    PositionIterator presume_;
    double distance_ = 0.0;
    std::int32_t kind_;
};

}  // namespace Orlo
