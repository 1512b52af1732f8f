// The geodetic conversion of the utility library checked against PROJ (the WGS-84 UTM of Debian's
// libproj) over a grid of points near the central meridians of every zone, both hemispheres.

#include <proj.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "utils/gps/ll2utm.h"

namespace {

struct ProjDeleter {
    void operator()(PJ* p) const { proj_destroy(p); }
    void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};

class ProjUtm {
public:
    ProjUtm() : context_(proj_context_create()) {}
    /// The UTM conversion of a zone and hemisphere on WGS-84, made once and kept.
    PJ* Get(int zone, bool south) {
        auto& p = zones_[zone * 2 + (south ? 1 : 0)];
        if (!p) {
            const std::string def =
                "+proj=utm +zone=" + std::to_string(zone) + " +ellps=WGS84" + (south ? " +south" : "");
            p.reset(proj_create(context_.get(), def.c_str()));
        }
        return p.get();
    }

private:
    std::unique_ptr<PJ_CONTEXT, ProjDeleter> context_;
    std::map<int, std::unique_ptr<PJ, ProjDeleter>> zones_;
};

TEST(GeodesyReference, AgreesWithProjNearTheCentralMeridians) {
    ProjUtm proj;
    int checked = 0, exceptional = 0;
    double worst_forward = 0, worst_inverse = 0;
    for (double lat = -80; lat <= 84; lat += 1) {
        for (double lon = -180; lon < 180; lon += 0.5) {
            const SLatLong ll{lon, lat};
            SUTM utm{};
            ASSERT_EQ(GPS_LLtoUTM(&ll, &utm, ELLIPSOID_WGS84), 1) << lat << ", " << lon;
            const double central = 6.0 * utm.zone - 183.0;
            if (std::fabs(lon - central) > 3.0) continue;
            const bool norway = lat >= 56 && lat < 64 && lon >= 3 && lon < 12;
            const bool svalbard = lat >= 72 && lat < 84 && lon >= 0 && lon < 42;
            if (norway || svalbard) ++exceptional;

            PJ* p = proj.Get(utm.zone, lat < 0);
            ASSERT_NE(p, nullptr);
            const PJ_COORD ref = proj_trans(p, PJ_FWD, proj_coord(proj_torad(lon), proj_torad(lat), 0, 0));
            const double forward = std::hypot(utm.easting - ref.enu.e, utm.northing - ref.enu.n);
            worst_forward = std::max(worst_forward, forward);
            ASSERT_LT(forward, 0.02) << lat << ", " << lon << " zone " << utm.zone;

            utm.ellipsoid = ELLIPSOID_WGS84;
            SLatLong back{};
            ASSERT_EQ(GPS_UTMtoLL(&utm, &back), 1);
            const PJ_COORD inv = proj_trans(p, PJ_INV, proj_coord(utm.easting, utm.northing, 0, 0));
            // Compared as ground distance: 1e-7 degrees of latitude is about 1 cm.
            const double dlat = back.latitude - proj_todeg(inv.lp.phi);
            const double dlon =
                std::remainder(back.longitude - proj_todeg(inv.lp.lam), 360.0) * std::cos(lat * M_PI / 180);
            const double inverse = std::hypot(dlat, dlon) * 111320.0;
            worst_inverse = std::max(worst_inverse, inverse);
            ASSERT_LT(inverse, 0.02) << lat << ", " << lon << " zone " << utm.zone;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100000);
    EXPECT_GT(exceptional, 300);  // the Norway and Svalbard zones are part of the grid
    RecordProperty("worst_forward_m", std::to_string(worst_forward));
    RecordProperty("worst_inverse_m", std::to_string(worst_inverse));
    std::printf("checked %d points, worst forward %.4f m, worst inverse %.4f m\n", checked, worst_forward,
                worst_inverse);
}

// Inside the Norway and Svalbard regions a zone stretches up to 6 degrees from its central meridian, where
// where the series of the projection is least exact: still within 2 cm there.
TEST(GeodesyReference, ExceptionZonesOverTheirWholeWidth) {
    ProjUtm proj;
    double worst = 0;
    for (const auto& [lat0, lat1, lon0, lon1] : {std::array<double, 4>{56, 64, 3, 12}, {72, 84, 0, 42}}) {
        for (double lat = lat0; lat < lat1; lat += 0.25) {
            for (double lon = lon0; lon < lon1; lon += 0.25) {
                const SLatLong ll{lon, lat};
                SUTM utm{};
                ASSERT_EQ(GPS_LLtoUTM(&ll, &utm, ELLIPSOID_WGS84), 1);
                const PJ_COORD ref = proj_trans(proj.Get(utm.zone, false), PJ_FWD,
                                                proj_coord(proj_torad(lon), proj_torad(lat), 0, 0));
                worst = std::max(worst, std::hypot(utm.easting - ref.enu.e, utm.northing - ref.enu.n));
            }
        }
    }
    std::printf("worst in the exception zones %.4f m\n", worst);
    EXPECT_LT(worst, 0.02);
}

}  // namespace
