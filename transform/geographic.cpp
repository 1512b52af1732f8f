// UTM grid north against geographic north, headings of relationships, latitude/longitude bounds of local
// data, and angles in degrees brought into a range.

#include <cfloat>
#include <cmath>
#include <limits>

#include "transform/coordinate_relationship.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/numeric.h"
#include "utils/gps/ll2utm.h"

namespace Orlo::Transform {

namespace {

using Rel = Orlo::ICoordinateRelationship;

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDegToRad = 0.017453292519943295;

/// (longitude, latitude) of a UTM point; NaN in both when the conversion refuses the point, so that no
/// caller takes a half-converted value for a place.
Orlo::S2DPoint ToLatLong(const Orlo::S2DPoint& utm_point, int zone, char letter, int ellipsoid) {
    const SUTM utm{utm_point.y, utm_point.x, ellipsoid, zone, letter};
    SLatLong ll{};
    if (GPS_UTMtoLL(&utm, &ll) == 0) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan};
    }
    return {ll.longitude, ll.latitude};
}

}  // namespace

double CCoordinateRelationship::NiceDegrees(double value, double low, double high) {
    const double upper = high - low < 360.0 ? low + 360.0 : high;
    while (value < low) value += 360.0;
    while (value > upper) value -= 360.0;
    if (low <= 0 && 0 <= upper &&
        (Orlo::ApproximatelyEqual(value, 360.0) || Orlo::ApproximatelyEqual(value, -360.0)))
        value = 0;
    if (Orlo::ApproximatelyEqual(value, -180.0) && low <= 180.0 && 180.0 <= upper) return 180.0;
    return value;
}

Orlo::S2DPoint CCoordinateRelationship::UtmToLatLong(const Orlo::S2DPoint& utm, int zone, char letter) {
    return ToLatLong(utm, zone, letter, ELLIPSOID_WGS84);
}

Orlo::S2DPoint CCoordinateRelationship::LatLongToUtm(const Orlo::S2DPoint& lat_long, int& zone,
                                                     char& letter) {
    const SLatLong ll{lat_long.x, lat_long.y};
    SUTM utm{0, 0, 0, zone, letter};
    GPS_LLtoUTMZone(&ll, &utm, ELLIPSOID_WGS84);
    zone = utm.zone;
    letter = utm.letter;
    return {utm.easting, utm.northing};
}

double CCoordinateRelationship::GridConvergence(int zone, char letter) const {
    if (IsTwoPoint()) {
        CTransformMatrix2D::STransform t{};
        if (!CTransformMatrix2D::SolveTransform(t, primary_source, primary_destination, secondary_source,
                                                secondary_destination))
            return 0;
    }
    // The convergence is taken at the relationship's primary destination, a UTM place by definition. The
    // translation of the solved transform is that place only for an unrotated relationship whose primary
    // source is the local origin; for any other it lies rotated about the UTM origin, hundreds of
    // kilometres away or outside the zone, and gives a meaningless angle.
    const CTransformMatrix2D::STransform place{primary_destination.x, primary_destination.y, 0, 1, 1};
    return NorthingVSGeographicRad(place, zone, letter, ELLIPSOID_WGS84);
}

double CCoordinateRelationship::Heading_deg(int zone, char letter) {
    const double gamma = GridConvergence(zone, letter);
    return NiceDegrees((gamma - destination_orientation_angle) * kRadToDeg, 0, 360);
}

bool CCoordinateRelationship::Heading_deg(double heading_deg, EType derived, int zone, char letter) {
    if (derived == Rel::eDestinationOrientation) return false;
    const double gamma = GridConvergence(zone, letter);
    destination_orientation_angle = NiceDegrees(gamma * kRadToDeg - heading_deg, -180, 180) * kDegToRad;
    derived_parameter = derived;
    return CalculatePoint(derived, *this);
}

double CCoordinateRelationship::Orientation_deg(double heading_deg, int zone, char letter,
                                                const SCoordinateRelationship& r) {
    const CCoordinateRelationship like(r.primary_source, r.primary_destination, r.secondary_source,
                                       r.secondary_destination, -heading_deg * kDegToRad,
                                       r.derived_parameter);
    const double gamma = like.GridConvergence(zone, letter);
    return NiceDegrees(gamma * kRadToDeg - heading_deg, -180, 180);
}

void XYtoLL(Orlo::S2DPoint& p1, Orlo::S2DPoint& p2, double& angle_rad,
            const CTransformMatrix2D::STransform& t, int zone, char letter, int ellipsoid) {
    const Orlo::S2DPoint mid((p1.x + p2.x) / 2, (p1.y + p2.y) / 2);
    const CTransformMatrix2D about_mid(-mid.x, -mid.y, angle_rad, 1, 1);
    const CTransformMatrix2D to_utm(&t);
    p1 = ToLatLong(to_utm * (about_mid * p1 + mid), zone, letter, ellipsoid);
    p2 = ToLatLong(to_utm * (about_mid * p2 + mid), zone, letter, ellipsoid);
    if (std::fabs(p1.x - p2.x) > 180.0) (p1.x < p2.x ? p1.x : p2.x) += 360.0;
}

void GetLatLongDataBounds(Orlo::SRectMeasure& rect, double& angle_rad,
                          const CTransformMatrix2D::STransform& t, int zone, char letter, int ellipsoid) {
    const double left = rect.Left(UNIT_TYPE::METER, -1);
    const double top = rect.Top(UNIT_TYPE::METER, -1);
    const double right = rect.Right(UNIT_TYPE::METER, -1);
    const double bottom = rect.Bottom(UNIT_TYPE::METER, -1);
    const double cx = (left + right) * 0.5;
    angle_rad = t.rotation;

    Orlo::S2DPoint a(cx, top), b(cx, bottom);
    XYtoLL(a, b, angle_rad, t, zone, letter, ellipsoid);
    int direction = a.x > b.x ? 1 : -1;
    double step = kDegToRad * direction;
    // Bracket the angle at which the centre line becomes a meridian, halving the step at each crossing.
    while (std::fabs(a.x - b.x) > 2 * DBL_EPSILON && std::fabs(step) > 0.0001) {
        angle_rad += step;
        a = {cx, top};
        b = {cx, bottom};
        XYtoLL(a, b, angle_rad, t, zone, letter, ellipsoid);
        if ((a.x > b.x ? 1 : -1) != direction) {
            direction = -direction;
            step *= -0.5;
        }
    }
    a = {right, top};
    b = {left, bottom};
    XYtoLL(a, b, angle_rad, t, zone, letter, ellipsoid);
    rect = Orlo::SRectMeasure(b.x, a.y, a.x, b.y, UNIT_TYPE::NONE);
}

double NorthingVSGeographicRad(const CTransformMatrix2D::STransform& t, int zone, char letter,
                               int ellipsoid) {
    const CTransformMatrix2D::STransform place{t.translation_x, t.translation_y, 0, 1, 1};
    Orlo::SRectMeasure rect(-50, 50, 50, -50, UNIT_TYPE::METER);
    double angle = 0;
    GetLatLongDataBounds(rect, angle, place, zone, letter, ellipsoid);
    return angle;
}

}  // namespace Orlo::Transform
