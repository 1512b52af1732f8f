#pragma once
// Tolerance comparisons, decimal rounding, range and step checks, and the A/D count <-> millivolt scale
// shared by every part of the suite that has to decide whether two doubles are "the same".

#include <cfloat>
#include <cmath>

namespace Orlo {

/// Result of the limit checks. 4 and 5 are never produced.
enum LIMIT_ERR {
    LIMIT_OK = 0,
    LIMIT_BELOW_MIN = 1,
    LIMIT_ABOVE_MAX = 2,
    LIMIT_NOT_MULTIPLE = 3,
    LIMIT_INVALID = 6,
};

/// Tab-separated version text of the numeric helpers: name, version, release, date, part number.
const char* MathGetVerStr();

// The tolerance is relative to the larger (or, for EssentiallyEqual, the smaller) magnitude of the two
// operands, so against 0 only an exact 0 compares equal. Any NaN makes every test false.

/// |a - b| <= max(|a|, |b|) * epsilon.
inline bool ApproximatelyEqual(double a, double b, double epsilon = DBL_EPSILON) {
    return std::fabs(a - b) <= std::fmax(std::fabs(a), std::fabs(b)) * epsilon;
}
/// True when |a - b| <= absoluteEpsilon, else the relative test above.
inline bool ApproximatelyEqual(double a, double b, double epsilon, double absoluteEpsilon) {
    return std::fabs(a - b) <= absoluteEpsilon || ApproximatelyEqual(a, b, epsilon);
}
/// |a - b| <= min(|a|, |b|) * epsilon.
inline bool EssentiallyEqual(double a, double b, double epsilon = DBL_EPSILON) {
    return std::fabs(a - b) <= std::fmin(std::fabs(a), std::fabs(b)) * epsilon;
}
/// (a - b) > max(|a|, |b|) * epsilon.
inline bool DefinitelyGreaterThan(double a, double b, double epsilon = DBL_EPSILON) {
    return (a - b) > std::fmax(std::fabs(a), std::fabs(b)) * epsilon;
}
/// (b - a) > max(|a|, |b|) * epsilon.
inline bool DefinitelyLessThan(double a, double b, double epsilon = DBL_EPSILON) {
    return (b - a) > std::fmax(std::fabs(a), std::fabs(b)) * epsilon;
}
inline bool IsNaN(double v) {
    return std::isnan(v);
}

/// Rounds to p decimals (negative p: tens, hundreds, ...); halves go towards +infinity, so
/// Round(2.345, 2) is 2.35 and Round(-2.345, 2) is -2.34.
double Round(const double& v, int p);
/// Round(a, p) == Round(b, p).
bool DEquals(double a, double b, int p);
/// Round(a, p) == Round(b, p).
bool Compare(const double& a, const double& b, int p);
/// Round(a, p) < Round(b, p).
bool LessThan(const double& a, const double& b, int p);
/// Round(a, p) > Round(b, p).
bool GreaterThan(const double& a, const double& b, int p);
/// ceil(v * 10^p) / 10^p.
double RoundUp(const double& v, int p);
/// floor(v * 10^p) / 10^p.
double RoundDown(const double& v, int p);
/// Keeps min(digits, 15) significant digits (0 acts as 1), as printf's "%.*g" writes them.
double RoundToPrecision(double v, unsigned digits);
/// The multiple of m nearest to v, counted from v's remainder: v - r, or v - r + m when r >= m / 2.
double RoundToMultiple(const double& v, const double& m);

/// Checks v against [min, max] and, when step is not 0, that v is a multiple of step (counted from 0,
/// compared to 6 decimals).
LIMIT_ERR ValidateLimits(double v, double min, double max, double step);
/// The integer form of the check above.
LIMIT_ERR ValidateLimits(long v, long min, long max, long step);
/// LIMIT_INVALID (v unchanged) when min > max or step > max; else v = ConstrainToLimits(...), LIMIT_OK.
LIMIT_ERR ConstrainLimits(double& v, double min, double max, double step);
/// Clamps v into [min, max], then snaps it down onto the step grid. When the snap would leave the value
/// below min, the first multiple of step at or above min is taken instead, if it lies within max.
double ConstrainToLimits(double v, double min, double max, double step);

/// 16-bit A/D counts to millivolts (+-32767 counts is +-50 mV); counts <= -32768 read as -32767.
double ad_to_mv(double counts);
/// Millivolts to 16-bit A/D counts, rounded half away from zero and clamped; NaN gives -32768.
short mv_to_ad(double mv);

}  // namespace Orlo
