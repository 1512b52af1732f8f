/*
 * Maps screen pixels to trace and time and back with one origin and one scale per axis, bounding
 * pixel results before they become integers.
 */
#include "database/interp/shapes/scale_info.h"

#include <cmath>

namespace Orlo::DB {

namespace detail {
int ClampPixel(double value) {
    constexpr double kLimit = 1073741824.0;  // 2^30
    // NaN has to be caught before the cast, which is undefined for it.
    if (std::isnan(value) || value < -kLimit) return -static_cast<int>(kLimit);
    if (value > kLimit) return static_cast<int>(kLimit);
    return static_cast<int>(value);  // truncates toward zero
}
}  // namespace detail

void GetTraceAndTimeXandT(const POINT& screen, const SScaleInfo& scale, S3DPoint& out) {
    out.x = (static_cast<double>(screen.x) - scale.x_origin) / scale.x_scale + 0.5;
    out.z = (static_cast<double>(screen.y) - scale.y_origin) / scale.y_scale;
    out.y = 0;
}

void GetScreenPointXandT(const S3DPoint& point, const SScaleInfo& scale, POINT& out) {
    // With origin 0 and 10 pixels per trace, trace 1 gives 0.5 * 10 + 0.5 = 5.5, so pixel 5; the
    // other way, 5 / 10 + 0.5 is trace 1 again.
    out.x = detail::ClampPixel(scale.x_origin + (point.x - 0.5) * scale.x_scale + 0.5);
    out.y = detail::ClampPixel(scale.y_origin + point.z * scale.y_scale + 0.5);
}

}  // namespace Orlo::DB
