// A position file with one huge line is refused, instead of costing its size many times over in memory and
// minutes in time.
#include <gtest/gtest.h>

#include <sstream>

#include "testing/synthetic/synthetic_gps.h"
#include "utils/core/orlo_error.h"
#include "utils/gps/gps_file_v2.h"
#include "utils/gps/position_file_db.h"

namespace {

std::string Gp2WithLine(const std::string& line, bool in_header) {
    const std::string good = Orlo::Testing::SyntheticGp2Bytes({});
    if (in_header) return line + "\r\n" + good;
    return good + line + "\r\n";
}

}  // namespace

TEST(Gp2LineCap, HugeLinesAreRefused) {
    // Well past the longest line accepted; how quickly it goes is not for a test to time.
    const std::string huge(1 << 20, '7');
    for (const bool in_header : {false, true}) {
        SCOPED_TRACE(in_header ? "in the header" : "after the records");
        std::istringstream in(Gp2WithLine(huge, in_header));
        Orlo::GpsFileV2 file;
        EXPECT_FALSE(file.Load(in, true));
        std::istringstream again(Gp2WithLine("\"$GPGGA," + huge + "\"", in_header));
        Orlo::DB::PositionFileDB positions;
        EXPECT_EQ(positions.ImportGP2(again, nullptr), -1);
    }
    // Long, but within what is accepted: a comment line of a few kilobytes.
    std::istringstream in(Gp2WithLine(";" + std::string(4000, 'c'), false));
    Orlo::GpsFileV2 file;
    EXPECT_TRUE(file.Load(in, true));
    EXPECT_GT(file.Size(), 0u);
}
