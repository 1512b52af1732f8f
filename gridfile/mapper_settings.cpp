/*
 * Carries the coordinate settings of a grid between their block in the grid file, the fields of
 * JqlVadroMapperSettings and a Transform relationship. On the way in, Read fills the fields and
 * GetGpsToDataRelationship turns them into a relationship; on the way out,
 * SetGpsToDataRelationship fills the fields and Write stores them. Read and Write move the cursor
 * of the QrbJql they are given, while the two conversions touch no document, so they work on
 * whatever the fields hold at that moment.
 */
#include "gridfile/mapper_settings.h"

#include <filesystem>

#include "gridfile/qrb_jql.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/number_text.h"
#include "utils/gps/cgps.h"

namespace Orlo {
namespace {

// The leading separator makes GotoNode climb to the top of the document first, so Read and Write
// work from any cursor position.
const std::filesystem::path kBlockPath =
    std::filesystem::path("/ORLO_JQL") / "VADRO_Mapper_Settings" / "LocalWorld_Settings";

// Restores the document's number form however the write ends.
class ExactNumbers {
public:
    // Keeps a reference to the caller's flag, which must outlive this object. While the flag is
    // false, QrbJql::NumberText writes 17 significant digits instead of the shortest form: 0.1
    // becomes 0.10000000000000001.
    explicit ExactNumbers(bool& flag) : flag_(flag), saved_(flag) { flag_ = false; }
    ~ExactNumbers() { flag_ = saved_; }
    ExactNumbers(const ExactNumbers&) = delete;
    ExactNumbers& operator=(const ExactNumbers&) = delete;

private:
    bool& flag_;
    bool saved_;
};

}  // namespace

JqlVadroMapperSettings::~JqlVadroMapperSettings() = default;

// False without a settings block, with no field changed. Otherwise the children are read in a
// chain that stops at the first one missing: fields before it have the file's values, fields after
// it keep what they held, apart from those set below the chain. With Fit_Grid missing,
// Ratio_CHeckBox is new, Shift_X is old and the result is false. A number that does not convert
// throws from GetSubNodeValue instead of ending the chain.
bool JqlVadroMapperSettings::Read(QrbJql& d) {
    if (!d.GotoNode(kBlockPath, false)) return false;
    int local_world = LocalWorld_Settings;
    int enable_gps = EnableGPS;
    // The chain may stop before it reaches these two values, so each has its own flag to tell a
    // value from the file from the one it started with.
    bool local_world_read = false;
    bool enable_gps_read = false;
    std::string unit_text;
    bool unit_read = false;

    bool ok = d.GetSubNodeValue(AutoImport, "AutoImport", nullptr) &&
              d.GetSubNodeValue(FiducialsNotImported, "FiducialsNotImported", nullptr) &&
              d.GetSubNodeText(GPSConfiguration, "GPSConfiguration", nullptr) &&
              (local_world_read = d.GetSubNodeValue(local_world, "LocalWorld_Settings", nullptr)) &&
              (enable_gps_read = d.GetSubNodeValue(enable_gps, "EnableGPS", nullptr)) &&
              d.GetSubNodeValue(TwoPointDefinition, "TwoPointDefinition", nullptr) &&
              d.GetSubNodeValue(Ratio_CHeckBox, "Ratio_CHeckBox", nullptr) &&
              d.GetSubNodeValue(Fit_Grid, "Fit_Grid", nullptr);
    // Read into a local because GetSubNodeText clears its output even when the child is missing;
    // reading straight into Zone would wipe the old text. Zone1 and Zone2 are handled the same
    // way.
    std::string zone_text;
    ok = ok && d.GetSubNodeText(zone_text, "Zone", nullptr);
    if (ok) Zone = zone_text;
    ok = ok && d.GetSubNodeValue(Shift_X, "Shift_X", nullptr) &&
         d.GetSubNodeValue(Shift_Y, "Shift_Y", nullptr) && d.GetSubNodeValue(Rotation, "Rotation", nullptr) &&
         d.GetSubNodeValue(Local_X_P1, "Local_X_P1", nullptr) &&
         d.GetSubNodeValue(Local_Y_P1, "Local_Y_P1", nullptr) &&
         d.GetSubNodeValue(EASTING_LATITUDE_P1, "EASTING_LATITUDE_P1", nullptr) &&
         d.GetSubNodeValue(NORTHING_LONGITUDE_P1, "NORTHING_LONGITUDE_P1", nullptr);
    std::string zone1, zone2;
    ok = ok && d.GetSubNodeText(zone1, "Zone1", nullptr);
    if (ok) Zone1 = zone1;
    ok = ok && d.GetSubNodeValue(Local_X_P2, "Local_X_P2", nullptr) &&
         d.GetSubNodeValue(Local_Y_P2, "Local_Y_P2", nullptr) &&
         d.GetSubNodeValue(EASTING_LATITUDE_P2, "EASTING_LATITUDE_P2", nullptr) &&
         d.GetSubNodeValue(NORTHING_LONGITUDE_P2, "NORTHING_LONGITUDE_P2", nullptr);
    ok = ok && d.GetSubNodeText(zone2, "Zone2", nullptr);
    if (ok) Zone2 = zone2;
    // Unit is the last link of the chain, so this flag is true only when every child before it was
    // read too, which is why it serves as the result of the whole read.
    unit_read = ok && d.GetSubNodeText(unit_text, "Unit", nullptr);

    // Unlike the other fields, these two fall back to 0 when they were not read, whatever they
    // held before the call.
    LocalWorld_Settings = local_world_read ? local_world : 0;
    EnableGPS = enable_gps_read ? enable_gps : 0;
    // The number and letter are derived afresh from Zone, even after a broken chain, so they match
    // the text the field holds now. A zone that does not parse leaves -1 and no letter.
    zone_number = -1;
    zone_letter = '\0';
    if (!Zone.empty()) {
        if (auto zone = CGps::Zone(Zone)) {
            zone_number = zone->first;
            zone_letter = zone->second;
        }
    }
    Unit = CMeasure::StringToUnit(unit_read ? unit_text : std::string(), false);
    return unit_read;
}

// Creates the block when it is missing and writes the children in a fixed order, stopping at the
// first failure; children written before it stay in the document. Each SetSubNode call returns the
// cursor to the block, which the next call in the chain relies on.
bool JqlVadroMapperSettings::Write(QrbJql& d) const {
    ExactNumbers exact(d.float_numbers_);
    if (!d.GotoNode(kBlockPath, true)) return false;
    // The Zone element is made from the number and letter, not from the Zone string. Without a
    // letter the number stands alone, so 17 is written as "17".
    const std::string zone = zone_letter ? CGps::Zone(std::make_pair(zone_number, zone_letter))
                                         : Orlo::NumberText::Integer(zone_number);
    return d.SetSubNodeValue(AutoImport, "AutoImport", nullptr) &&
           d.SetSubNodeValue(FiducialsNotImported, "FiducialsNotImported", nullptr) &&
           d.SetSubNodeText(GPSConfiguration, "GPSConfiguration", nullptr) &&
           d.SetSubNodeValue(LocalWorld_Settings, "LocalWorld_Settings", nullptr) &&
           d.SetSubNodeValue(EnableGPS, "EnableGPS", nullptr) &&
           d.SetSubNodeValue(TwoPointDefinition, "TwoPointDefinition", nullptr) &&
           d.SetSubNodeValue(Ratio_CHeckBox, "Ratio_CHeckBox", nullptr) &&
           d.SetSubNodeValue(Fit_Grid, "Fit_Grid", nullptr) && d.SetSubNodeText(zone, "Zone", nullptr) &&
           d.SetSubNodeValue(Shift_X, "Shift_X", nullptr) && d.SetSubNodeValue(Shift_Y, "Shift_Y", nullptr) &&
           d.SetSubNodeValue(Rotation, "Rotation", nullptr) &&
           d.SetSubNodeValue(Local_X_P1, "Local_X_P1", nullptr) &&
           d.SetSubNodeValue(Local_Y_P1, "Local_Y_P1", nullptr) &&
           d.SetSubNodeValue(EASTING_LATITUDE_P1, "EASTING_LATITUDE_P1", nullptr) &&
           d.SetSubNodeValue(NORTHING_LONGITUDE_P1, "NORTHING_LONGITUDE_P1", nullptr) &&
           d.SetSubNodeText(Zone1, "Zone1", nullptr) &&
           d.SetSubNodeValue(Local_X_P2, "Local_X_P2", nullptr) &&
           d.SetSubNodeValue(Local_Y_P2, "Local_Y_P2", nullptr) &&
           d.SetSubNodeValue(EASTING_LATITUDE_P2, "EASTING_LATITUDE_P2", nullptr) &&
           d.SetSubNodeValue(NORTHING_LONGITUDE_P2, "NORTHING_LONGITUDE_P2", nullptr) &&
           d.SetSubNodeText(Zone2, "Zone2", nullptr) &&
           d.SetSubNodeText(CMeasure::UnitToString(Unit), "Unit", nullptr);
}

void JqlVadroMapperSettings::GetGpsToDataRelationship(Transform::SCoordinateRelationship& r) const {
    using Transform::CCoordinateRelationship;
    // Local coordinates are held in Unit and the relationship wants metres. A Local_X_P1 of 10 in
    // feet gives a factor of 0.3048 and a destination x of 3.048.
    double factor = 1.0;
    CMeasure::GetConversionFactor(Unit, UNIT_TYPE::METER, factor);
    r.derived_parameter = TwoPointDefinition
                              ? Transform::SCoordinateRelationship::EType::eDestinationOrientation
                              : Transform::SCoordinateRelationship::EType::eSecondarySource;
    // The block and the relationship count the angle in opposite directions: a Rotation of 30
    // becomes -30 here, and SetGpsToDataRelationship reverses the sign again.
    r.destination_orientation_angle_deg(-Rotation);
    S2DPoint primary(EASTING_LATITUDE_P1, NORTHING_LONGITUDE_P1);
    S2DPoint secondary(EASTING_LATITUDE_P2, NORTHING_LONGITUDE_P2);
    // With 1 the two points are UTM eastings and northings and are converted to latitude and
    // longitude; with any other value they pass through unchanged. Both points use the one zone
    // parsed from Zone; Zone1 and Zone2 play no part.
    if (LocalWorld_Settings == 1) {
        primary = CCoordinateRelationship::UtmToLatLong(primary, zone_number, zone_letter);
        secondary = CCoordinateRelationship::UtmToLatLong(secondary, zone_number, zone_letter);
    }
    r.primary_source = primary;
    r.secondary_source = secondary;
    r.primary_destination = S2DPoint(factor * Local_X_P1, factor * Local_Y_P1);
    r.secondary_destination = S2DPoint(factor * Local_X_P2, factor * Local_Y_P2);
}

// The reverse of GetGpsToDataRelationship, always in its simplest form: latitude and longitude for
// the source points and metres for the local ones, so reading the fields back needs neither a zone
// nor a scale. Fields not named here, such as AutoImport and Fit_Grid, keep their values.
void JqlVadroMapperSettings::SetGpsToDataRelationship(const Transform::SCoordinateRelationship& r) {
    if (r.derived_parameter == Transform::SCoordinateRelationship::EType::eDestinationOrientation) {
        TwoPointDefinition = true;
        Ratio_CHeckBox = true;
    } else {
        TwoPointDefinition = false;
    }
    Rotation = -r.destination_orientation_angle_deg();
    EASTING_LATITUDE_P1 = r.primary_source.x;
    NORTHING_LONGITUDE_P1 = r.primary_source.y;
    EASTING_LATITUDE_P2 = r.secondary_source.x;
    NORTHING_LONGITUDE_P2 = r.secondary_source.y;
    // LatLongToUtm is handed the zone fields along with the primary point. Write later builds the
    // Zone text from these two fields, so they must belong to the same point as Shift_X and
    // Shift_Y.
    zone_number = 0;
    zone_letter = '\0';
    const S2DPoint utm =
        Transform::CCoordinateRelationship::LatLongToUtm(r.primary_source, zone_number, zone_letter);
    Shift_X = utm.x;
    Shift_Y = utm.y;
    Zone1 = "0";
    Zone2 = "0";
    // Marks the source points as latitude and longitude. A 1 here would make
    // GetGpsToDataRelationship convert them as if they were UTM.
    LocalWorld_Settings = 0;
    Unit = UNIT_TYPE::METER;
    Local_X_P1 = r.primary_destination.x;
    Local_Y_P1 = r.primary_destination.y;
    Local_X_P2 = r.secondary_destination.x;
    Local_Y_P2 = r.secondary_destination.y;
    EnableGPS = 1;
}

}  // namespace Orlo
