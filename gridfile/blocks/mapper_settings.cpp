/*
 * Moves the LocalWorld_Settings block between a grid document and memory, and converts it to and
 * from a coordinate relationship whose source is GPS and whose destination is the local grid. Read
 * and Write share one node path and use the member names as element names. The zone exists both as
 * text and as a number with a letter; Read derives the pair from the text, while Write builds the
 * text from the pair. The relationship works in latitude, longitude and metres, so the getter
 * converts what is stored in UTM or another length unit.
 */
#include "gridfile/blocks/mapper_settings.h"

#include <filesystem>

#include "gridfile/qrb_jql.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/units/number_text.h"
#include "utils/gps/cgps.h"

namespace Orlo {
namespace {

// The last node on the path shares its name with an element inside it, LocalWorld_Settings, which
// holds the kind of the control points.
const std::filesystem::path kBlockPath =
    std::filesystem::path("/ORLO_JQL") / "VADRO_Mapper_Settings" / "LocalWorld_Settings";

// Restores the document's number form however the write ends.
class ExactNumbers {
public:
    // Saves the flag and clears it for the lifetime of the object. Copies are forbidden because a
    // second destructor would write the saved state back another time.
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

bool JqlVadroMapperSettings::Read(QrbJql& d) {
    // With false the node is looked up but not created, so a document without the block stays as
    // it is and the members keep their values.
    if (!d.GotoNode(kBlockPath, false)) return false;
    // Each element is read on its own: one the file lacks keeps its default and the others are still
    // read. The slice viewer, which owns this block, leaves Zone out when no zone is stated, and its
    // shift, rotation and points must not be lost for that.
    auto text = [&d](std::string& member, const char* name) {
        // Read into a local first, so the member changes only after the read has succeeded.
        std::string value;
        if (d.GetSubNodeText(value, name, nullptr)) member = value;
    };
    d.GetSubNodeValue(AutoImport, "AutoImport", nullptr);
    d.GetSubNodeValue(FiducialsNotImported, "FiducialsNotImported", nullptr);
    text(GPSConfiguration, "GPSConfiguration");
    d.GetSubNodeValue(LocalWorld_Settings, "LocalWorld_Settings", nullptr);
    d.GetSubNodeValue(EnableGPS, "EnableGPS", nullptr);
    d.GetSubNodeValue(TwoPointDefinition, "TwoPointDefinition", nullptr);
    d.GetSubNodeValue(Ratio_CHeckBox, "Ratio_CHeckBox", nullptr);
    d.GetSubNodeValue(Fit_Grid, "Fit_Grid", nullptr);
    text(Zone, "Zone");
    d.GetSubNodeValue(Shift_X, "Shift_X", nullptr);
    d.GetSubNodeValue(Shift_Y, "Shift_Y", nullptr);
    d.GetSubNodeValue(Rotation, "Rotation", nullptr);
    d.GetSubNodeValue(Local_X_P1, "Local_X_P1", nullptr);
    d.GetSubNodeValue(Local_Y_P1, "Local_Y_P1", nullptr);
    d.GetSubNodeValue(EASTING_LATITUDE_P1, "EASTING_LATITUDE_P1", nullptr);
    d.GetSubNodeValue(NORTHING_LONGITUDE_P1, "NORTHING_LONGITUDE_P1", nullptr);
    text(Zone1, "Zone1");
    d.GetSubNodeValue(Local_X_P2, "Local_X_P2", nullptr);
    d.GetSubNodeValue(Local_Y_P2, "Local_Y_P2", nullptr);
    d.GetSubNodeValue(EASTING_LATITUDE_P2, "EASTING_LATITUDE_P2", nullptr);
    d.GetSubNodeValue(NORTHING_LONGITUDE_P2, "NORTHING_LONGITUDE_P2", nullptr);
    text(Zone2, "Zone2");
    std::string unit_text;
    if (d.GetSubNodeText(unit_text, "Unit", nullptr)) Unit = CMeasure::StringToUnit(unit_text, false);

    // The pair is derived anew on each successful Read, and the defaults of 17 and T do not
    // survive one. An empty or unrecognised Zone leaves -1 and no letter, which Write then
    // recognises by the missing letter.
    zone_number = -1;
    zone_letter = '\0';
    if (!Zone.empty()) {
        if (auto zone = CGps::Zone(Zone)) {
            zone_number = zone->first;
            zone_letter = zone->second;
        }
    }
    return true;
}

bool JqlVadroMapperSettings::Write(QrbJql& d) const {
    // Must stand before the first write, since the reals below are written in the form this flag
    // selects. The destructor puts the flag back on both returns and on an exception.
    ExactNumbers exact(d.float_numbers_);
    if (!d.GotoNode(kBlockPath, true)) return false;
    // Built from the pair and not from the Zone member, which SetGpsToDataRelationship does not
    // update. Without a letter the bare number is written, such as "-1" after reading a block that
    // states no zone.
    const std::string zone = zone_letter ? CGps::Zone(std::make_pair(zone_number, zone_letter))
                                         : Orlo::NumberText::Integer(zone_number);
    // The chain stops at the first element that fails. Elements set before it stay in the
    // document, so a false result can leave the block partly updated.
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

// Leaves the settings unchanged and fills the caller's relationship. Shift_X, Shift_Y, Zone1 and
// Zone2 take no part in it.
void JqlVadroMapperSettings::GetGpsToDataRelationship(Transform::SCoordinateRelationship& r) const {
    using Transform::CCoordinateRelationship;
    double factor = 1.0;
    // Gives metres per stored unit, applied to the local points below. With a factor of 0.3048, a
    // local X of 10 becomes 3.048.
    CMeasure::GetConversionFactor(Unit, UNIT_TYPE::METER, factor);
    r.derived_parameter = TwoPointDefinition
                              ? Transform::SCoordinateRelationship::EType::eDestinationOrientation
                              : Transform::SCoordinateRelationship::EType::eSecondarySource;
    // The two sides count the angle in opposite directions: a stored Rotation of 30 becomes -30
    // here, and the setter negates it again, so a round trip keeps the value.
    r.destination_orientation_angle_deg(-Rotation);
    S2DPoint primary(EASTING_LATITUDE_P1, NORTHING_LONGITUDE_P1);
    S2DPoint secondary(EASTING_LATITUDE_P2, NORTHING_LONGITUDE_P2);
    // Both points are converted with the one zone pair, so they have to lie in the same zone's
    // coordinates. In the other kind, x is already latitude and y longitude.
    if (PointsInUtm()) {
        primary = CCoordinateRelationship::UtmToLatLong(primary, zone_number, zone_letter);
        secondary = CCoordinateRelationship::UtmToLatLong(secondary, zone_number, zone_letter);
    }
    r.primary_source = primary;
    r.secondary_source = secondary;
    r.primary_destination = S2DPoint(factor * Local_X_P1, factor * Local_Y_P1);
    r.secondary_destination = S2DPoint(factor * Local_X_P2, factor * Local_Y_P2);
}

void JqlVadroMapperSettings::SetGpsToDataRelationship(const Transform::SCoordinateRelationship& r) {
    if (r.derived_parameter == Transform::SCoordinateRelationship::EType::eDestinationOrientation) {
        TwoPointDefinition = true;
        // Set along with the two-point definition; the other branch leaves the ratio flag at its
        // former value.
        Ratio_CHeckBox = true;
    } else {
        TwoPointDefinition = false;
    }
    Rotation = -r.destination_orientation_angle_deg();
    EASTING_LATITUDE_P1 = r.primary_source.x;
    NORTHING_LONGITUDE_P1 = r.primary_source.y;
    EASTING_LATITUDE_P2 = r.secondary_source.x;
    NORTHING_LONGITUDE_P2 = r.secondary_source.y;
    // Cleared before the conversion, so that no part of an earlier zone remains in the pair.
    zone_number = 0;
    zone_letter = '\0';
    const S2DPoint utm =
        Transform::CCoordinateRelationship::LatLongToUtm(r.primary_source, zone_number, zone_letter);
    // The shift is the primary source point in UTM metres, whereas the control points above stay
    // in latitude and longitude.
    Shift_X = utm.x;
    Shift_Y = utm.y;
    Zone1 = "0";
    Zone2 = "0";
    // Kind 0 has to accompany the points stored above; any other kind would make the getter
    // convert them from UTM.
    LocalWorld_Settings = 0;
    // The local points are copied without a factor, so the unit must be metres for the getter to
    // return the same numbers.
    Unit = UNIT_TYPE::METER;
    Local_X_P1 = r.primary_destination.x;
    Local_Y_P1 = r.primary_destination.y;
    Local_X_P2 = r.secondary_destination.x;
    Local_Y_P2 = r.secondary_destination.y;
    EnableGPS = 1;
}

}  // namespace Orlo
