#include "utils/core/units/numeric.h"

#include <algorithm>

#include "utils/core/units/number_text.h"

namespace Orlo {

const char* MathGetVerStr() {
    return "Math\t1.1.0.0\tVersion 1 Release 1\t2006-08-22\tPN:orlo_utils";
}

double Round(const double& v, int p) {
    return std::floor((v * std::pow(10.0, p + 1) + 5.0) / 10.0) / std::pow(10.0, p);
}

bool DEquals(double a, double b, int p) {
    return Round(a, p) == Round(b, p);
}
bool Compare(const double& a, const double& b, int p) {
    return Round(a, p) == Round(b, p);
}
bool LessThan(const double& a, const double& b, int p) {
    return Round(a, p) < Round(b, p);
}
bool GreaterThan(const double& a, const double& b, int p) {
    return Round(a, p) > Round(b, p);
}

double RoundUp(const double& v, int p) {
    const double scale = std::pow(10.0, p);
    return std::ceil(v * scale) / scale;
}

double RoundDown(const double& v, int p) {
    const double scale = std::pow(10.0, p);
    return std::floor(v * scale) / scale;
}

double RoundToPrecision(double v, unsigned digits) {
    // Through the text printf's "%.*g" would give, so the value is the one a user sees written.
    const int d = static_cast<int>(std::min(digits, 15u));
    return NumberText::ToDouble(NumberText::General(v, d));
}

double RoundToMultiple(const double& v, const double& m) {
    const double r = std::fmod(v, m);
    return r < 0.5 * m ? v - r : v - r + m;
}

LIMIT_ERR ValidateLimits(double v, double min, double max, double step) {
    if (v < min) return LIMIT_BELOW_MIN;
    if (v > max) return LIMIT_ABOVE_MAX;
    if (step != 0.0) {
        const double r = std::fmod(v, step);
        if (!DEquals(r, 0.0, 6) && !DEquals(r, step, 6) && !DEquals(r, -step, 6)) return LIMIT_NOT_MULTIPLE;
    }
    return LIMIT_OK;
}

LIMIT_ERR ValidateLimits(long v, long min, long max, long step) {
    if (v < min) return LIMIT_BELOW_MIN;
    if (v > max) return LIMIT_ABOVE_MAX;
    // Every integer is a multiple of +-1; testing it with % would overflow for the most negative value.
    if (step != 0 && step != 1 && step != -1 && v % step != 0) return LIMIT_NOT_MULTIPLE;
    return LIMIT_OK;
}

LIMIT_ERR ConstrainLimits(double& v, double min, double max, double step) {
    if (min > max || step > max) return LIMIT_INVALID;
    v = ConstrainToLimits(v, min, max, step);
    return LIMIT_OK;
}

double ConstrainToLimits(double v, double min, double max, double step) {
    if (DefinitelyLessThan(v, min)) v = min;
    if (DefinitelyGreaterThan(v, max)) v = max;
    if (ApproximatelyEqual(step, 0.0) || std::fmod(v, step) == 0.0) return v;
    const double snapped = std::floor(v / step) * step;
    // Snapping down can fall below the minimum (min 0.5, step 1, 0.7 would give 0), which leaves a value
    // that fails its own limits. Step up to the first multiple at or above min when that one is allowed.
    if (DefinitelyLessThan(snapped, min)) {
        const double up = std::ceil(min / step) * step;
        if (!DefinitelyGreaterThan(up, max)) return up;
    }
    return snapped;
}

double ad_to_mv(double counts) {
    if (counts <= -32768.0) counts = -32767.0;
    return counts * 50.0 / 32767.0;
}

short mv_to_ad(double mv) {
    if (std::isnan(mv)) return -32768;
    double c = mv / 50.0 * 32767.0;
    if (DefinitelyGreaterThan(c, 32767.0))
        c = 32767.0;
    else if (DefinitelyLessThan(c, -32768.0))
        c = -32767.0;
    // The relative tolerance lets an infinity through both tests above; keep it inside the 16-bit range
    // (finite values that passed are already inside, so this changes nothing else).
    c = std::clamp(c, -32768.0, 32767.0);
    return static_cast<short>(c > 0 ? c + 0.5 : c - 0.5);
}

}  // namespace Orlo
