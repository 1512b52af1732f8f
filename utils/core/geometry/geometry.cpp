/*
 * Measures distances and tests hits for points, segments and rectangles on the integer screen
 * plane, and measures distances between positions in metres. The rectangle functions build on two
 * pieces: the distance to a segment, applied to the four sides, and the outcode, which says beyond
 * which sides a point lies. No function keeps state between calls.
 */
#include "utils/core/geometry/geometry.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "utils/core/geometry/position.h"

namespace Orlo {

S2DPoint::S2DPoint(const IPosition& p) : x(p.X(UNIT_TYPE::METER)), y(p.Y(UNIT_TYPE::METER)) {}

double CalcDistance(POINT a, POINT b) {
    // One operand is widened before subtracting, so the difference is formed in double and cannot
    // overflow 32 bits.
    if (a.x == b.x) return std::fabs(static_cast<double>(b.y) - a.y);
    if (a.y == b.y) return std::fabs(static_cast<double>(b.x) - a.x);
    // 64-bit so that points far apart do not overflow; for every distance that fits 32 bits this is the
    // same integer sum the screen code has always used.
    const int64_t dx = static_cast<int64_t>(b.x) - a.x;
    const int64_t dy = static_cast<int64_t>(b.y) - a.y;
    return std::sqrt(static_cast<double>(dx * dx + dy * dy));
}

double DistanceToLine(double px, double py, double x1, double y1, double x2, double y2) {
    const float dx = static_cast<float>(x2 - x1);
    const float dy = static_cast<float>(y2 - y1);
    const float ex = static_cast<float>(px - x1);
    const float ey = static_cast<float>(py - y1);
    // t is the place of the perpendicular foot along the segment, 0 at the first end and 1 at the
    // second. For (5, 3) and the segment (0, 0)-(10, 0) it is 50 / 100 = 0.5, so the foot is (5,
    // 0) and the distance 3.
    const float t = (ex * dx + ey * dy) / (dx * dx + dy * dy);
    float nx, ny;
    if (t < 0) {
        // Beyond an end the nearest point is that end itself: (13, 4) against (0, 0)-(10, 0) has t
        // = 1.3 and is measured to (10, 0), giving 5.
        nx = static_cast<float>(x1);
        ny = static_cast<float>(y1);
    } else if (t > 1) {
        nx = static_cast<float>(x2);
        ny = static_cast<float>(y2);
    } else {
        // A zero-length segment makes t NaN, which fails both comparisons above and reaches this
        // branch, so the NaN carries through to the result.
        nx = static_cast<float>(x1 + static_cast<double>(t) * dx);
        ny = static_cast<float>(y1 + static_cast<double>(t) * dy);
    }
    const double ddx = px - nx;
    const double ddy = py - ny;
    return std::sqrt(ddx * ddx + ddy * ddy);
}

double DistanceToLine(POINT p, POINT a, POINT b) {
    return DistanceToLine(p.x, p.y, a.x, a.y, b.x, b.y);
}

bool PointInRect(const POINT& p, const RECT& r) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

// Vertical and horizontal parts are independent, so a corner region carries two bits: with a
// rectangle from 0 to 10 on both axes, (12, -3) gives 8 + 2 = 10.
int CompOutCode(const POINT& p, const RECT& r) {
    int code = 0;
    if (p.y > r.bottom)
        code = 4;
    else if (p.y < r.top)
        code = 8;
    if (p.x > r.right)
        code += 2;
    else if (p.x < r.left)
        code += 1;
    return code;
}

double DistanceToRect(POINT p, const RECT& r) {
    // Needed because the sides alone would give an inner point its distance to the nearest edge
    // instead of 0.
    if (PointInRect(p, r)) return 0.0;
    const double d1 = DistanceToLine(p.x, p.y, r.left, r.top, r.right, r.top);
    const double d2 = DistanceToLine(p.x, p.y, r.right, r.top, r.right, r.bottom);
    const double d3 = DistanceToLine(p.x, p.y, r.left, r.bottom, r.right, r.bottom);
    const double d4 = DistanceToLine(p.x, p.y, r.left, r.top, r.left, r.bottom);
    const auto min = [](double a, double b) { return b < a ? b : a; };
    return min(min(d1, d2), min(d3, d4));
}

double DistanceToRect(POINT p, POINT corner1, POINT corner2) {
    // The corners are not sorted: corner1 must hold the smaller x and y, or the inside test cannot
    // succeed.
    return DistanceToRect(p, RECT{corner1.x, corner1.y, corner2.x, corner2.y});
}

bool LineCrossesRect(POINT a, POINT b, const RECT& r) {
    const int c1 = CompOutCode(a, r);
    const int c2 = CompOutCode(b, r);
    if (c1 == 0 || c2 == 0) return true;
    // A shared bit means both ends lie beyond the same side, so the segment cannot reach the
    // rectangle.
    if ((c1 & c2) != 0) return false;
    // Differences in 64 bits, then float as the hit test has always computed them. The divisor is never
    // 0: an end beyond a side with the other level with it would share that outcode bit.
    const auto diff = [](int32_t u, int32_t v) { return static_cast<float>(static_cast<int64_t>(u) - v); };
    const auto crossesAtY = [&](int32_t side) {
        // Interpolates x where the segment meets the horizontal side. From (4, -10) to (14, 10)
        // with the top at 0, x = 4 + 10 * 10 / 20 = 9, a hit when the rectangle spans 0 to 10.
        const float x = static_cast<float>(a.x) + diff(b.x, a.x) * diff(side, a.y) / diff(b.y, a.y);
        return static_cast<float>(r.left) <= x && x <= static_cast<float>(r.right);
    };
    const auto crossesAtX = [&](int32_t side) {
        const float y = static_cast<float>(a.y) + diff(b.y, a.y) * diff(side, a.x) / diff(b.x, a.x);
        return static_cast<float>(r.top) <= y && y <= static_cast<float>(r.bottom);
    };
    if (c1 & 8) return crossesAtY(r.top);
    if (c1 & 4) return crossesAtY(r.bottom);
    if (c1 & 2) return crossesAtX(r.right);
    // c1 is not 0 and its other three bits are clear here, so a lies to the left.
    return crossesAtX(r.left);
}

double CalcDistance(const IPosition& a, const IPosition& b) {
    const double da[3] = {a.X(UNIT_TYPE::METER), a.Y(UNIT_TYPE::METER), a.Z(UNIT_TYPE::METER)};
    const double db[3] = {b.X(UNIT_TYPE::METER), b.Y(UNIT_TYPE::METER), b.Z(UNIT_TYPE::METER)};
    double sum = 0.0;
    // Tells "no comparable axis" apart from a true distance of 0. (0, 0, NaN) and (3, 4, 7) still
    // compare on two axes and give 5.
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        if (std::isnan(da[i]) || std::isnan(db[i])) continue;
        const double d = db[i] - da[i];
        sum += d * d;
        any = true;
    }
    return any ? std::sqrt(sum) : std::numeric_limits<double>::quiet_NaN();
}

bool RepositionSegment(const IPosition&, const IPosition&, IPosition&) {
    return false;
}

bool ReverseXY(S2DMeasure& pair, bool force) {
    // Written as a negated comparison so that a pair holding a NaN counts as ordered and stays as
    // it is unless forced.
    if (!force && !(pair.x > pair.y)) return false;
    std::swap(pair.x, pair.y);
    return true;
}

}  // namespace Orlo
