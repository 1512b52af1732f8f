#include "apps/slice_viewer/views/plan_map.h"

#include <cmath>
#include <limits>

namespace Orlo::Kordel {

namespace {

int32_t RoundToInt(double v) {
    const double r = std::floor(v + 0.5);
    if (!(r > double(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
    if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(r);
}

}  // namespace

POINT PinnedPoint(const RECT& r, int32_t position) {
    const int32_t midX = r.left + (r.right - r.left) / 2;
    const int32_t midY = r.top + (r.bottom - r.top) / 2;
    switch (position) {
        case POS_TOP_LEFT:
            return {r.left, r.top};
        case POS_TOP_RIGHT:
            return {r.right, r.top};
        case POS_TOP:
            return {midX, r.top};
        case POS_BOTTOM_LEFT:
            return {r.left, r.bottom};
        case POS_BOTTOM_RIGHT:
            return {r.right, r.bottom};
        case POS_BOTTOM:
            return {midX, r.bottom};
        case POS_LEFT:
            return {r.left, midY};
        case POS_RIGHT:
            return {r.right, midY};
        default:
            return {midX, midY};
    }
}

void CPlanMap::SetRequestedDimensions(SRectMeasure& rect, const Enum<UNIT_TYPE>* unit,
                                      EScreenPosition position) {
    if (unit != nullptr && rect.units != *unit) rect = ConvertMeasureUnits(rect, *unit);
    requested_ = rect;
    position_ = position;
}

SMeasure CPlanMap::DCSetup(QTransform& mapping, RECT& rect) const {
    SMeasure scale(-1.0, UNIT_TYPE::METER);
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return scale;
    scale.units = requested_.units;
    const double sx = width / std::fabs(requested_.right - requested_.left);
    const double sy = height / std::fabs(requested_.top - requested_.bottom);
    double s = sy <= sx ? sy : sx;
    // A rectangle of one point has no extent to fit: one pixel per world unit keeps the mapping finite.
    if (!std::isfinite(s) || s <= 0.0) s = 1.0;
    scale.value = s;
    const RECT q{RoundToInt(s * requested_.left), RoundToInt(s * requested_.top),
                 RoundToInt(s * requested_.right), RoundToInt(s * requested_.bottom)};
    // The window one unit larger each way than the scaled rectangle, its height negative (y grows upwards);
    // one factor for both axes, the smaller, as an isotropic mapping keeps it.
    const double windowX = double(q.right - q.left) + 1.0, windowY = double(q.bottom - q.top) - 1.0;
    const double f = std::min(std::fabs(width / windowX), std::fabs(height / windowY));
    const POINT logical = PinnedPoint(q, position_);
    const POINT device = PinnedPoint(rect, position_);
    // The pinned point, mapped with the origin still at zero, moved onto the device's pinned point.
    const double originX = device.x - RoundToInt(logical.x * f);
    const double originY = device.y - RoundToInt(-logical.y * f);
    mapping = QTransform(f, 0.0, 0.0, -f, originX, originY);
    rect = RECT{RoundToInt((rect.left - originX) / f), RoundToInt((rect.top - originY) / -f),
                RoundToInt((rect.right - originX) / f), RoundToInt((rect.bottom - originY) / -f)};
    return scale;
}

SRectMeasure CPlanMap::LogicalToWorld(const RECT& logical, const SMeasure& scale) {
    return SRectMeasure(logical.left / scale.value, logical.top / scale.value, logical.right / scale.value,
                        logical.bottom / scale.value, scale.units);
}

}  // namespace Orlo::Kordel
