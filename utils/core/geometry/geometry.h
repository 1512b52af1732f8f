#pragma once
// Plane geometry: distances and clipping on the integer screen plane, distances between positions, and the
// plane point that the coordinate transforms compute with.

#include <cstring>

#include "utils/core/geometry/screen_plane.h"
#include "utils/core/units/measure.h"

namespace Orlo {

class IPosition;

/// A point of the plane. Equality is bytewise: 0.0 and -0.0 differ, a NaN equals the same NaN.
struct S2DPoint {
    double x;
    double y;

    constexpr S2DPoint(double xv = 0, double yv = 0) : x(xv), y(yv) {}
    constexpr S2DPoint(const S2DPoint&) = default;
    constexpr S2DPoint& operator=(const S2DPoint&) = default;
    /// X and Y of the position in metres.
    S2DPoint(const IPosition& p);

    void Set(double xv, double yv) {
        x = xv;
        y = yv;
    }

    bool operator==(const S2DPoint& o) const {
        return std::memcmp(&x, &o.x, sizeof x) == 0 && std::memcmp(&y, &o.y, sizeof y) == 0;
    }
    bool operator!=(const S2DPoint& o) const { return !(*this == o); }
    /// Lexicographic on (x, y); false when a NaN is involved.
    bool operator<(const S2DPoint& o) const { return x < o.x || (x == o.x && y < o.y); }

    S2DPoint& operator+=(const S2DPoint& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    S2DPoint& operator-=(const S2DPoint& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    S2DPoint operator+(const S2DPoint& o) const { return S2DPoint(x + o.x, y + o.y); }
    S2DPoint operator-(const S2DPoint& o) const { return S2DPoint(x - o.x, y - o.y); }
};

/// Straight along an axis when the points share x or y, else the Euclidean distance.
double CalcDistance(POINT a, POINT b);
/// Distance from (px, py) to the segment (x1, y1)-(x2, y2), with single-precision intermediates as the
/// hit-testing has always measured it. A zero-length segment gives NaN.
double DistanceToLine(double px, double py, double x1, double y1, double x2, double y2);
double DistanceToLine(POINT p, POINT a, POINT b);
/// All four sides inclusive.
bool PointInRect(const POINT& p, const RECT& r);
/// 1 left of, 2 right of, 4 below, 8 above the rectangle (screen orientation), or-ed; 0 inside.
int CompOutCode(const POINT& p, const RECT& r);
/// 0 inside, else the distance to the nearest side.
double DistanceToRect(POINT p, const RECT& r);
double DistanceToRect(POINT p, POINT corner1, POINT corner2);
/// True when an end lies inside; false when both ends lie beyond one side; otherwise tests the one side
/// chosen by a's outcode (top, bottom, right, left in that order), so a segment that crosses only
/// another side reports false.
bool LineCrossesRect(POINT a, POINT b, const RECT& r);

/// Distance in metres; an axis on which either position has a NaN is left out (NaN when all are).
double CalcDistance(const IPosition& a, const IPosition& b);
/// Offered a moved vertex (old place a, new place b) and a neighbour c; returns true when it changed c.
/// Neighbours are not moved: returns false and leaves c unchanged.
bool RepositionSegment(const IPosition& a, const IPosition& b, IPosition& c);

/// Swaps x and y when force is true or x > y (puts a range into ascending order); true when swapped.
bool ReverseXY(S2DMeasure& pair, bool force);

}  // namespace Orlo
