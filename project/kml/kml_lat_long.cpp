/*
 * Converts drawing coordinates to WGS84 degrees for KML placemarks. The constructor fetches the
 * matrix and the zone once, and an empty zone marks the whole conversion as unusable. A renderer
 * such as KmlRenderPoints asks Usable first, then calls ToLatLong for each point.
 */
#include "project/kml/kml_lat_long_p.h"

#include "database/records/coordinate_system.h"
#include "drawing/gdc/gdc.h"
#include "project/kml/kml_dom.h"
#include "project/project.h"
#include "transform/coordinate_relationship.h"
#include "utils/gps/cgps.h"
#include "utils/gps/ll2utm.h"

namespace Orlo {

CKmlLatLong::CKmlLatLong(Project& project, const Gdc::IGdc& gdc)
    : project_(project), dataToProject_(gdc.GetMatrix(Gdc::IGdc::DataToProject)) {
    const auto system = project.GetGlobalCoordinateSystem(1);
    const auto zone = project.UTMZone();
    if (!system || !system->TransformDefined() || !zone || !project.UTMZoneValid()) return;
    projectToUtm_.SetTransform(
        Transform::CCoordinateRelationship(system->GetTransformation(Enum<UNIT_TYPE>(UNIT_TYPE::METER))));
    // Set last, so a zone present implies that projectToUtm_ has its transform.
    zone_ = *zone;
}

bool CKmlLatLong::Usable(CKmlDom& dom) const {
    if (Valid()) return true;
    // The messenger is tested first: without one, FirstNote is not called and the note is not used
    // up.
    if (project_.Messenger() && dom.FirstNote("no lat/long"))
        project_.Messenger()->InfoMessage(
            "The project has no UTM zone or GPS coordinate system, so lines and marks placed by it have no "
            "latitude and longitude and are left out of the export.");
    return false;
}

bool CKmlLatLong::ToLatLong(double xMetres, double yMetres, double& lat, double& lon) const {
    if (!zone_) return false;
    S2DPoint project{};
    dataToProject_.XY(xMetres, yMetres, project.x, project.y);
    const S2DPoint utm = projectToUtm_ / project;  // the inverse: project to easting and northing
    // Northing (y) goes in before easting (x).
    const CGps fix(utm.y, utm.x, zone_->first, zone_->second);
    SLatLong ll{};
    if (!fix.Get(ll, ELLIPSOID_WGS84)) return false;
    lat = ll.latitude;
    lon = ll.longitude;
    return true;
}

}  // namespace Orlo
