// The UTM conversions against PROJ's transverse Mercator (cs2cs), run on the same points in this test.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "utils/gps/ll2utm.h"

extern char** environ;

namespace {

using Orlo::Testing::ScratchDir;

/// Runs a program with an argument vector (no shell), stdin from one file and stdout to another; true
/// when it ran and exited with 0.
bool RunProgram(const std::vector<std::string>& args, const std::string& in, const std::string& out) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Point {
    const char* kind;
    double lat, lon;
};

/// 20,000 points over every kind of place the suite assigns a zone to.
std::vector<Point> Points() {
    std::mt19937_64 random(1395);
    const auto uniform = [&random](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const auto pick = [&random](std::initializer_list<double> values) {
        return values.begin()[random() % values.size()];
    };
    std::vector<Point> points;
    const int per = 2500;
    for (int i = 0; i < per; ++i) points.push_back({"anywhere", uniform(-80, 84), uniform(-180, 180)});
    for (int i = 0; i < per; ++i) {
        // On a zone border, from either side.
        const double border = -180.0 + 6.0 * double(random() % 60);
        points.push_back({"zone border", uniform(-80, 84), border + pick({0.0, 1e-9, -1e-9, 1e-4, -1e-4})});
    }
    for (int i = 0; i < per; ++i)
        points.push_back({"equator", pick({0.0, 1e-9, -1e-9, uniform(-0.01, 0.01)}), uniform(-180, 180)});
    for (int i = 0; i < per; ++i)
        points.push_back({"80 S and 80 N",
                          pick({-80.0, -79.9999999, uniform(-80, -79.9), 80.0, uniform(79.9, 80.1)}),
                          uniform(-180, 180)});
    for (int i = 0; i < per; ++i)
        points.push_back({"84 N", pick({84.0, 83.9999999, uniform(83.9, 84)}), uniform(-180, 180)});
    for (int i = 0; i < per; ++i) points.push_back({"Norway", uniform(56, 64), uniform(3, 12)});
    for (int i = 0; i < per; ++i) points.push_back({"Svalbard", uniform(72, 84), uniform(0, 42)});
    for (int i = 0; i < per; ++i)
        points.push_back(
            {"antimeridian", uniform(-80, 84), pick({180.0, -180.0, 179.9999999, -179.9999999})});
    return points;
}

/// Metres between two positions given in degrees (local flat approximation, ample for millimetres).
double MetresApart(double lat1, double dlon1, double lat2, double dlon2) {
    const double m = 6378137.0 * M_PI / 180.0;
    const double dlat = (lat1 - lat2) * m;
    const double dlon = std::remainder(dlon1 - dlon2, 360.0) * m * std::cos(lat1 * M_PI / 180.0);
    return std::hypot(dlat, dlon);
}

}  // namespace

TEST(Ll2UtmAgainstProj, ForwardAndInverseWithinAMillimetreInEveryZoneKind) {
    const std::vector<Point> points = Points();
    ASSERT_EQ(points.size(), 20000u);

    // UTM is the transverse Mercator of the longitude from the zone's central meridian: one PROJ run
    // with that longitude covers every zone. The ellipsoid is the table's WGS-84 entry as it stands.
    std::vector<SUTM> utm(points.size());
    std::vector<double> dlon(points.size());
    std::ostringstream forwardIn, inverseIn;
    forwardIn.precision(17);
    inverseIn.precision(17);
    for (size_t i = 0; i < points.size(); ++i) {
        const SLatLong ll{points[i].lon, points[i].lat};
        ASSERT_EQ(GPS_LLtoUTM(&ll, &utm[i], ELLIPSOID_WGS84), 1) << points[i].lat << " " << points[i].lon;
        dlon[i] = std::remainder(points[i].lon - (6.0 * utm[i].zone - 183.0), 360.0);
        forwardIn << dlon[i] << ' ' << points[i].lat << '\n';
        inverseIn << utm[i].easting << ' ' << utm[i].northing - (utm[i].letter < 'N' ? 1e7 : 0.0) << '\n';
    }
    ScratchDir dir;
    Orlo::Testing::WriteFileBytes(dir / "fwd.in", forwardIn.str());
    Orlo::Testing::WriteFileBytes(dir / "inv.in", inverseIn.str());
    const std::vector<std::string> crs = {"+proj=longlat", "+a=6378137", "+es=0.00669438", "+to",
                                          "+proj=tmerc",   "+lon_0=0",   "+k_0=0.9996",    "+x_0=500000",
                                          "+y_0=0",        "+a=6378137", "+es=0.00669438"};
    std::vector<std::string> forward = {"cs2cs", "-f", "%.6f"}, inverse = {"cs2cs", "-I", "-f", "%.12f"};
    forward.insert(forward.end(), crs.begin(), crs.end());
    inverse.insert(inverse.end(), crs.begin(), crs.end());
    if (!RunProgram(forward, (dir / "fwd.in").string(), (dir / "fwd.out").string()) ||
        !RunProgram(inverse, (dir / "inv.in").string(), (dir / "inv.out").string()))
        GTEST_SKIP() << "cs2cs (proj-bin) is not available";

    std::istringstream fwd(Orlo::Testing::ReadFileBytes(dir / "fwd.out"));
    std::istringstream inv(Orlo::Testing::ReadFileBytes(dir / "inv.out"));
    double worstForward = 0, worstInverse = 0, worstRoundTrip = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        // Named only when something fails: building the text for every point would cost more than the test.
        const auto where = [&] {
            return std::string(points[i].kind) + " " + std::to_string(points[i].lat) + " " +
                   std::to_string(points[i].lon);
        };
        double x = 0, y = 0, z = 0, projLon = 0, projLat = 0, z2 = 0;
        ASSERT_TRUE(fwd >> x >> y >> z) << where();
        ASSERT_TRUE(inv >> projLon >> projLat >> z2) << where();
        const double north = utm[i].northing - (utm[i].letter < 'N' ? 1e7 : 0.0);
        const double forwardError = std::hypot(utm[i].easting - x, north - y);
        worstForward = std::max(worstForward, forwardError);
        EXPECT_LT(forwardError, 0.001) << where();

        SUTM grid = utm[i];
        grid.ellipsoid = ELLIPSOID_WGS84;
        SLatLong back{};
        ASSERT_EQ(GPS_UTMtoLL(&grid, &back), 1) << where();  // 84 N and 80 S included
        const double inverseError =
            MetresApart(back.latitude, back.longitude - (6.0 * grid.zone - 183.0), projLat, projLon);
        worstInverse = std::max(worstInverse, inverseError);
        EXPECT_LT(inverseError, 0.001) << where();
        // There and back lands where it started, to some micrometres.
        const double roundTrip = MetresApart(back.latitude, back.longitude, points[i].lat, points[i].lon);
        worstRoundTrip = std::max(worstRoundTrip, roundTrip);
        EXPECT_LT(roundTrip, 2e-5) << where();
    }
    RecordProperty("worst_forward_m", std::to_string(worstForward));
    RecordProperty("worst_inverse_m", std::to_string(worstInverse));
    RecordProperty("worst_round_trip_m", std::to_string(worstRoundTrip));
}
