#pragma once
// A GPS fix that is also a position: longitude/latitude in degrees or UTM easting/northing in metres,
// converted to the other form on demand, read from NMEA GGA sentences and printed in four layouts.

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>

#include "utils/core/geometry/position.h"
#include "utils/gps/gps.h"

namespace Orlo {

/// One GPS fix. X and Y hold longitude and latitude (internal format 5) or easting and northing (format 2);
/// Z is the elevation in metres. The position base always receives metres, so degrees pass unconverted.
class CGps : public IGPS, public Position<double> {
public:
    static constexpr double kDefaultLatitude = 51.427222222222;

    /// Throws CError (-1, "Lattitude out of range") when the latitude lies beyond +-90.
    explicit CGps(double latitude = kDefaultLatitude, double longitude = 0.0);
    explicit CGps(const SLatLong& ll);
    CGps(int lat_deg, int lat_min, double lat_sec, int lon_deg, int lon_min, double lon_sec);
    /// UTM form; note the northing comes first. No check is made.
    CGps(double northing, double easting, int zone, char letter);
    explicit CGps(const SUTM& utm);
    /// Copies the position's coordinates and trace; `format` says what X and Y hold.
    CGps(const IPosition& position, EGPSFormat format);
    CGps(const CGps& other);
    CGps& operator=(const CGps& other) { return Copy(other); }
    ~CGps() override = default;

    using IGPS::ZuluTime;
    using Position<double>::Set;
    using Position<double>::Valid;  // the const form: the stored x is a number

    void Set(const SLatLong& ll, double elevation) override;
    /// Switches to decimal degrees; throws CError when the latitude lies beyond +-90 (values stay stored).
    void Set(double latitude, double longitude, double elevation) override;
    void Set(double easting, double northing, int zone, char letter) override;
    void Set(const SUTM& utm) override;
    void Set(int lat_deg, int lat_min, double lat_sec, int lon_deg, int lon_min, double lon_sec,
             double elevation);
    void Set(int lat_deg, double lat_min, int lon_deg, double lon_min, double elevation);
    /// Both values in NMEA degrees-and-minutes (ddmm.mmmm); formats unchanged, no check.
    void SetLatLongDDM(double latitude, double longitude, double elevation);
    static double DDM2DD(double ddm);

    void SetInternalFormat(EGPSFormat format) { internal_format_ = format; }
    EGPSFormat InternalFormat() const { return internal_format_; }
    EGPSFormat OutputFormat() const { return output_format_; }
    void OutputFormat(EGPSFormat format) { output_format_ = format; }

    bool Get(SLatLong& ll, int ellipsoid) const override;
    bool Get(SUTM& utm, int ellipsoid) const override;
    double Northing(int ellipsoid) const override;
    double Easting(int ellipsoid) const override;
    double Lattitude(int ellipsoid) const override;
    double Longtitude(int ellipsoid) const override;
    bool Valid() override;
    char ZoneLetter(int ellipsoid) const override;
    int ZoneNumber(int ellipsoid) const override;
    void Zone(char letter, int zone) override;

    /// 'S' when the latitude is definitely below 0, else 'N'.
    char NS() const;
    /// 'E' when the longitude is definitely above 0, else 'W'.
    char EW() const;

    /// What the last `ParseSentence` made of its sentence.
    enum class SentenceVerdict {
        Fix,     ///< a well-formed GGA sentence with a non-zero fix quality
        NoFix,   ///< a well-formed GGA sentence with fix quality 0; its fields are stored
        NotGga,  ///< another sentence type; nothing is stored
        Refused  ///< a failed checksum, or a GGA sentence with a missing, extra or impossible field
    };

    /// Parses a GGA sentence into this fix. True when it is a well-formed GGA sentence with a non-zero fix
    /// quality. A sentence that fails its checksum, or whose fields are missing, shifted, empty where a
    /// fix needs them or out of range (minutes of 60, latitude past 90, longitude past 180, a hemisphere
    /// other than N/S and E/W) is refused: false, and nothing of it is stored, not even its time. The
    /// checksum flag and `Verdict` tell about this sentence alone.
    bool ParseSentence(const char* sentence);
    SentenceVerdict Verdict() const { return verdict_; }
    /// Sets hours, minutes and seconds of the zulu time from hhmmss.
    void ZuluTime(const char* hhmmss);
    /// Sets the collected time (seconds after midnight UTC) from hhmmss.ss.
    void GPSCollectedTime(const char* hhmmss);
    double GPSCollectedTime() const { return collected_time_; }

    /// Parses a zone designation such as "17T"; empty when the text is not one.
    static std::optional<std::pair<int, char>> Zone(const std::string& text);
    /// Formats a zone designation: (17, 'T') gives "17T".
    static std::string Zone(const std::pair<int, char>& zone);

    /// Copies coordinates, trace, fix data, formats, zone and zulu time; not the checksum flag or the
    /// collected time.
    CGps& Copy(const CGps& other);

    /// The sentence checksum rule: the XOR of the bytes between '$' and the last '*' equals the hex number
    /// after it; a text without '*' passes, one without '$' fails.
    static bool ValidChecksum(const char* sentence);

private:
    SUTM UtmView(int ellipsoid) const;
    SLatLong LatLongView(int ellipsoid) const;
    /// False when the latitude lies beyond +-90; brings a finite longitude into -180..180.
    bool LatitudeInRange();

    EGPSFormat internal_format_ = GPS_FORMAT_DD;
    EGPSFormat output_format_ = GPS_FORMAT_DD;
    int zone_ = 0;
    char letter_ = 0;
    double collected_time_ = 0.0;
    SentenceVerdict verdict_ = SentenceVerdict::NotGga;
};

/// A fix in UTM terms.
class CUtm : public CGps {
public:
    using CGps::CGps;
    CUtm() = default;
    double X(int ellipsoid) const { return Easting(ellipsoid); }
    double Y(int ellipsoid) const { return Northing(ellipsoid); }
    using CGps::X;
    using CGps::Y;
};

/// Writes the fix in its output format (sets the stream's fixed notation; precision changes stay).
std::ostream& operator<<(std::ostream& out, const CGps& gps);
/// Reads one line of at most 511 characters and parses it as a sentence; the parse result is dropped.
std::istream& operator>>(std::istream& in, CGps& gps);

}  // namespace Orlo
