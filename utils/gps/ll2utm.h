#pragma once
// Geodetic arithmetic of the suite: latitude/longitude to Universal Transverse Mercator and back on one of
// 24 reference ellipsoids, the UTM zone and band rules, range checks, degrees-and-minutes conversion and the
// coordinate templates that render a position as text. Plain functions with C linkage, so that every
// library and program can call them; none of them throws, results report success (1) or failure (0).

#include <cstdint>
#include <string>

extern "C" {

/// A geographic position in degrees, east and north positive.
struct SLatLong {
    double longitude;
    double latitude;
};

/// A UTM position. On input to the forward conversion a zone or letter of 0 means "not set".
struct SUTM {
    double northing;    ///< metres; 10,000,000 is added in the southern hemisphere
    double easting;     ///< metres, including the false easting of 500,000
    int32_t ellipsoid;  ///< index into `Ellipsoids`
    int32_t zone;       ///< 1 to 60
    char letter;        ///< latitude band letter
};

/// Input of `UpdateUTM`: a stored GPS position (kind 2 UTM, 3 latitude/longitude) with its zone text.
struct SGPSPos {
    double x;  ///< easting
    double y;  ///< northing
    double z;
    int32_t kind;
    const char* zone;  ///< such as "17T"
};

/// One reference ellipsoid; `id` equals its index in `Ellipsoids`.
struct SEllipsoid {
    int32_t id;
    char name[24];
    double equatorial_radius;     ///< metres
    double eccentricity_squared;  ///< square of the first eccentricity
};

/// Number of records in `Ellipsoids`; the last one (WGS-84) is the default.
enum { ELLIPSOID_COUNT = 24, ELLIPSOID_WGS84 = 23 };

/// The 24 reference ellipsoids; record 0 is a placeholder, 23 is WGS-84.
extern const SEllipsoid Ellipsoids[ELLIPSOID_COUNT];

/// Latitude/longitude to UTM with zone and letter always computed. 1 when the latitude lies in a UTM band.
int GPS_LLtoUTM(const SLatLong* ll, SUTM* utm, int ellipsoid);
/// As `GPS_LLtoUTM`, but a non-zero zone or letter already in `utm` is kept and used (forcing a zone).
int GPS_LLtoUTMZone(const SLatLong* ll, SUTM* utm, int ellipsoid);
/// UTM to latitude/longitude on the ellipsoid named by `utm->ellipsoid`. 1 on success.
int GPS_UTMtoLL(const SUTM* utm, SLatLong* ll);
/// As `GPS_UTMtoLL`; with a non-zero flag, a negative easting or northing outside the northern bands fails.
int GPS_UTMtoLLEQFix(const SUTM* utm, SLatLong* ll, int flag);
/// 1 for a northern band letter, -1 for a southern one, 0 for any other character.
int Hemisphere(char letter);
/// 1 when the longitude lies in [-180, 180] and the latitude in [-90, 90].
int ValidLL(const SLatLong* ll);
/// Brings a position into the UTM range: 1 unchanged, -1 adjusted, 0 not usable.
int EvaluateLLforUTM(SLatLong* ll);
/// Decimal degrees to the NMEA form degrees * 100 + minutes, in place. Returns 1.
int GPS_ConvertDecimalToArc(SLatLong* ll);
/// The NMEA form degrees * 100 + minutes to decimal degrees, in place. Returns 1.
int GPS_ConvertArcToDecimal(SLatLong* ll);
/// Renders a coordinate template ("%latd.5%", "%utmz%", ...) into `out`, writing at most `size` bytes with
/// the terminator. Returns the number of characters written without the terminator. `utm` may be null
/// when the template has no UTM directive.
int GPS_FormatCoordinateString(char* out, int size, const char* tmpl, const SLatLong* ll, const SUTM* utm);
/// Kind 3: fills `utm` from `ll`; kind 2: fills `ll` from `utm`; then renders the template into `out`
/// (at most `size` bytes with the terminator). Returns 1, or 0 for any other kind (nothing changed).
int UpdateGPS(const char* tmpl, int ellipsoid, int kind, SLatLong* ll, SUTM* utm, char* out, int size);
/// Fills `utm` from a stored UTM position (kind 2); any other kind leaves `utm` zeroed.
void UpdateUTM(const SGPSPos* pos, SUTM* utm);
/// East edge `a` of a longitude box whose west edge is `b`: shifted above 180 when the box crosses 180.
double GoogleMeridianCheck(double a, double b);

}  // extern "C"

namespace Orlo {

struct GPSPos;

/// Converts one form into the other (kind 3: from `latLong`, kind 2: from `utm`) and renders the template
/// with both. Any other kind gives the empty text.
std::string UpdateGPS(const char* format, int ellipsoid, int kind, SLatLong latLong, SUTM utm);

/// Clears `utm`; for a UTM position (kind 2) fills in its coordinates, zone number and zone letter.
void UpdateUTM(GPSPos position, SUTM& utm);

}  // namespace Orlo
