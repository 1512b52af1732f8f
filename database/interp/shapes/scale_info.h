#pragma once
// Screen scale of a view and the conversions between screen pixels and trace/time (cross-sections) or
// metres (plan views) that every screen operation of the interpretation records uses.

#include "utils/core/geometry/screen_plane.h"

namespace Orlo {

/// Where data 0 lies on the screen and how many pixels one unit of data takes: per trace and per
/// nanosecond on a cross-section, per metre on a plan view.
struct SScaleInfo {
    double x_origin = 0;
    double y_origin = 0;
    double x_scale = 1;
    double y_scale = 1;
};

/// A plain point; in trace/time space x is the trace, y is 0 and z the two-way time in nanoseconds.
struct S3DPoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

namespace DB {

/// Screen point to trace (fractional, counted from 1) and time; y becomes 0. No rounding.
void GetTraceAndTimeXandT(const POINT& screen, const SScaleInfo& scale, S3DPoint& out);
/// Trace and time to the screen: trace t lands in the middle of the t-th column of `x_scale` pixels,
/// truncated toward zero.
void GetScreenPointXandT(const S3DPoint& point, const SScaleInfo& scale, POINT& out);

namespace detail {
/// A pixel coordinate from a double: NaN and values beyond ±2^30 are held at ±2^30, so differences of
/// two pixel coordinates still fit in 32 bits.
int ClampPixel(double value);
}  // namespace detail

}  // namespace DB
}  // namespace Orlo
