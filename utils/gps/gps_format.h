#pragma once
// The GPS display format: the record the programs keep in their settings ("gps_config") and the token
// string the coordinate formatter (GPS_FormatCoordinateString) fills from it. The dialog that edits the
// record lives with the shared dialogs; reading it needs no window.
//
// The record is nine integers and six double-quoted texts separated by commas:
//   show lat/long, form (0 deg-min-sec, 1 decimal degrees), hemisphere (0 none, 1 sign, 2 letter, 3 word),
//   lat/long decimals, show UTM, ellipsoid id, show zone letter, show zone number, UTM decimals,
//   "separator","latitude label","longitude label","easting label","northing label","zone label"
// A text holds at most 79 characters (a longer one is cut) and no double quote.

#include <array>
#include <string>

namespace Orlo {

/// The record the programs start from: decimal degrees with 7 decimals and a hemisphere letter, no UTM.
inline constexpr char kDefaultGPSFormat[] = R"(1,1,2,5,0,23,1,1,2,", ","Lat: ","Long: ","E: ","N: ","Z: ")";

/// The fields of a GPS format record.
struct SGPSFormat {
    enum { kMaxText = 79 };
    int showLatLong = 0, decimalDegrees = 0, hemisphere = 0, latLongDecimals = 0;
    int showUTM = 0, ellipsoid = 0, showZoneLetter = 0, showZoneNumber = 0, utmDecimals = 0;
    /// Separator and the latitude, longitude, easting, northing and zone labels.
    std::array<std::string, 6> texts;

    /// Reads `record` over these fields in order; reading stops at the first field that does not parse
    /// (an empty text included), leaving it and the later fields as they were. A text over kMaxText
    /// characters is cut to them.
    void Read(const char* record);
    /// The record text.
    std::string Write() const;
    /// The token string of this format (see BuildGPSFormatString).
    std::string Tokens() const;
};

/// Builds the token string that GPS_FormatCoordinateString fills from the format `record`; a record that
/// does not parse completely leaves its unread fields at zero. Field 6 (the ellipsoid) is stored through
/// `ellipsoid` when given. The degree sign is the byte 0xB0, as stored records hold it.
void BuildGPSFormatString(const char* record, std::string& tokens, int* ellipsoid = nullptr);

}  // namespace Orlo
