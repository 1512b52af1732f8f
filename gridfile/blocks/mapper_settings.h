#pragma once
// The slice viewer's LocalWorld_Settings sub-block of a grid file: the link between the grid's local
// coordinates and GPS coordinates, a few import flags and the GPS display format.

#include <string>

#include "utils/core/units/measure.h"

namespace Orlo {

class QrbJql;
namespace Transform {
struct SCoordinateRelationship;
}

/// The LocalWorld_Settings sub-block in memory; each member is named after the element that carries it.
class JqlVadroMapperSettings {
public:
    JqlVadroMapperSettings() = default;
    JqlVadroMapperSettings(const JqlVadroMapperSettings&) = default;
    JqlVadroMapperSettings& operator=(const JqlVadroMapperSettings&) = default;
    virtual ~JqlVadroMapperSettings();

    bool GpsEnabled() const { return EnableGPS == 1; }
    /// The control points are UTM (in the zone of `Zone`) for any kind but 0, which is latitude and
    /// longitude.
    bool PointsInUtm() const { return LocalWorld_Settings != 0; }
    /// True when the block exists. Each element is read on its own: a missing one, or a flag that does not
    /// read, keeps its member's value. A number that does not convert throws CError -39 (source
    /// "qrb_jql").
    bool Read(QrbJql& document);
    /// Writes every element (reals with 17 significant digits), creating the block when missing.
    bool Write(QrbJql& document) const;
    /// The GPS (source) to grid (destination) relationship that the settings describe.
    void GetGpsToDataRelationship(Transform::SCoordinateRelationship& relationship) const;
    void SetGpsToDataRelationship(const Transform::SCoordinateRelationship& relationship);

    bool AutoImport = false;
    bool FiducialsNotImported = false;
    std::string GPSConfiguration = R"(1,1,2,5,0,23,1,1,2,", ","Lat: ","Long: ","E: ","N: ","Z: ")";
    int LocalWorld_Settings = 0;  ///< 0: the points are latitude and longitude; any other kind UTM
    int EnableGPS = 0;
    bool TwoPointDefinition = false;
    bool Ratio_CHeckBox = true;
    bool Fit_Grid = false;
    std::string Zone;
    int zone_number = 17;
    char zone_letter = 'T';
    double Shift_X = 0.0;
    double Shift_Y = 0.0;
    double Rotation = 0.0;  ///< degrees
    double Local_X_P1 = 0.0;
    double Local_Y_P1 = 0.0;
    double EASTING_LATITUDE_P1 = 0.0;
    double NORTHING_LONGITUDE_P1 = 0.0;
    std::string Zone1;
    double Local_X_P2 = 0.0;
    double Local_Y_P2 = 1.0;
    double EASTING_LATITUDE_P2 = 0.0;
    double NORTHING_LONGITUDE_P2 = 1.0;
    std::string Zone2;
    Enum<UNIT_TYPE> Unit{UNIT_TYPE::METER};
};

}  // namespace Orlo
