#pragma once
// The GPS display format: the record the programs keep in their settings ("gps_config"), the token
// string the coordinate formatter fills from it, and the dialog that edits it.
//
// The record is nine integers and six double-quoted texts separated by commas:
//   show lat/long, form (0 deg-min-sec, 1 decimal degrees), hemisphere (0 none, 1 sign, 2 letter, 3 word),
//   lat/long decimals, show UTM, ellipsoid id, show zone letter, show zone number, UTM decimals,
//   "separator","latitude label","longitude label","easting label","northing label","zone label"
// A text holds at most 79 characters (a longer one is cut) and no double quote.

#include <QDialog>
#include <array>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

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

/// Runs the format dialog on `record`: 1 when OK changed it (the new record is stored), 7 when OK left it
/// as it was (the text is untouched), otherwise the dialog's result (2 for Cancel).
int ChangeGPSFormat(std::string& record, QWidget* parent = nullptr);

/// "Configure GPS Format...": latitude/longitude form and hemisphere display, the UTM parts, and a sample
/// position shown with the format as it is edited.
class DlgGPSConfig : public QDialog {
public:
    explicit DlgGPSConfig(const std::string& record, QWidget* parent = nullptr);
    ~DlgGPSConfig() override;

    /// The record the controls give, the kept fields and texts unchanged.
    std::string Record();
    /// The sample position as the current format shows it.
    QString SampleText() const;

    void accept() override;

    QCheckBox* LatLongCheck() const { return latLong_; }
    QRadioButton* DegMinSecRadio() const { return degMinSec_; }
    QRadioButton* DecimalRadio() const { return decimal_; }
    QComboBox* HemisphereCombo() const { return hemisphere_; }
    QCheckBox* UTMCheck() const { return utm_; }
    QComboBox* EllipsoidCombo() const { return ellipsoid_; }
    QCheckBox* ZoneLetterCheck() const { return zoneLetter_; }
    QCheckBox* ZoneNumberCheck() const { return zoneNumber_; }

private:
    void TakeControls();
    void ShowFields();
    void EnableControls();
    void RefreshSample();

    SGPSFormat format_;
    QCheckBox* latLong_;
    QRadioButton* degMinSec_;
    QRadioButton* decimal_;
    QButtonGroup* form_;
    QLabel* hemisphereLabel_;
    QComboBox* hemisphere_;
    QCheckBox* utm_;
    QLabel* ellipsoidLabel_;
    QComboBox* ellipsoid_;
    QCheckBox* zoneLetter_;
    QCheckBox* zoneNumber_;
    QLabel* sample_;
    bool showing_ = false;
};

}  // namespace Orlo
