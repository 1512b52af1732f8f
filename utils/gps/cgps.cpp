/*
 * Holds one GPS fix as a coordinate pair plus a format flag that says whether the pair is
 * longitude/latitude or UTM easting/northing. The setters store values and set or keep that flag.
 * Both Get overloads return the stored pair when the flag matches and convert it otherwise, and
 * the getters, the hemisphere letters and the stream output all go through them. ParseSentence
 * checks the checksum and the fields of a GGA sentence before it stores any of them, so a refused
 * sentence leaves the earlier position in place. In UTM form the zone number and letter must be
 * set before a conversion to degrees is asked for.
 */
#include "utils/gps/cgps.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <list>
#include <ostream>
#include <vector>

#include <any>

#include "utils/core/orlo_error.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"
#include "utils/files/text/csv_file.h"
#include "utils/gps/ll2utm.h"

namespace Orlo {

namespace {

constexpr const char* kSource = "cgps";
constexpr const char* kZoneLetters = "CDEFGHJKLMNPQRSTUVWX";
const Enum<UNIT_TYPE> kMeter(UNIT_TYPE::METER);

// An ellipsoid of 0 selects WGS84, so a conversion is never asked for with 0.
int EllipsoidOrDefault(int ellipsoid) {
    return ellipsoid == 0 ? kWgs84Ellipsoid : ellipsoid;
}

/// A number as atof reads it in the "C" locale: leading blanks, then as much as forms a number; 0 when
/// there is none.
double ReadDouble(const std::string& text) {
    return NumberText::ToDouble(text);
}

/// An integer as atoi reads it, kept within the 32-bit range.
int ReadInt(const std::string& text) {
    return NumberText::ToInt32(text);
}

/// Characters [first, first + count) of the text, cut at its end (absent characters count as absent).
std::string Field(const char* text, std::size_t first, std::size_t count) {
    // Null text counts as length 0. The start is tested before the subtraction, which would
    // otherwise wrap around: taking 4 characters from position 2 of "1234" gives "34", from
    // position 4 an empty string.
    const std::size_t len = text ? std::strlen(text) : 0;
    if (first >= len) return {};
    return std::string(text + first, std::min(count, len - first));
}

bool HasFoot(const std::string& unit) {
    return unit.find_first_of("Ff") != std::string::npos;
}

}  // namespace

// --- construction ---------------------------------------------------------------------------------------

CGps::CGps(double latitude, double longitude) {
    // Latitude comes first in the arguments, but longitude is stored as X. The range check also
    // wraps the longitude in place, so it matters even for a good latitude: 190 is stored as -170.
    Position<double>::Set(longitude, latitude, 0.0, kMeter);
    if (!LatitudeInRange()) throw CError(-1, "Lattitude out of range", 3, kSource);
}

CGps::CGps(const SLatLong& ll) : CGps(ll.latitude, ll.longitude) {}

// Delegating to the default constructor gives every member its starting value before Set fills in
// the position.
CGps::CGps(int lat_deg, int lat_min, double lat_sec, int lon_deg, int lon_min, double lon_sec) : CGps() {
    zulu_ = std::tm{};
    Set(lat_deg, lat_min, lat_sec, lon_deg, lon_min, lon_sec, 0.0);
    if (!LatitudeInRange()) throw CError(-1, "Lattitude out of range", 3, kSource);
}

CGps::CGps(double northing, double easting, int zone, char letter)
    : internal_format_(GPS_FORMAT_UTM), output_format_(GPS_FORMAT_UTM), zone_(zone), letter_(letter) {
    Position<double>::Set(easting, northing, 0.0, kMeter);
}

CGps::CGps(const SUTM& utm) : CGps(utm.northing, utm.easting, utm.zone, utm.letter) {}

// A UTM position brings no zone with it, so zone_ and letter_ stay 0 until Zone or a UTM Set
// supplies them. Output starts as decimal degrees whatever the input format is.
CGps::CGps(const IPosition& position, EGPSFormat format)
    : Position<double>(position), internal_format_(format), output_format_(GPS_FORMAT_DD) {}

// The bases start from their defaults and Copy fills them. A copy therefore begins with the
// default collected time and verdict, while assignment leaves those of the target as they were.
CGps::CGps(const CGps& other) : IGPS(), Position<double>() {
    Copy(other);
}

CGps& CGps::Copy(const CGps& other) {
    if (this == &other) return *this;
    Position<double>::Set(other.X(kMeter), other.Y(kMeter), other.Z(kMeter), kMeter);
    Trace(other.Trace());
    quality_ = other.quality_;
    satellites_ = other.satellites_;
    hdop_ = other.hdop_;
    geoid_separation_ = other.geoid_separation_;
    internal_format_ = other.internal_format_;
    output_format_ = other.output_format_;
    zone_ = other.zone_;
    letter_ = other.letter_;
    zulu_ = other.zulu_;
    return *this;
}

// --- setters --------------------------------------------------------------------------------------------

void CGps::Set(const SLatLong& ll, double elevation) {
    Set(ll.latitude, ll.longitude, elevation);
}

// The values and both formats are already switched when the check throws, so a caller that catches
// the error holds a fix in degrees with the bad latitude.
void CGps::Set(double latitude, double longitude, double elevation) {
    Position<double>::Set(longitude, latitude, elevation, kMeter);
    internal_format_ = output_format_ = GPS_FORMAT_DD;
    if (!LatitudeInRange()) throw CError(-1, "Lattitude out of range", 3, kSource);
}

// Easting comes first here, unlike in the UTM constructor. The elevation is kept, and neither zone
// nor letter is checked; Valid does that later.
void CGps::Set(double easting, double northing, int zone, char letter) {
    X(easting, kMeter);
    Y(northing, kMeter);
    zone_ = zone;
    letter_ = letter;
    internal_format_ = output_format_ = GPS_FORMAT_UTM;
}

void CGps::Set(const SUTM& utm) {
    Set(utm.easting, utm.northing, utm.zone, utm.letter);
}

// The parts are added with their own signs: 43, 30, 0 gives 43.5, and -43.5 takes -43 and -30.
void CGps::Set(int lat_deg, int lat_min, double lat_sec, int lon_deg, int lon_min, double lon_sec,
               double elevation) {
    Set(lat_deg + lat_min / 60.0 + lat_sec / 3600.0, lon_deg + lon_min / 60.0 + lon_sec / 3600.0, elevation);
}

void CGps::Set(int lat_deg, double lat_min, int lon_deg, double lon_min, double elevation) {
    Set(lat_deg + lat_min / 60.0, lon_deg + lon_min / 60.0, elevation);
}

void CGps::SetLatLongDDM(double latitude, double longitude, double elevation) {
    Position<double>::Set(DDM2DD(longitude), DDM2DD(latitude), elevation, kMeter);
}

// Splits off the degrees as whole hundreds: 4807.038 gives 48 and 7.038 minutes, so 48.1173. The
// value must not be negative, because floor would round the degrees away from zero; ParseSentence
// applies the hemisphere sign afterwards for this reason.
double CGps::DDM2DD(double ddm) {
    const double a = std::floor(ddm / 100.0);
    return a + (ddm - 100.0 * a) / 60.0;
}

// --- conversions ----------------------------------------------------------------------------------------

bool CGps::Get(SUTM& utm, int ellipsoid) const {
    // Stored UTM values are returned unchecked and unconverted, and the ellipsoid is echoed as
    // passed, even when it is 0.
    if (internal_format_ == GPS_FORMAT_UTM) {
        utm.northing = Y(kMeter);
        utm.easting = X(kMeter);
        utm.zone = zone_;
        utm.letter = letter_;
        utm.ellipsoid = ellipsoid;
        return true;
    }
    const int used = EllipsoidOrDefault(ellipsoid);
    SLatLong ll{};
    ll.longitude = X(kMeter);
    ll.latitude = Y(kMeter);
    // Cleared first, so coordinates that are not finite yield zeros and false instead of the
    // caller's old contents.
    utm = SUTM{};
    // Coordinates that are not numbers ("nan" in a sentence) have no UTM form; the conversion is not asked.
    const bool ok =
        std::isfinite(ll.longitude) && std::isfinite(ll.latitude) && GPS_LLtoUTM(&ll, &utm, used) == 1;
    utm.ellipsoid = used;
    return ok;
}

bool CGps::Get(SLatLong& ll, int ellipsoid) const {
    if (internal_format_ == GPS_FORMAT_DD) {
        ll.longitude = X(kMeter);
        ll.latitude = Y(kMeter);
        return true;
    }
    // The way back to degrees depends on the stored zone and letter as well as on the coordinates.
    // When a coordinate is not finite, ll is not touched, which LatLongView relies on for its NaN
    // result.
    SUTM utm{};
    utm.northing = Y(kMeter);
    utm.easting = X(kMeter);
    utm.ellipsoid = EllipsoidOrDefault(ellipsoid);
    utm.zone = zone_;
    utm.letter = letter_;
    return std::isfinite(utm.northing) && std::isfinite(utm.easting) && GPS_UTMtoLL(&utm, &ll) == 1;
}

// In UTM form the UTM Get copies the stored values, otherwise it converts; the getters take its fields.
SUTM CGps::UtmView(int ellipsoid) const {
    SUTM utm{};
    Get(utm, ellipsoid);
    return utm;
}

// A failed conversion leaves its record unwritten; NaN then tells the caller there is no value.
SLatLong CGps::LatLongView(int ellipsoid) const {
    SLatLong ll{std::nan(""), std::nan("")};
    Get(ll, ellipsoid);
    return ll;
}

// Each of these getters runs a full conversion when the fix is held in the other form, so a caller
// that needs several values does better with one Get. For coordinates that are not finite the UTM
// getters give 0, the degree getters NaN.
double CGps::Northing(int ellipsoid) const {
    return UtmView(ellipsoid).northing;
}
double CGps::Easting(int ellipsoid) const {
    return UtmView(ellipsoid).easting;
}
int CGps::ZoneNumber(int ellipsoid) const {
    return UtmView(ellipsoid).zone;
}
char CGps::ZoneLetter(int ellipsoid) const {
    return UtmView(ellipsoid).letter;
}
double CGps::Lattitude(int ellipsoid) const {
    return LatLongView(ellipsoid).latitude;
}
double CGps::Longtitude(int ellipsoid) const {
    return LatLongView(ellipsoid).longitude;
}

// Ignored in degree form, where the zone is derived from the coordinates on each conversion.
void CGps::Zone(char letter, int zone) {
    if (internal_format_ != GPS_FORMAT_UTM) return;
    letter_ = letter;
    zone_ = zone;
}

// Works in either form, converting on WGS84 when the fix is held as UTM. The two letters treat
// zero differently: latitude 0 gives 'N', longitude 0 gives 'W'.
char CGps::NS() const {
    const double lat = internal_format_ == GPS_FORMAT_DD ? Y(kMeter) : Lattitude(kWgs84Ellipsoid);
    return DefinitelyLessThan(lat, 0.0, DBL_EPSILON) ? 'S' : 'N';
}

char CGps::EW() const {
    const double lon = internal_format_ == GPS_FORMAT_DD ? X(kMeter) : Longtitude(kWgs84Ellipsoid);
    return DefinitelyGreaterThan(lon, 0.0, DBL_EPSILON) ? 'E' : 'W';
}

// Changes X as well as testing Y. An out-of-range latitude returns before the longitude is
// touched. A NaN latitude passes both comparisons, which is why Valid tests for finite values
// separately.
bool CGps::LatitudeInRange() {
    const double lat = Y(kMeter);
    if (lat > 90.0 || lat < -90.0) return false;
    double lon = X(kMeter);
    if (std::isfinite(lon)) {
        // Large values are reduced first, because subtracting 360 from a huge double may not
        // change it and the loop would not end. 1000 becomes 280 here and -80 in the loop, while
        // 540 is left to the loop and ends at 180.
        if (std::fabs(lon) > 720.0) lon = std::fmod(lon, 360.0);
        while (DefinitelyGreaterThan(lon, 180.0, DBL_EPSILON)) lon -= 360.0;
        while (DefinitelyLessThan(lon, -180.0, DBL_EPSILON)) lon += 360.0;
        X(lon, kMeter);
    }
    return true;
}

// Not const, because the degree branch normalises the stored longitude on the way.
bool CGps::Valid() {
    if (internal_format_ == GPS_FORMAT_DD) {
        // A sentence can carry "nan" or "inf" as a number; such a fix is no usable position.
        return LatitudeInRange() && std::isfinite(X(kMeter)) && std::isfinite(Y(kMeter));
    }
    if (DefinitelyLessThan(X(kMeter), 0.0, DBL_EPSILON) || DefinitelyLessThan(Y(kMeter), 0.0, DBL_EPSILON))
        return false;
    if (zone_ < 1 || zone_ > 60) return false;
    // The test for 0 is needed because strchr also finds the terminating null. Lower-case letters
    // are rejected, so a letter must be stored in upper case.
    return letter_ != 0 && std::strchr(kZoneLetters, letter_) != nullptr;
}

// --- sentences ------------------------------------------------------------------------------------------

bool CGps::ValidChecksum(const char* sentence) {
    // A text without '*' passes before '$' is looked for, so the '$' is required only when there
    // is a checksum to compare.
    if (sentence == nullptr || *sentence == '\0') return false;
    const char* star = std::strrchr(sentence, '*');
    if (star == nullptr) return true;
    // Parsing stops at the first character that is no hex digit, so a trailing line end does no
    // harm.
    const long expected = std::strtol(star + 1, nullptr, 16);
    const char* dollar = std::strchr(sentence, '$');
    if (dollar == nullptr) return false;
    // A '*' that stands before the '$' does not end the sum, which then runs to the end of the
    // text. For "$AB*03" the sum is 0x41 ^ 0x42 = 0x03, a match.
    const char* stop = star > dollar ? star : sentence + std::strlen(sentence);
    unsigned char sum = 0;
    for (const char* p = dollar + 1; p < stop; ++p) sum ^= static_cast<unsigned char>(*p);
    return sum == expected;
}

namespace {

// Field checks of a GGA sentence. A receiver writes each field in one fixed form; anything else is a
// sentence garbled on the way, which must not become a position.

bool AllDigits(const std::string& text, size_t from, size_t to) {
    // An empty range fails, so a caller that allows an empty field must test for that first. The
    // caller also keeps `to` within the text.
    if (from >= to) return false;
    for (size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

/// Digits with at most one decimal point (and a leading minus when `sign`); at least one digit.
bool IsDecimal(const std::string& text, bool sign) {
    // "5." and ".5" pass, "." and "-" do not. A plus sign, an exponent and words such as "nan" are
    // refused too, though a number reader might accept them.
    size_t i = sign && !text.empty() && text[0] == '-' ? 1 : 0;
    bool digit = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            digit = true;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

/// hhmmss with optional decimals of the second, within a day (a leap second allowed).
bool IsTime(const std::string& text) {
    // The length is tested first so that the fixed positions below exist. "123519" and "123519."
    // both pass.
    if (text.size() < 6 || !AllDigits(text, 0, 6)) return false;
    if (text.size() > 6 && (text[6] != '.' || (text.size() > 7 && !AllDigits(text, 7, text.size()))))
        return false;
    const int hours = (text[0] - '0') * 10 + (text[1] - '0');
    const int minutes = (text[2] - '0') * 10 + (text[3] - '0');
    const int seconds = (text[4] - '0') * 10 + (text[5] - '0');
    return hours < 24 && minutes < 60 && seconds <= 60;
}

/// Degrees and minutes (degrees * 100 + minutes) with minutes below 60 and at most `limit` degrees.
bool IsDegreesMinutes(const std::string& text, double limit, double& value) {
    // The limit applies to degrees and minutes together: with a limit of 90, "9000.0" passes and
    // "9000.5" fails. `value` is written before the range is judged, so it counts only when the
    // result is true.
    if (!IsDecimal(text, false)) return false;
    value = NumberText::ToDouble(text);
    const double degrees = std::floor(value / 100.0);
    const double minutes = value - 100.0 * degrees;
    return minutes < 60.0 && degrees + minutes / 60.0 <= limit;
}

// The length test also keeps out empty text, whose null character strchr would find at the end of
// the letters.
bool IsHemisphere(const std::string& text, const char* letters) {
    return text.size() == 1 && std::strchr(letters, text[0]) != nullptr;
}

// An empty unit is accepted and then treated as metres, since HasFoot finds no F in it.
bool IsUnit(const std::string& text) {
    return text.empty() || IsHemisphere(text, "MmFf");
}

/// The fields of a GGA sentence, from the type to the station (which carries the checksum).
constexpr size_t kGgaFields = 15;

}  // namespace

bool CGps::ParseSentence(const char* sentence) {
    if (sentence == nullptr) return false;
    checksum_valid_ = ValidChecksum(sentence);
    // Set before any check so that each early return below reports a refusal without setting it
    // again.
    verdict_ = SentenceVerdict::Refused;
    if (!checksum_valid_) return false;

    CsvRow row;
    try {
        CSVFileDB::ParseCSV(sentence, row);
    } catch (const CError&) {
        return false;  // a sentence that cannot be split is no fix
    }
    std::vector<std::string> f;
    f.reserve(row.size());
    for (const std::any& cell : row) f.push_back(std::any_cast<std::string>(cell));

    // The two characters after '$' are left open, so "$GPGGA" and "$GNGGA" are both accepted.
    if (f.empty() || f[0].size() != 6 || f[0][0] != '$' || f[0].compare(3, 3, "GGA") != 0) {
        verdict_ = SentenceVerdict::NotGga;
        return false;
    }
    // A field missing or added anywhere shifts every field after it (the fix quality would take the
    // satellite count), so only the full count of fields is a sentence.
    if (f.size() != kGgaFields) return false;
    const std::string &time = f[1], &lat_text = f[2], &ns = f[3], &lon_text = f[4], &ew = f[5];
    // Nine digits are the most that surely fit in 32 bits (999999999 is below 2147483647).
    // AllDigits refuses an empty quality, so this field is needed even without a fix.
    if (!AllDigits(f[6], 0, f[6].size()) || f[6].size() > 9) return false;
    const int quality = ReadInt(f[6]);
    // A fix needs its time and both coordinates; a sentence without a fix may leave them empty.
    const bool fix = quality != GPS_FIX_INVALID;
    // With a fix each of these fields is checked even when empty, and the checks refuse empty
    // text. Without one, only a field that holds something is checked, and an empty coordinate
    // stays 0.
    const auto needed = [fix](const std::string& field) { return fix || !field.empty(); };
    double lat = 0.0, lon = 0.0;
    if (needed(time) && !IsTime(time)) return false;
    if (needed(lat_text) && !IsDegreesMinutes(lat_text, 90.0, lat)) return false;
    if (needed(ns) && !IsHemisphere(ns, "NSns")) return false;
    if (needed(lon_text) && !IsDegreesMinutes(lon_text, 180.0, lon)) return false;
    if (needed(ew) && !IsHemisphere(ew, "EWew")) return false;
    if (!f[7].empty() && (!AllDigits(f[7], 0, f[7].size()) || f[7].size() > 9)) return false;
    if (!f[8].empty() && !IsDecimal(f[8], false)) return false;
    if (!f[9].empty() && !IsDecimal(f[9], true)) return false;
    if (!IsUnit(f[10])) return false;
    if (!f[11].empty() && !IsDecimal(f[11], true)) return false;
    if (!IsUnit(f[12])) return false;

    // Storing starts here, after the last check that can refuse. An empty time, possible only
    // without a fix, keeps the earlier collected time.
    if (!time.empty()) GPSCollectedTime(time.c_str());
    // The unsigned values are converted first and negated afterwards, as DDM2DD needs: 12311.12
    // with W becomes 123.1853 and then -123.1853.
    SetLatLongDDM(lat, lon, 0.0);
    if (ns == "S" || ns == "s") Y(-Y(kMeter), kMeter);
    if (ew == "W" || ew == "w") X(-X(kMeter), kMeter);
    quality_ = static_cast<gps_fix_quality>(quality);
    // Empty optional fields read as 0, so a stored 0 can also mean that the sentence gave no
    // value.
    satellites_ = ReadInt(f[7]);
    hdop_ = static_cast<float>(ReadDouble(f[8]));
    // The number is stored as it stands and then replaced if its unit is feet: 100 with F ends as
    // about 30.48. The geoid separation below is handled the same way.
    Z(ReadDouble(f[9]), kMeter);
    if (HasFoot(f[10])) Z(Orlo::Convert(Z(kMeter), UNIT_TYPE::FOOT, UNIT_TYPE::METER, -1), kMeter);
    geoid_separation_ = static_cast<float>(ReadDouble(f[11]));
    if (HasFoot(f[12]))
        geoid_separation_ = static_cast<float>(
            Orlo::Convert(static_cast<double>(geoid_separation_), UNIT_TYPE::FOOT, UNIT_TYPE::METER, -1));
    // A well-formed sentence without a fix returns false although its fields are now stored; only
    // the verdict tells it from a refusal.
    verdict_ = fix ? SentenceVerdict::Fix : SentenceVerdict::NoFix;
    return fix;
}

// Sets only the three clock fields and leaves the date in zulu_ alone. Characters that are absent
// count as 0, so "0930" gives 9:30:00, and no range is checked.
void CGps::ZuluTime(const char* hhmmss) {
    zulu_.tm_hour = ReadInt(Field(hhmmss, 0, 2));
    zulu_.tm_min = ReadInt(Field(hhmmss, 2, 2));
    zulu_.tm_sec = ReadInt(Field(hhmmss, 4, 2));
}

// Seconds take five characters, so decimals past the second are cut. "123519.25" gives 43200 +
// 2100 + 19.25 = 45319.25.
void CGps::GPSCollectedTime(const char* hhmmss) {
    collected_time_ = ReadDouble(Field(hhmmss, 0, 2)) * 3600.0 + ReadDouble(Field(hhmmss, 2, 2)) * 60.0 +
                      ReadDouble(Field(hhmmss, 4, 5));
}

// --- zones ----------------------------------------------------------------------------------------------

std::optional<std::pair<int, char>> CGps::Zone(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::size_t used = 0;
    const long long zone = NumberText::ToInteger(text, &used);
    if (zone < 1 || zone > 60) return std::nullopt;
    // When the text ends after the number, text[used] is the string's null character, which the
    // letter test below rejects. Lower case is accepted, so "17t" gives (17, 'T').
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[used])));
    if (letter < 'C' || letter > 'X' || letter == 'I' || letter == 'O') return std::nullopt;
    return std::make_pair(static_cast<int>(zone), letter);
}

std::string CGps::Zone(const std::pair<int, char>& zone) {
    return NumberText::Integer(zone.first) + zone.second;
}

// --- streams --------------------------------------------------------------------------------------------

namespace {

constexpr char kDegree = '\xB0';  // the degree sign of the Latin-1 code page, as the files hold it

// The fraction is split twice: 48.5125 leaves 0.5125, which is 30.75 minutes, and 0.75 of a minute
// is 45 seconds, written 48, 30 and 45.0000. The precisions count decimals only because the caller
// has set fixed notation.
void WriteDms(std::ostream& out, double value, char hemisphere) {
    double whole = 0.0;
    const double fraction = std::modf(value, &whole);
    double minutes = 0.0;
    const double seconds = std::modf(fraction * 60.0, &minutes) * 60.0;
    out.precision(0);
    out << whole << kDegree << minutes << '\'';
    out.precision(4);
    out << seconds << '"' << hemisphere;
}

// Keeps the minutes undivided: 48.5125 is written as 48 degrees and 30.750000 minutes.
void WriteDdm(std::ostream& out, double value, char hemisphere) {
    double whole = 0.0;
    const double fraction = std::modf(value, &whole);
    out.precision(0);
    out << whole << kDegree;
    out.precision(6);
    out << fraction * 60.0 << '\'' << hemisphere;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const CGps& gps) {
    // The UTM and decimal-degree layouts use whatever precision the stream has, so a fix printed
    // after a DMS one on the same stream shows 4 decimals, after a DDM one 6.
    out.setf(std::ios::fixed, std::ios::floatfield);
    // The layout follows the output format alone; the getters convert when the fix is held in the
    // other form.
    switch (gps.OutputFormat()) {
        case GPS_FORMAT_UTM: {
            SUTM utm{};
            gps.Get(utm, kWgs84Ellipsoid);
            out << "E: " << utm.easting << ", N: " << utm.northing << ", Z: " << utm.zone << utm.letter;
            break;
        }
        case GPS_FORMAT_DMS:
            out << "Lat: ";
            WriteDms(out, gps.Lattitude(kWgs84Ellipsoid), gps.NS());
            out << ", Long: ";
            WriteDms(out, gps.Longtitude(kWgs84Ellipsoid), gps.EW());
            break;
        case GPS_FORMAT_DDM:
            out << "Lat: ";
            WriteDdm(out, gps.Lattitude(kWgs84Ellipsoid), gps.NS());
            out << ", Long: ";
            WriteDdm(out, gps.Longtitude(kWgs84Ellipsoid), gps.EW());
            break;
        case GPS_FORMAT_DD:
            out << "Lat: " << gps.Lattitude(kWgs84Ellipsoid) << kDegree << gps.NS()
                << ", Long: " << gps.Longtitude(kWgs84Ellipsoid) << kDegree << gps.EW();
            break;
    }
    return out;
}

std::istream& operator>>(std::istream& in, CGps& gps) {
    char line[512] = {};
    // A longer line sets the stream's fail bit, yet its first 511 characters are still parsed. The
    // stream state tells only about the read; whether the sentence gave a fix is seen from the
    // verdict.
    in.getline(line, sizeof line);
    gps.ParseSentence(line);
    return in;
}

}  // namespace Orlo
