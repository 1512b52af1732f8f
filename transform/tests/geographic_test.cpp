#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "transform/coordinate_relationship.h"
#include "utils/gps/ll2utm.h"

namespace {

using Orlo::S2DPoint;
using Orlo::UNIT_TYPE;
using Orlo::Transform::CCoordinateRelationship;
using Rel = Orlo::ICoordinateRelationship;

TEST(Geographic, NiceDegrees) {
    struct Case {
        double value, low, high, result;
    };
    const std::vector<Case> cases = {
        {370, 0, 360, 10},      {-10, 0, 360, 350},        {360, 0, 360, 0},      {720, 0, 360, 0},
        {-180, -180, 180, 180}, {190, -180, 180, -170},    {540, -180, 180, 180}, {45, 0, 90, 45},
        {-360, -180, 180, 0},   {179.5, -180, 180, 179.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value) + " in " + testing::PrintToString(c.low));
        EXPECT_EQ(CCoordinateRelationship::NiceDegrees(c.value, c.low, c.high), c.result);
    }
    EXPECT_TRUE(std::isnan(CCoordinateRelationship::NiceDegrees(NAN, 0, 360)));
}

TEST(Geographic, UtmAndLatLong) {
    int zone = 0;
    char letter = 0;
    const S2DPoint utm = CCoordinateRelationship::LatLongToUtm({3, 0}, zone, letter);
    EXPECT_NEAR(utm.x, 500000, 1e-6);
    EXPECT_NEAR(utm.y, 0, 1e-6);
    EXPECT_EQ(zone, 31);
    EXPECT_EQ(letter, 'N');
    const S2DPoint ll = CCoordinateRelationship::UtmToLatLong(utm, zone, letter);
    EXPECT_NEAR(ll.x, 3, 1e-8);
    EXPECT_NEAR(ll.y, 0, 1e-8);

    // A preset zone is kept.
    zone = 32;
    letter = 0;
    const S2DPoint forced = CCoordinateRelationship::LatLongToUtm({5, 60}, zone, letter);
    EXPECT_EQ(zone, 32);
    EXPECT_EQ(letter, 'V');
    EXPECT_LT(forced.x, 500000);

    // A point the conversion refuses gives NaN, not a half-converted place.
    const S2DPoint refused = CCoordinateRelationship::UtmToLatLong({500000, 25000000}, 32, 'S');
    EXPECT_TRUE(std::isnan(refused.x));
    EXPECT_TRUE(std::isnan(refused.y));
}

TEST(Geographic, GridNorthAgainstGeographicNorth) {
    // On the central meridian of zone 32 (9 degrees east) grid north is geographic north.
    const SLatLong on_meridian{9, 50};
    SUTM utm{};
    GPS_LLtoUTM(&on_meridian, &utm, ELLIPSOID_WGS84);
    const double search_step = 0.0001;
    EXPECT_NEAR(Orlo::Transform::NorthingVSGeographicRad({utm.easting, utm.northing, 0, 1, 1}, 32, 'U', 23),
                0, search_step);

    // East of it (northern hemisphere) the angle is positive, west of it negative, and close to the
    // convergence of the meridians, (lon - lon0) * sin(lat).
    for (double lon : {6.5, 11.5}) {
        SCOPED_TRACE(lon);
        const SLatLong place{lon, 50};
        GPS_LLtoUTM(&place, &utm, ELLIPSOID_WGS84);
        const double gamma =
            Orlo::Transform::NorthingVSGeographicRad({utm.easting, utm.northing, 0, 1, 1}, 32, 'U', 23);
        const double expected = (lon - 9) * M_PI / 180 * std::sin(50 * M_PI / 180);
        EXPECT_EQ(gamma > 0, lon > 9);
        EXPECT_NEAR(gamma, expected, 2 * search_step);
    }

    // A relationship with orientation 0 whose primary destination is on the central meridian heads north.
    CCoordinateRelationship r({0, 0}, {500000, 5538630}, {0, 100}, {0, 0}, 0, Rel::eSecondaryDestination);
    EXPECT_NEAR(std::remainder(r.Heading_deg(32, 'U'), 360.0), 0, 0.01);
    EXPECT_FALSE(r.Heading_deg(45, Rel::eDestinationOrientation, 32, 'U'));

    // Setting a heading, then reading it back, on a rotated relationship: the grid convergence is taken at
    // the relationship's UTM place, not at the rotated translation of its transform.
    CCoordinateRelationship east({0, 0}, {560000, 5538630}, {0, 100}, {0, 0}, 0, Rel::eSecondaryDestination);
    ASSERT_TRUE(east.Heading_deg(30, Rel::eSecondaryDestination, 32, 'U'));
    EXPECT_NEAR(east.Heading_deg(32, 'U'), 30, 0.01);
    EXPECT_NEAR(CCoordinateRelationship::Orientation_deg(30, 32, 'U', east.Get()),
                east.Get().destination_orientation_angle_deg(), 0.01);
}

TEST(Geographic, XYtoLLAndDataBounds) {
    // Identity transform: two UTM points converted directly.
    S2DPoint p1(500000, 5538630), p2(510000, 5548630);
    double angle = 0;
    Orlo::Transform::XYtoLL(p1, p2, angle, {0, 0, 0, 1, 1}, 32, 'U', 23);
    for (auto [p, utm] :
         {std::pair{p1, S2DPoint(500000, 5538630)}, std::pair{p2, S2DPoint(510000, 5548630)}}) {
        const SUTM u{utm.y, utm.x, 23, 32, 'U'};
        SLatLong ll{};
        ASSERT_EQ(GPS_UTMtoLL(&u, &ll), 1);
        EXPECT_EQ(p.x, ll.longitude);
        EXPECT_EQ(p.y, ll.latitude);
    }

    // Two points on either side of the 180 degree meridian stay less than 180 degrees apart.
    int zone = 60;
    char letter = 0;
    const S2DPoint west = CCoordinateRelationship::LatLongToUtm({179.9, -17}, zone, letter);
    const S2DPoint east = CCoordinateRelationship::LatLongToUtm({-179.9, -17}, zone, letter);
    S2DPoint a = west, b = east;
    Orlo::Transform::XYtoLL(a, b, angle, {0, 0, 0, 1, 1}, 60, letter, 23);
    EXPECT_LT(std::fabs(a.x - b.x), 180);
    EXPECT_NEAR(b.x, 180.1, 1e-6);

    // Bounds of a 200 m square around a place: a small box around its latitude/longitude, in no unit.
    const SLatLong centre{11, 50};
    SUTM utm{};
    GPS_LLtoUTM(&centre, &utm, ELLIPSOID_WGS84);
    Orlo::SRectMeasure rect(-100, 100, 100, -100, UNIT_TYPE::METER);
    double bounds_angle = 0;
    Orlo::Transform::GetLatLongDataBounds(rect, bounds_angle, {utm.easting, utm.northing, 0, 1, 1}, 32, 'U',
                                          23);
    EXPECT_EQ(rect.units, UNIT_TYPE::NONE);
    EXPECT_LT(rect.left, 11);
    EXPECT_GT(rect.right, 11);
    EXPECT_GT(rect.top, 50);
    EXPECT_LT(rect.bottom, 50);
    EXPECT_NEAR(rect.right - rect.left, 200 / (111320 * std::cos(50 * M_PI / 180)), 2e-5);
    EXPECT_GT(bounds_angle, 0);
}

}  // namespace
