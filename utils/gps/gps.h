#pragma once
// One GPS fix as the suite sees it: the fix data of a GGA sentence and the latitude/longitude and UTM views
// that every implementation offers.

#include <cstdint>
#include <ctime>

#include "utils/gps/ll2utm.h"

namespace Orlo {

/// The fix-quality number of a GGA sentence as received; 0 means no fix, other values are the receiver's.
enum gps_fix_quality : std::int32_t {
    GPS_FIX_INVALID = 0,
    GPS_FIX_GPS = 1,
    GPS_FIX_DGPS = 2,
};

/// A coordinate form. UTM and decimal degrees are storage forms; DMS and DDM are output forms only.
enum EGPSFormat : std::int32_t {
    GPS_FORMAT_UTM = 2,  ///< easting and northing in metres, zone number and letter
    GPS_FORMAT_DMS = 3,  ///< degrees, minutes and seconds
    GPS_FORMAT_DDM = 4,  ///< degrees and decimal minutes
    GPS_FORMAT_DD = 5,   ///< decimal degrees of longitude and latitude
};

/// The WGS-84 entry of the ellipsoid table, used wherever no ellipsoid is chosen.
inline constexpr int kWgs84Ellipsoid = 23;

/// A GPS fix: the fix data of the last sentence and conversions between latitude/longitude and UTM.
class IGPS {
public:
    IGPS() = default;
    IGPS(const IGPS&) = default;
    IGPS& operator=(const IGPS&) = default;
    virtual ~IGPS() = default;

    /// False when the last parsed sentence failed its checksum.
    bool ChecksumValid() const { return checksum_valid_; }
    gps_fix_quality Quality() const { return quality_; }
    int Satellites() const { return satellites_; }
    float HorizontalDilution() const { return hdop_; }
    /// Geoid separation in metres.
    float GeoidSeparation() const { return geoid_separation_; }
    const std::tm& ZuluTime() const { return zulu_; }
    void ZuluTime(const std::tm& time) { zulu_ = time; }

    virtual void Set(const SLatLong& ll, double elevation) = 0;
    virtual void Set(double latitude, double longitude, double elevation) = 0;
    virtual void Set(double easting, double northing, int zone, char letter) = 0;
    virtual void Set(const SUTM& utm) = 0;
    virtual bool Get(SLatLong& ll, int ellipsoid) const = 0;
    virtual bool Get(SUTM& utm, int ellipsoid) const = 0;
    virtual double Northing(int ellipsoid) const = 0;
    virtual double Easting(int ellipsoid) const = 0;
    virtual double Lattitude(int ellipsoid) const = 0;
    virtual double Longtitude(int ellipsoid) const = 0;
    /// Checks the coordinates; may normalise the longitude into -180..180.
    virtual bool Valid() = 0;
    virtual char ZoneLetter(int ellipsoid) const = 0;
    virtual int ZoneNumber(int ellipsoid) const = 0;
    virtual void Zone(char letter, int zone) = 0;

protected:
    std::tm zulu_{};
    gps_fix_quality quality_ = GPS_FIX_INVALID;
    std::int32_t satellites_ = 0;
    float hdop_ = 0.0f;
    float geoid_separation_ = 0.0f;
    bool checksum_valid_ = true;
};

}  // namespace Orlo
