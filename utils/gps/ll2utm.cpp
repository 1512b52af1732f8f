// Transverse Mercator in the series form of USGS Professional Paper 1395 with the UTM parameters, and the
// small helpers around it. The forward series is carried to the terms that keep it within a tenth of a
// millimetre across a zone widened to 6 degrees from its central meridian (Norway, Svalbard); the inverse
// starts from the classic footpoint series and is finished by a Newton step on the forward series, so a
// point converted there and back comes home to the nanometre. Degrees become radians with the full pi.

#include "utils/gps/ll2utm.h"

#include "utils/core/units/number_text.h"
#include "utils/gpr/raw_gpr_line.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" const SEllipsoid Ellipsoids[ELLIPSOID_COUNT] = {
    {0, "Placeholder", 0, 0},
    {1, "Airy", 6377563, 0.00667054},
    {2, "Australian National", 6378160, 0.006694542},
    {3, "Bessel 1841", 6377397, 0.006674372},
    {4, "Bessel 1841 (Nambia) ", 6377484, 0.006674372},
    {5, "Clarke 1866", 6378206, 0.006768658},
    {6, "Clarke 1880", 6378249, 0.006803511},
    {7, "Everest", 6377276, 0.006637847},
    {8, "Fischer 1960 (Mercury)", 6378166, 0.006693422},
    {9, "Fischer 1968", 6378150, 0.006693422},
    {10, "GRS 1967", 6378160, 0.006694605},
    {11, "GRS 1980", 6378137, 0.00669438},
    {12, "Helmert 1906", 6378200, 0.006693422},
    {13, "Hough", 6378270, 0.00672267},
    {14, "International", 6378388, 0.00672267},
    {15, "Krassovsky", 6378245, 0.006693422},
    {16, "Modified Airy", 6377340, 0.00667054},
    {17, "Modified Everest", 6377304, 0.006637847},
    {18, "Modified Fischer 1960", 6378155, 0.006693422},
    {19, "South American 1969", 6378160, 0.006694542},
    {20, "WGS 60", 6378165, 0.006693422},
    {21, "WGS 66", 6378145, 0.006694542},
    {22, "WGS-72", 6378135, 0.006694318},
    {23, "WGS-84", 6378137, 0.00669438},
};

namespace {

constexpr double kDegToRad = 0.017453292519943295;  // pi / 180
constexpr double kRadToDeg = 57.29577951308232;     // 180 / pi
constexpr double kK0 = 0.9996;
constexpr double kFalseEasting = 500000.0;
constexpr double kFalseNorthing = 10000000.0;

/// Latitude band letter; 'Z' outside the UTM bands (above 84 or below -80).
char BandLetter(double lat) {
    if (lat >= 72.0 && lat <= 84.0) return 'X';
    static constexpr char kBands[] = "CDEFGHJKLMNPQRSTUVW";  // 8-degree bands upward from -80
    if (lat >= -80.0) {
        for (int k = 0; k < 19; ++k) {
            if (lat < -72.0 + 8.0 * k) return kBands[k];
        }
    }
    return 'Z';
}

int ZoneOf(double lon, double lat) {
    const double computed = std::trunc((lon + 180.0) / 6.0) + 1.0;
    // Longitudes far outside the globe (never wrapped below -180) or NaN have no zone.
    if (!(std::fabs(computed) < 1e6)) return 0;
    int zone = static_cast<int>(computed);
    if (lat >= 56.0 && lat < 64.0 && lon >= 3.0 && lon < 12.0) zone = 32;  // Norway
    if (lat >= 72.0 && lat < 84.0) {                                       // Svalbard
        if (lon >= 0.0 && lon < 9.0)
            zone = 31;
        else if (lon >= 9.0 && lon < 21.0)
            zone = 33;
        else if (lon >= 21.0 && lon < 33.0)
            zone = 35;
        else if (lon >= 33.0 && lon < 42.0)
            zone = 37;
    }
    return zone;
}

// ---- transverse Mercator -----------------------------------------------------------------------------

/// Grid coordinates from the central meridian: x without the false easting, y without a false northing.
struct TmPoint {
    double x, y;
};

/// Sine and cosine of a + d from those of a, for a small d (|d| well below 0.1): the series of d to the
/// ninth power is exact to the last bit there and costs far less than a library call.
void ShiftAngle(double& s, double& c, double d) {
    const double d2 = d * d;
    const double sd =
        d * (1.0 - d2 * (1.0 / 6.0) *
                       (1.0 - d2 * (1.0 / 20.0) * (1.0 - d2 * (1.0 / 42.0) * (1.0 - d2 * (1.0 / 72.0)))));
    const double cd =
        1.0 -
        d2 / 2.0 *
            (1.0 - d2 * (1.0 / 12.0) *
                       (1.0 - d2 * (1.0 / 30.0) * (1.0 - d2 * (1.0 / 56.0) * (1.0 - d2 * (1.0 / 90.0)))));
    const double s0 = s;
    s = s0 * cd + c * sd;
    c = c * cd - s0 * sd;
}

/// The transverse Mercator series of one ellipsoid with the UTM scale factor.
class TmSeries {
public:
    explicit TmSeries(const SEllipsoid& ellipsoid)
        : a_(ellipsoid.equatorial_radius), e2_(ellipsoid.eccentricity_squared), ep2_(e2_ / (1.0 - e2_)) {
        const double e4 = e2_ * e2_, e6 = e4 * e2_, e8 = e6 * e2_;
        // Meridian distance to the e^8 terms: the e^6 series alone is half a millimetre short near 72 N.
        m0_ = a_ * (1.0 - e2_ / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0 - 175.0 * e8 / 16384.0);
        m2_ = a_ * (3.0 * e2_ / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0 + 105.0 * e8 / 4096.0);
        m4_ = a_ * (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0 + 525.0 * e8 / 16384.0);
        m6_ = a_ * (35.0 * e6 / 3072.0 + 175.0 * e8 / 12288.0);
        m8_ = a_ * (315.0 * e8 / 131072.0);
        // The footpoint latitude of the inverse: the rectifying latitude and its series in e1.
        const double root = std::sqrt(1.0 - e2_);
        const double e1 = (1.0 - root) / (1.0 + root);
        mu_ = 1.0 / (kK0 * m0_);
        f2_ = 3.0 * e1 / 2.0 - 27.0 * e1 * e1 * e1 / 32.0;
        f4_ = 21.0 * e1 * e1 / 16.0 - 55.0 * e1 * e1 * e1 * e1 / 32.0;
        f6_ = 151.0 * e1 * e1 * e1 / 96.0;
        f8_ = 1097.0 * e1 * e1 * e1 * e1 / 512.0;
        inv_1me2_ = 1.0 / (1.0 - e2_);
        inv_ak0_ = 1.0 / (a_ * kK0);
    }

    /// Latitude and longitude from the central meridian (radians) to grid coordinates.
    TmPoint Forward(double phi, double dlambda) const {
        return Forward(phi, std::sin(phi), std::cos(phi), dlambda, nullptr, nullptr);
    }

    /// Grid coordinates back to latitude and longitude from the central meridian (radians).
    void Inverse(double x, double y, double& phi, double& dlambda) const {
        // The footpoint latitude, where the meridian arc equals the northing, from the rectifying latitude.
        const double mu = y * mu_;
        double s = std::sin(mu), c = std::cos(mu);
        const double s2 = 2.0 * s * c, c2 = c * c - s * s;
        const double s4 = 2.0 * s2 * c2, c4 = c2 * c2 - s2 * s2;
        const double s6 = s4 * c2 + c4 * s2, s8 = 2.0 * s4 * c4;
        const double shift = f2_ * s2 + f4_ * s4 + f6_ * s6 + f8_ * s8;
        const double phi1 = mu + shift;
        ShiftAngle(s, c, shift);  // now of phi1
        // The inverse series from the footpoint, to the same order as the forward one.
        const double ic = 1.0 / c, t = s * ic, t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
        const double w = 1.0 - e2_ * s * s;
        const double psi = w * inv_1me2_, psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi2 * psi2;
        const double q = x * std::sqrt(w) * inv_ak0_, q2 = q * q;  // x / (k0 nu)
        const double p4 = -4.0 * psi2 + 9.0 * psi * (1.0 - t2) + 12.0 * t2;
        const double p6 = 8.0 * psi4 * (11.0 - 24.0 * t2) - 12.0 * psi3 * (21.0 - 71.0 * t2) +
                          15.0 * psi2 * (15.0 - 98.0 * t2 + 15.0 * t4) + 180.0 * psi * t2 * (5.0 - 3.0 * t2) +
                          360.0 * t4;
        const double p8 = 1385.0 + 3633.0 * t2 + 4095.0 * t4 + 1575.0 * t6;
        const double l3 = psi + 2.0 * t2;
        const double l5 =
            -4.0 * psi3 * (1.0 - 6.0 * t2) + psi2 * (9.0 - 68.0 * t2) + 72.0 * psi * t2 + 24.0 * t4;
        const double l7 = 61.0 + 662.0 * t2 + 1320.0 * t4 + 720.0 * t6;
        const double down =
            t * psi * q2 *
            (0.5 - q2 * (p4 * (1.0 / 24.0) - q2 * (p6 * (1.0 / 720.0) - q2 * p8 * (1.0 / 40320.0))));
        phi = phi1 - down;
        dlambda =
            ic * q * (1.0 - q2 * (l3 * (1.0 / 6.0) - q2 * (l5 * (1.0 / 120.0) - q2 * l7 * (1.0 / 5040.0))));
        // Within 3.5 degrees of the central meridian the series holds to some micrometres. The zones
        // widened to 6 degrees (Norway, Svalbard) need a Newton step on the forward series, which brings
        // the inverse to the forward's own point. Near the poles (no UTM position) nothing more is done.
        if (!(std::fabs(dlambda) > 3.5 * kDegToRad) || !std::isfinite(phi) || !std::isfinite(dlambda) ||
            std::fabs(phi) > 89.5 * kDegToRad)
            return;
        if (std::fabs(down) < 0.05) {
            ShiftAngle(s, c, -down);
        } else {
            s = std::sin(phi);
            c = std::cos(phi);
        }
        double xl = 0, yl = 0;
        const TmPoint p = Forward(phi, s, c, dlambda, &xl, &yl);
        const double dx = x - p.x, dy = y - p.y, d = xl * xl + yl * yl;
        // Conformal: a step north in isometric latitude moves the grid point as a step east turned by
        // 90 degrees, so the longitude derivatives give the whole Jacobian.
        dlambda += (xl * dx + yl * dy) / d;
        phi += (xl * dy - yl * dx) / d * (1.0 + ep2_ * c * c) * c;
    }

private:
    /// The forward series at a latitude with its sine and cosine; with `dx_dl` and `dy_dl`, also the
    /// derivatives of x and y by the longitude.
    TmPoint Forward(double phi, double s, double c, double dlambda, double* dx_dl, double* dy_dl) const {
        const double t = s / c, t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
        const double nu = a_ / std::sqrt(1.0 - e2_ * s * s);
        const double psi = 1.0 + ep2_ * c * c;  // nu / rho
        const double psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi2 * psi2;
        const double A = c * dlambda, A2 = A * A;

        const double e3 = psi - t2;
        const double e5 = 4.0 * psi3 * (1.0 - 6.0 * t2) + psi2 * (1.0 + 8.0 * t2) - 2.0 * psi * t2 + t4;
        const double e7 = 61.0 - 479.0 * t2 + 179.0 * t4 - t6;
        const double n4 = 4.0 * psi2 + psi - t2;
        const double n6 = 8.0 * psi4 * (11.0 - 24.0 * t2) - 28.0 * psi3 * (1.0 - 6.0 * t2) +
                          psi2 * (1.0 - 32.0 * t2) - 2.0 * psi * t2 + t4;
        const double n8 = 1385.0 - 3111.0 * t2 + 543.0 * t4 - t6;

        const double x =
            kK0 * nu * A *
            (1.0 + A2 * (e3 * (1.0 / 6.0) + A2 * (e5 * (1.0 / 120.0) + A2 * e7 * (1.0 / 5040.0))));
        const double y =
            kK0 *
            (Meridian(phi, s, c) +
             nu * t * A2 *
                 (0.5 + A2 * (n4 * (1.0 / 24.0) + A2 * (n6 * (1.0 / 720.0) + A2 * n8 * (1.0 / 40320.0)))));
        if (dx_dl)
            *dx_dl =
                kK0 * nu * c * (1.0 + A2 * (e3 / 2.0 + A2 * (e5 * (1.0 / 24.0) + A2 * e7 * (1.0 / 720.0))));
        if (dy_dl)
            *dy_dl = kK0 * nu * t * c * A *
                     (1.0 + A2 * (n4 * (1.0 / 6.0) + A2 * (n6 * (1.0 / 120.0) + A2 * n8 * (1.0 / 5040.0))));
        return {x, y};
    }

    double Meridian(double phi, double s, double c) const {
        const double s2 = 2.0 * s * c, c2 = c * c - s * s;
        const double s4 = 2.0 * s2 * c2, c4 = c2 * c2 - s2 * s2;
        const double s6 = s4 * c2 + c4 * s2, s8 = 2.0 * s4 * c4;
        return m0_ * phi - m2_ * s2 + m4_ * s4 - m6_ * s6 + m8_ * s8;
    }

    double a_, e2_, ep2_;
    double m0_, m2_, m4_, m6_, m8_;
    double mu_, f2_, f4_, f6_, f8_;
    double inv_1me2_, inv_ak0_;
};

/// The series of every ellipsoid, made once.
const TmSeries& Series(int ellipsoid) {
    static const std::vector<TmSeries> series = [] {
        std::vector<TmSeries> all;
        all.reserve(ELLIPSOID_COUNT);
        for (const SEllipsoid& e : Ellipsoids) all.emplace_back(e);
        return all;
    }();
    return series[static_cast<size_t>(ellipsoid)];
}

// ---- coordinate templates ----------------------------------------------------------------------------

/// More decimals than a double holds say nothing; the clamp also bounds the text of one number.
constexpr int kMaxPrecision = 17;

/// Cuts (not rounds) to `precision` decimals and prints with exactly that many, signed when asked.
void AppendNumber(std::string& out, double value, int precision, bool sign) {
    const double scale = std::pow(10.0, precision);
    const double cut = std::trunc(value * scale) / scale;
    // "%+.*f" / "%.*f", but with a decimal point whatever the locale: the text lands in exports too.
    if (sign && !std::signbit(cut)) out += '+';
    out += Orlo::NumberText::Fixed(cut, precision);
}

/// Parses the precision part of a number directive: nothing, or '.' and decimal digits. Returns false when
/// the text is anything else.
bool ParsePrecision(const char* p, const char* end, int& precision) {
    precision = 0;
    if (p == end) return true;
    if (*p != '.' || ++p == end) return false;
    for (; p != end; ++p) {
        if (*p < '0' || *p > '9') return false;
        precision = std::min(precision * 10 + (*p - '0'), 1000);
    }
    precision = std::min(precision, kMaxPrecision);
    return true;
}

/// Renders one directive (the text between its two '%'); false when it is not a valid directive.
bool RenderDirective(std::string& out, const char* d, const char* end, const SLatLong* ll, const SUTM* utm) {
    bool sign = false;
    if (d != end && *d == '-') {
        sign = true;
        ++d;
    }
    if (end - d < 4) return false;
    const std::string_view source(d, 3);
    const char kind = d[3];
    const char* rest = d + 4;
    int precision = 0;
    if (source == "lat" || source == "lon") {
        const bool lat = source == "lat";
        const double value = lat ? ll->latitude : ll->longitude;
        if (kind == 'c') {
            const bool negative = value < 0;
            if (rest == end) {
                out += lat ? (negative ? "S" : "N") : (negative ? "W" : "E");
                return true;
            }
            if (end - rest == 1 && *rest == 'F') {
                out += lat ? (negative ? "South" : "North") : (negative ? "West" : "East");
                return true;
            }
            return false;
        }
        if (kind != 'd' && kind != 'm' && kind != 's') return false;
        if (!ParsePrecision(rest, end, precision)) return false;
        if (kind == 'd') {
            AppendNumber(out, sign ? value : std::fabs(value), precision, sign);
            return true;
        }
        double whole = 0;
        const double fraction = std::modf(std::fabs(value), &whole);
        const double arc = whole * 100.0 + fraction * 60.0;
        if (kind == 'm') {
            AppendNumber(out, std::fmod(arc, 100.0), precision, false);
        } else {
            double arc_whole = 0;
            AppendNumber(out, std::modf(arc, &arc_whole) * 60.0, precision, false);
        }
        return true;
    }
    if (source != "utm" || utm == nullptr) return false;
    if (kind == 'e' || kind == 'n') {
        if (!ParsePrecision(rest, end, precision)) return false;
        AppendNumber(out, kind == 'e' ? utm->easting : utm->northing, precision, false);
        return true;
    }
    if (rest != end) return false;
    if (kind == 'l') {
        if (utm->letter != 0) out += utm->letter;
        return true;
    }
    if (kind == 'z') {
        out += Orlo::NumberText::Integer(utm->zone);
        return true;
    }
    return false;
}

/// The whole rendering, unbounded; the C entry points copy as much as the caller's buffer takes.
std::string RenderTemplate(const char* tmpl, const SLatLong* ll, const SUTM* utm) {
    std::string out;
    if (tmpl == nullptr) return out;
    const char* p = tmpl;
    while (*p != '\0') {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* close = std::strchr(p + 1, '%');
        if (close == nullptr) break;  // a directive still open at the end is dropped
        if (!RenderDirective(out, p + 1, close, ll, utm)) out.append(p, close + 1);
        p = close + 1;
    }
    return out;
}

int CopyBounded(const std::string& text, char* out, int size) {
    if (out == nullptr || size <= 0) return 0;
    const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

/// Converts between the two forms as the kind says; false (nothing done) for any other kind.
bool ConvertByKind(int ellipsoid, int kind, SLatLong* ll, SUTM* utm) {
    if (kind == 3) {
        GPS_LLtoUTM(ll, utm, ellipsoid);
        return true;
    }
    if (kind == 2) {
        utm->ellipsoid = ellipsoid;
        GPS_UTMtoLL(utm, ll);
        return true;
    }
    return false;
}

}  // namespace

extern "C" {

int GPS_LLtoUTMZone(const SLatLong* ll, SUTM* utm, int ellipsoid) {
    if (ellipsoid < 0) return 0;
    if (ellipsoid > ELLIPSOID_WGS84) ellipsoid = ELLIPSOID_WGS84;
    const double lat = ll->latitude;
    double lon = ll->longitude;
    if (lon > 0 && utm->zone == 1)
        lon -= 360.0;
    else if (lon < 0 && utm->zone == 60)
        lon += 360.0;
    else
        lon = (lon + 180.0) - 360.0 * std::trunc((lon + 180.0) / 360.0) - 180.0;

    if (utm->zone == 0) utm->zone = ZoneOf(lon, lat);
    const double lon0 = 6.0 * utm->zone - 183.0;
    const char band = BandLetter(lat);
    if (utm->letter == 0) utm->letter = band;

    const TmPoint p = Series(ellipsoid).Forward(lat * kDegToRad, (lon - lon0) * kDegToRad);
    utm->easting = p.x + kFalseEasting;
    utm->northing = p.y;
    if (utm->letter < 'N') utm->northing += kFalseNorthing;
    return band != 'Z' ? 1 : 0;
}

int GPS_LLtoUTM(const SLatLong* ll, SUTM* utm, int ellipsoid) {
    *utm = SUTM{};
    const SLatLong copy = *ll;
    return GPS_LLtoUTMZone(&copy, utm, ellipsoid);
}

int GPS_UTMtoLL(const SUTM* utm, SLatLong* ll) {
    const int ellipsoid = utm->ellipsoid;
    if (ellipsoid < 0 || ellipsoid > ELLIPSOID_WGS84) return 0;
    const double x = utm->easting - kFalseEasting;
    double y = utm->northing;
    switch (Hemisphere(utm->letter)) {
        case 1:
            if (y < -kFalseNorthing || y > kFalseNorthing) return 0;
            break;
        case -1:
            if (y < 0 || y > 2.0 * kFalseNorthing) return 0;
            y -= kFalseNorthing;
            break;
        default:
            break;
    }
    if (x < -40075160.0 || x > 40075160.0) return 0;

    const double lon0 = 6.0 * utm->zone - 183.0;
    double phi = 0, dlambda = 0;
    Series(ellipsoid).Inverse(x, y, phi, dlambda);
    const double lat = phi * kRadToDeg;
    double lon = lon0 + dlambda * kRadToDeg;
    if (lon > 180.0)
        lon -= 360.0;
    else if (lon < -180.0)
        lon += 360.0;
    ll->latitude = lat;
    ll->longitude = lon;
    // The placeholder ellipsoid (radius 0) yields NaN, which the range checks below would let through.
    if (!std::isfinite(lat) || !std::isfinite(lon)) return 0;
    return EvaluateLLforUTM(ll) != 0 ? 1 : 0;
}

int GPS_UTMtoLLEQFix(const SUTM* utm, SLatLong* ll, int flag) {
    if (flag != 0 && Hemisphere(utm->letter) != 1 && (utm->easting < 0 || utm->northing < 0)) return 0;
    const SUTM copy = *utm;
    return GPS_UTMtoLL(&copy, ll);
}

int Hemisphere(char letter) {
    if (letter == 'N' || (letter >= 'P' && letter <= 'X')) return 1;
    if (letter >= 'C' && letter <= 'M' && letter != 'I') return -1;
    return 0;
}

int ValidLL(const SLatLong* ll) {
    return ll->longitude >= -180.0 && ll->longitude <= 180.0 && ll->latitude >= -90.0 && ll->latitude <= 90.0
               ? 1
               : 0;
}

int EvaluateLLforUTM(SLatLong* ll) {
    if (ll == nullptr) return 0;
    int result = 1;
    for (int turns = 0; ll->longitude < -180.0; ++turns) {
        if (turns == 2) return 0;
        ll->longitude += 360.0;
        result = -1;
    }
    for (int turns = 0; ll->longitude > 180.0; ++turns) {
        if (turns == 2) return 0;
        ll->longitude -= 360.0;
        result = -1;
    }
    if (ll->latitude < -80.0) {
        if (ll->latitude < -80.0000000061) return 0;
        ll->latitude = -80.0;
        return -1;
    }
    if (ll->latitude > 84.0) {
        if (ll->latitude > 84.0000000041) return 0;
        ll->latitude = 84.0;
        return -1;
    }
    return result;
}

int GPS_ConvertDecimalToArc(SLatLong* ll) {
    for (double* v : {&ll->latitude, &ll->longitude}) {
        double whole = 0;
        const double fraction = std::modf(*v, &whole);
        *v = whole * 100.0 + fraction * 60.0;
    }
    return 1;
}

int GPS_ConvertArcToDecimal(SLatLong* ll) {
    for (double* v : {&ll->latitude, &ll->longitude})
        *v = std::trunc(*v / 100.0) + std::fmod(*v, 100.0) / 60.0;
    return 1;
}

int GPS_FormatCoordinateString(char* out, int size, const char* tmpl, const SLatLong* ll, const SUTM* utm) {
    return CopyBounded(RenderTemplate(tmpl, ll, utm), out, size);
}

int UpdateGPS(const char* tmpl, int ellipsoid, int kind, SLatLong* ll, SUTM* utm, char* out, int size) {
    if (!ConvertByKind(ellipsoid, kind, ll, utm)) return 0;
    CopyBounded(RenderTemplate(tmpl, ll, utm), out, size);
    return 1;
}

void UpdateUTM(const SGPSPos* pos, SUTM* utm) {
    *utm = SUTM{};
    if (pos->kind != 2) return;
    utm->easting = pos->x;
    utm->northing = pos->y;
    const char* zone = pos->zone != nullptr ? pos->zone : "";
    // The leading decimal number, as atoi reads it, but without overflowing on a long run of digits.
    utm->zone = Orlo::NumberText::ToInt32(zone);
    if (zone[0] != '\0' && zone[1] != '\0') utm->letter = utm->zone <= 9 ? zone[1] : zone[2];
}

double GoogleMeridianCheck(double a, double b) {
    return a < 0 && b > 0 ? (180.0 + a) + 180.0 : a;
}

}  // extern "C"

namespace Orlo {

std::string UpdateGPS(const char* format, int ellipsoid, int kind, SLatLong latLong, SUTM utm) {
    if (!ConvertByKind(ellipsoid, kind, &latLong, &utm)) return {};
    return RenderTemplate(format, &latLong, &utm);
}

void UpdateUTM(GPSPos position, SUTM& utm) {
    const SGPSPos pos{position.x, position.y, position.z, position.kind, position.zone.c_str()};
    ::UpdateUTM(&pos, &utm);
}

}  // namespace Orlo
