#include "utils/gps/position_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "testing/synthetic/synthetic_gps.h"
#include "utils/gps/cgps.h"
#include "utils/gps/ll2utm.h"

using Orlo::CGps;
using Orlo::IPosition;
using Orlo::IPositionSet;
using Orlo::PositionList;
using Orlo::UNIT_TYPE;

namespace {

struct Derived {
    int count = 0;
    int rejected = 0;
    PositionList positions;
};

Derived Derive(const std::string& gp2, double latency, double offX = 0, double offY = 0, double offZ = 0,
               double width = 0, bool valid_only = true) {
    Derived run;
    std::istringstream in(gp2);
    run.count = IPositionSet::GetPositionData(in, &run.positions, valid_only, latency, offX, offY, offZ,
                                              width, &run.rejected);
    return run;
}

std::string Gp2(const Orlo::Testing::SyntheticGpsOptions& o) {
    return Orlo::Testing::SyntheticGp2Bytes(o);
}

std::string Gp2Lines(const std::vector<std::pair<uint32_t, std::string>>& lines) {
    std::string bytes =
        Orlo::Testing::Gp2HeaderBlock("2013-Jan-05") + "traces,odo_tick,pos(m),time_elapsed(s),GPS\r\n";
    for (const auto& [trace, sentence] : lines)
        bytes += std::to_string(trace) + ",0,0,0,\"" + sentence + "\"\r\n";
    return bytes;
}

/// Planar distance in metres between two latitude/longitude positions, in the zone of the first.
double MetresApart(double lat1, double lon1, double lat2, double lon2) {
    SLatLong a{lon1, lat1}, b{lon2, lat2};
    SUTM ua{}, ub{};
    GPS_LLtoUTM(&a, &ua, 23);
    ub.zone = ua.zone;
    ub.letter = ua.letter;
    GPS_LLtoUTMZone(&b, &ub, 23);
    return std::hypot(ua.easting - ub.easting, ua.northing - ub.northing);
}

}  // namespace

TEST(PositionData, WithoutLatencyEveryFixIsAppendedAndRaised) {
    Orlo::Testing::SyntheticGpsOptions o;
    o.fixes = 20;
    const auto fixes = Orlo::Testing::SyntheticFixes(o);
    const Derived run = Derive(Gp2(o), 0.0, 0, 0, 1.5);
    EXPECT_EQ(run.count, 20);
    ASSERT_EQ(run.positions.size(), 20u);
    size_t i = 0;
    for (const auto& p : run.positions) {
        EXPECT_EQ(p->Trace(), fixes[i].trace);
        EXPECT_NEAR(p->Y(UNIT_TYPE::METER), fixes[i].latitude, 1e-7);
        EXPECT_NEAR(p->X(UNIT_TYPE::METER), fixes[i].longitude, 1e-7);
        EXPECT_NEAR(p->Z(UNIT_TYPE::METER), fixes[i].altitude + 1.5, 1e-9);
        ++i;
    }
    std::istringstream in(Gp2(o));
    EXPECT_EQ(IPositionSet::GetPositionData(in, nullptr, true, 0.0, 0, 0, 0, 0), 20);
    std::istringstream bad("not a gp2 file");
    EXPECT_EQ(IPositionSet::GetPositionData(bad, nullptr, true, 0.0, 0, 0, 0, 0), -1);
}

TEST(PositionData, SkipsRepeatsTraceZeroAndGarbledSentences) {
    const std::string a = Orlo::Testing::GgaSentence(36000, 48.1, 11.5, 500);
    const std::string b = Orlo::Testing::GgaSentence(36001, 48.2, 11.5, 500);
    const std::string c = Orlo::Testing::GgaSentence(36002, 48.3, 11.5, 500);
    std::string garbled = c;
    garbled[20] = garbled[20] == '1' ? '2' : '1';
    const std::string nofix = Orlo::Testing::GgaSentence(36003, 48.4, 11.5, 500, 0);

    EXPECT_EQ(Derive(Gp2Lines({{0, a}, {0, b}}), 0).count, 0);
    // Two consecutive identical sentences count once, even on different traces.
    EXPECT_EQ(Derive(Gp2Lines({{1, a}, {2, a}, {3, b}}), 0).count, 2);
    const Derived run = Derive(Gp2Lines({{1, a}, {2, garbled}, {3, nofix}, {4, c}}), 0);
    EXPECT_EQ(run.count, 2);
    EXPECT_EQ(run.rejected, 1);
    ASSERT_EQ(run.positions.size(), 2u);
    EXPECT_EQ(run.positions.back()->Trace(), 4.0);
}

TEST(PositionData, LatencyMovesFixesBackToTheTraceTheyBelongTo) {
    // A fix every 5 traces and every 0.5 s: with 0.5 s latency each fix belongs to the previous fix's trace.
    Orlo::Testing::SyntheticGpsOptions o;
    o.fixes = 12;
    o.tracesPerFix = 5;
    o.traceInterval_s = 0.1;
    const Derived run = Derive(Gp2(o), 0.5);
    EXPECT_EQ(run.count, 12);
    ASSERT_EQ(run.positions.size(), 10u);  // the first two have no bracketing pair
    double expected = o.firstTrace + o.tracesPerFix;
    for (const auto& p : run.positions) {
        EXPECT_NEAR(p->Trace(), expected, 1e-9);
        expected += o.tracesPerFix;
    }
    // Three quarters of the interval back lands half way between two fixes' traces.
    const Derived later = Derive(Gp2(o), 0.75);
    ASSERT_EQ(later.positions.size(), 10u);
    EXPECT_NEAR(later.positions.front()->Trace(), o.firstTrace + 2.5, 1e-9);
    // A fix just after the previous one keeps its own trace.
    const Derived small = Derive(Gp2(o), 0.2);
    ASSERT_EQ(small.positions.size(), 11u);
    EXPECT_EQ(small.positions.front()->Trace(), o.firstTrace + o.tracesPerFix);

    // Bracketing fixes more than twice the latency apart give nothing.
    const Derived gap = Derive(Gp2Lines({{1, Orlo::Testing::GgaSentence(36000, 48.1, 11.5, 500)},
                                         {2, Orlo::Testing::GgaSentence(36010, 48.2, 11.5, 500)},
                                         {3, Orlo::Testing::GgaSentence(36010.2, 48.3, 11.5, 500)}}),
                               0.3);
    EXPECT_EQ(gap.count, 3);
    ASSERT_EQ(gap.positions.size(), 1u);
    EXPECT_EQ(gap.positions.front()->Trace(), 2.0);
}

TEST(PositionData, SmoothingAcrossAZoneBoundaryStaysWithinTheWindow) {
    // Heading east across 12 degrees east, the boundary between zones 32 and 33.
    Orlo::Testing::SyntheticGpsOptions o;
    o.fixes = 80;
    o.lat0 = 48.0;
    o.lon0 = 11.9985;
    o.heading_deg = 90;
    o.speed_m_s = 4.0;  // 2 m between fixes
    const auto fixes = Orlo::Testing::SyntheticFixes(o);
    ASSERT_LT(fixes.front().longitude, 12.0);
    ASSERT_GT(fixes.back().longitude, 12.0);
    const double width = 9.0;
    const Derived run = Derive(Gp2(o), 0, 0, 0, 0, width);
    ASSERT_EQ(run.positions.size(), fixes.size());
    size_t i = 0;
    for (const auto& p : run.positions) {
        SCOPED_TRACE(i);
        const double moved = MetresApart(fixes[i].latitude, fixes[i].longitude, p->Y(UNIT_TYPE::METER),
                                         p->X(UNIT_TYPE::METER));
        EXPECT_LE(moved, width);
        // Inside a straight track the average is the point itself.
        if (i > 5 && i + 5 < fixes.size()) {
            EXPECT_LT(moved, 0.05);
        }
        ++i;
    }
}

TEST(PositionData, AntennaOffsetMovesBackAndSideways) {
    // Heading north; the antenna 1 m ahead of the reference point moves each fix 1 m south.
    Orlo::Testing::SyntheticGpsOptions o;
    o.fixes = 50;
    o.heading_deg = 0;
    const auto fixes = Orlo::Testing::SyntheticFixes(o);
    for (auto [offX, offY, dNorth, dEast] :
         {std::tuple{0.0, 1.0, -1.0, 0.0}, std::tuple{2.0, 0.0, 0.0, -2.0}}) {
        SCOPED_TRACE(offX);
        const Derived run = Derive(Gp2(o), 0, offX, offY);
        ASSERT_EQ(run.positions.size(), fixes.size());
        size_t i = 0;
        for (const auto& p : run.positions) {
            const double north = (p->Y(UNIT_TYPE::METER) - fixes[i].latitude) * 111132.0;
            const double east = (p->X(UNIT_TYPE::METER) - fixes[i].longitude) * 111320.0 *
                                std::cos(fixes[i].latitude * M_PI / 180);
            EXPECT_NEAR(north, dNorth, 0.02);
            EXPECT_NEAR(east, dEast, 0.02);
            ++i;
        }
    }
}

TEST(PositionData, OffsetRemovesDuplicatesAndTheOrigin) {
    PositionList list;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {11.0, 48.0}, {11.0, 48.0}, {11.0001, 48.0001}}) {
        auto p = std::make_shared<CGps>(y, x);
        list.push_back(p);
    }
    IPositionSet::OffsetPositionFile(&list, 0.0, 0.0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_DOUBLE_EQ(list.front()->X(UNIT_TYPE::METER), 11.0);
}

TEST(PositionData, FixesWithoutNumbersNeitherHangNorSpread) {
    const std::string a = Orlo::Testing::GgaSentence(36000, 48.1, 11.5, 500);
    const std::string c = Orlo::Testing::GgaSentence(36002, 48.1001, 11.5001, 500);
    const std::string nan = "$GPGGA,100001,nan,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    const std::string gp2 = Gp2Lines({{1, a}, {2, nan}, {3, c}});
    // A coordinate that is not a number is a broken sentence: refused whether or not only valid fixes
    // are asked for.
    EXPECT_EQ(Derive(gp2, 0, 0.5, 0.5, 0, 5.0, true).count, 2);
    const Derived all = Derive(gp2, 0, 0.5, 0.5, 0, 5.0, false);
    EXPECT_EQ(all.count, 2);
    EXPECT_EQ(all.rejected, 1);
    ASSERT_EQ(all.positions.size(), 2u);
    for (const auto& p : all.positions) EXPECT_TRUE(std::isfinite(p->Y(UNIT_TYPE::METER)));
}

TEST(PositionData, RefusedSentencesGiveNoTimeToTheLatencySearch) {
    const std::string a = Orlo::Testing::GgaSentence(36000, 48.1, 11.5, 500);
    std::string garbled = Orlo::Testing::GgaSentence(36000.9, 48.2, 11.5, 500);
    garbled[garbled.size() - 1] = garbled.back() == '0' ? '1' : '0';  // checksum no longer matches
    std::string broken = Orlo::Testing::GgaSentence(36000.8, 48.2, 11.5, 500);
    broken.replace(broken.find(",N,"), 3, ",,");  // hemisphere letter missing
    broken.erase(broken.rfind('*'));              // and no checksum to fail instead
    const std::string c = Orlo::Testing::GgaSentence(36001, 48.3, 11.5, 500);

    const Derived clean = Derive(Gp2Lines({{1, a}, {3, c}}), 0.5);
    ASSERT_EQ(clean.positions.size(), 1u);
    EXPECT_EQ(clean.positions.front()->Trace(), 3.0);
    for (const std::string& bad : {garbled, broken}) {
        SCOPED_TRACE(bad);
        // Taken at its word, the sentence would bracket the target and move the fix back to trace 2.5.
        const Derived run = Derive(Gp2Lines({{1, a}, {2, bad}, {3, c}}), 0.5);
        EXPECT_EQ(run.rejected, 1);
        EXPECT_EQ(run.count, 2);
        ASSERT_EQ(run.positions.size(), 1u);
        EXPECT_EQ(run.positions.front()->Trace(), 3.0);
    }
}

namespace {

/// Metres north and east from the first position to the second, on the WGS-84 ellipsoid (local radii).
std::pair<double, double> NorthEast(double lat1, double lon1, double lat2, double lon2) {
    const double a = 6378137.0, e2 = 0.00669437999014;
    const double phi = lat1 * M_PI / 180, s2 = std::sin(phi) * std::sin(phi);
    const double nu = a / std::sqrt(1 - e2 * s2), rho = a * (1 - e2) / std::pow(1 - e2 * s2, 1.5);
    return {(lat2 - lat1) * M_PI / 180 * rho, (lon2 - lon1) * M_PI / 180 * nu * std::cos(phi)};
}

/// A straight track of fixes 0.5 m apart at the heading (degrees clockwise from north), in metres.
PositionList Track(double lat0, double lon0, double heading_deg, int count) {
    PositionList list;
    const double a = 6378137.0, e2 = 0.00669437999014;
    const double phi = lat0 * M_PI / 180, s2 = std::sin(phi) * std::sin(phi);
    const double nu = a / std::sqrt(1 - e2 * s2), rho = a * (1 - e2) / std::pow(1 - e2 * s2, 1.5);
    const double h = heading_deg * M_PI / 180;
    for (int k = 0; k < count; ++k) {
        const double north = 0.5 * k * std::cos(h), east = 0.5 * k * std::sin(h);
        const double lat = lat0 + north / rho * 180 / M_PI;
        const double lon = lon0 + east / (nu * std::cos(phi)) * 180 / M_PI;
        list.push_back(std::make_shared<CGps>(lat, lon));
    }
    return list;
}

}  // namespace

TEST(PositionData, AntennaOffsetFollowsADiagonalTrackInMetres) {
    // Heading 45 degrees at latitude 48 (in metres on the ellipsoid). An antenna 1 m ahead puts the
    // reference point 1 m behind each fix along the track, to the millimetre on the ellipsoid.
    const auto check = [](double offX, double offY, double along, double left, bool sphere) {
        SCOPED_TRACE(std::to_string(offX) + ", " + std::to_string(offY));
        const PositionList fixes = Track(48.0, 9.0, 45.0, 60);
        PositionList moved;
        for (const auto& p : fixes)
            moved.push_back(std::make_shared<CGps>(p->Y(UNIT_TYPE::METER), p->X(UNIT_TYPE::METER)));
        IPositionSet::OffsetPositionFile(&moved, offX, offY);
        ASSERT_EQ(moved.size(), fixes.size());
        // The track's direction and the moves, as north and east metres in the metric asked for.
        const auto metres = [sphere](const IPosition& from, const IPosition& to) {
            const double lat = from.Y(UNIT_TYPE::METER), lon = from.X(UNIT_TYPE::METER);
            if (!sphere) return NorthEast(lat, lon, to.Y(UNIT_TYPE::METER), to.X(UNIT_TYPE::METER));
            const double r = 6378137.0 * M_PI / 180;
            return std::pair{(to.Y(UNIT_TYPE::METER) - lat) * r,
                             (to.X(UNIT_TYPE::METER) - lon) * r * std::cos(lat * M_PI / 180)};
        };
        const auto [tn, te] = metres(*fixes.front(), *fixes.back());
        const double length = std::hypot(tn, te);
        const double alongN = tn / length, alongE = te / length, leftN = te / length, leftE = -tn / length;
        auto f = fixes.begin();
        for (const auto& p : moved) {
            const auto [n, e] = metres(**f, *p);
            EXPECT_NEAR(n * alongN + e * alongE, along, 0.001);
            EXPECT_NEAR(n * leftN + e * leftE, left, 0.001);
            ++f;
        }
    };
    check(0.0, 1.0, -1.0, 0.0, false);
    check(0.0, 2.5, -2.5, 0.0, false);
    // Sideways the move is as exact on the sphere the move is made on; on the ellipsoid a sideways metre
    // of that sphere lies some millimetres off the perpendicular at this latitude.
    check(1.0, 0.0, 0.0, 1.0, true);
    check(0.6, 0.8, -0.8, 0.6, true);
}

TEST(PositionData, AntennaOffsetOnNorthAndEastBoundTracksIsAsBefore) {
    // The move as it always was, with the direction of travel taken straight from the degrees: for tracks
    // along a meridian or a parallel that direction is exact, and nothing may change there.
    for (const double heading : {0.0, 90.0, 180.0, 270.0}) {
        SCOPED_TRACE(heading);
        PositionList moved = Track(48.0, 9.0, heading, 30);
        const PositionList fixes = Track(48.0, 9.0, heading, 30);
        IPositionSet::OffsetPositionFile(&moved, 0.3, 1.2);
        auto f = fixes.begin();
        for (const auto& p : moved) {
            const double theta = heading * M_PI / 180 + std::atan2(-0.3, -1.2);
            const double delta = std::hypot(0.3, 1.2) / 6378137.0;
            const double phi1 = (*f)->Y(UNIT_TYPE::METER) * M_PI / 180,
                         lambda1 = (*f)->X(UNIT_TYPE::METER) * M_PI / 180;
            const double phi2 = std::asin(std::sin(phi1) * std::cos(delta) +
                                          std::cos(phi1) * std::sin(delta) * std::cos(theta));
            const double lambda2 = lambda1 + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                                        std::cos(delta) - std::sin(phi1) * std::sin(phi2));
            EXPECT_NEAR(p->Y(UNIT_TYPE::METER), phi2 * 180 / M_PI, 1e-11);
            EXPECT_NEAR(p->X(UNIT_TYPE::METER), lambda2 * 180 / M_PI, 1e-11);
            ++f;
        }
    }
}
