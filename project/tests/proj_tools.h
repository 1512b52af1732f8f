#pragma once
// What PROJ's command-line tools say about a place, for tests that hold the project's geodesy to them.

#include <cmath>
#include <sstream>
#include <string>
#include <utility>

#include "testing/scratch_dir.h"

namespace ProjectTest {

/// The first two numbers of a tool's output (NaN where there are none).
inline std::pair<double, double> TwoNumbers(const std::string& text) {
    std::istringstream in(text);
    double a = NAN, b = NAN;
    in >> a >> b;
    return {a, b};
}

inline std::string ProjUtm(int zone, bool south) {
    return "+proj=utm +zone=" + std::to_string(zone) + (south ? " +south" : "") + " +datum=WGS84";
}

/// (easting, northing) of a place in a zone, by cs2cs.
inline std::pair<double, double> Cs2csUtm(double lon, double lat, int zone, bool south = false) {
    std::ostringstream command;
    command.precision(12);
    command << "echo '" << lon << " " << lat << "' | cs2cs +proj=longlat +datum=WGS84 +to "
            << ProjUtm(zone, south) << " -f %.6f";
    return TwoNumbers(Orlo::Testing::RunCommand(command.str()));
}

/// (longitude, latitude) of a UTM place of a zone, by cs2cs.
inline std::pair<double, double> Cs2csLatLong(double easting, double northing, int zone, bool south = false) {
    std::ostringstream command;
    command.precision(15);
    command << "echo '" << easting << " " << northing << "' | cs2cs " << ProjUtm(zone, south)
            << " +to +proj=longlat +datum=WGS84 -f %.12f";
    return TwoNumbers(Orlo::Testing::RunCommand(command.str()));
}

}  // namespace ProjectTest
