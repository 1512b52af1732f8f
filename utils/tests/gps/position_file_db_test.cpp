/*
 * Checks that positions and GPS sentences reach the position file only under rising trace numbers,
 * and what the written bytes look like. At and Fix build the inputs, a PositionFileDB writes them
 * into a scratch directory, and the file is read back after Close, as raw bytes and in one test
 * through CSVFileDB too.
 */
#include "utils/gps/position_file_db.h"

#include <gtest/gtest.h>

#include <sstream>

#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_gps.h"
#include "utils/gps/cgps.h"
#include "utils/gps/gps_file_v2.h"

using Orlo::DB::PositionFileDB;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;

namespace {

Orlo::Position<double> At(double trace, double x, double y, double z) {
    Orlo::Position<double> p(x, y, z, Orlo::UNIT_TYPE::METER);
    p.Trace(trace);
    return p;
}

Orlo::GPSRecord Fix(uint32_t trace, const std::string& sentence) {
    Orlo::GPSRecord r;
    r.trace = trace;
    r.sentence = sentence;
    r.type = Orlo::NMEA_GGA;
    return r;
}

}  // namespace

TEST(PositionFile, WritesRisingTracesOnly) {
    ScratchDir dir;
    const auto path = (dir / "pos.csv").string();
    {
        PositionFileDB file;
        ASSERT_EQ(file.Initialize(path), 0);
        // This overload returns 0 for a written and for a dropped position alike, so only the file
        // contents tell them apart.
        EXPECT_EQ(file.AddPosition(At(5, 1.5, 2.5, 3.5)), 0);
        EXPECT_EQ(file.AddPosition(At(5, 9, 9, 9)), 0);  // not above the last trace: dropped
        EXPECT_EQ(file.AddPosition(std::make_shared<Orlo::Position<double>>(At(4, 9, 9, 9))), 0);
        EXPECT_EQ(file.AddPosition(At(6, 0.1, -2, 0)), 0);
        file.Close();
    }
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.substr(0, 9), ";WPT@@@\r\r");
    // The column line starts after a 261-byte preamble, which the CSV reader below has to skip by
    // itself.
    const std::string body = bytes.substr(261);
    // Numbers carry up to 19 significant digits, which is why 0.1 shows its binary value.
    EXPECT_EQ(body,
              "\"Trace\",\"X\",\"Y\",\"Z\",\"Yaw\",\"Pitch\",\"Roll\"\r\n"
              "5,1.5,2.5,3.5\r\n"
              "6,0.1000000000000000056,-2,0\r\n");

    Orlo::CSVFileDB read;
    read.Open(path);
    EXPECT_EQ(read.ColumnNames().size(), 7u);
    EXPECT_EQ(std::any_cast<std::string>(read.ReadRow().front()), "5");
}

TEST(PositionFile, GpsRecordsNeedAFixAndARisingTrace) {
    ScratchDir dir;
    const std::string good = Orlo::Testing::GgaSentence(36000, 48.1, 11.5, 500);
    // Changing one character leaves the old checksum in place, so the sentence no longer matches
    // it.
    std::string garbled = good;
    garbled[20] = garbled[20] == '1' ? '2' : '1';
    PositionFileDB file;
    ASSERT_EQ(file.Initialize((dir / "gps.csv").string()), 0);
    // For GPS records the result is 1 when a row is written and 0 when it is refused.
    EXPECT_EQ(file.AddPosition(Fix(3, good), true), 1);
    EXPECT_EQ(file.AddPosition(Fix(3, good), true), 0);
    EXPECT_EQ(file.AddPosition(Fix(4, garbled), true), 0);
    EXPECT_EQ(file.AddPosition(Fix(5, Orlo::Testing::GgaSentence(36001, 48.1, 11.5, 500, 0)), false), 0);
    EXPECT_EQ(file.AddPosition(Fix(6, "$GPRMC,1,2,3"), false), 0);
    EXPECT_EQ(file.AddPosition(Fix(7, Orlo::Testing::GgaSentence(36002, 48.2, 11.6, 500)), true), 1);
    file.Close();
    const std::string bytes = ReadFileBytes(dir / "gps.csv");
    // Longitude goes out as X, before latitude.
    EXPECT_NE(bytes.find("\r\n3,11.5,48.1"), std::string::npos);
    EXPECT_NE(bytes.find("\r\n7,11."), std::string::npos);
    EXPECT_EQ(bytes.find("\r\n4,"), std::string::npos);

    Orlo::Testing::SyntheticGpsOptions o;
    o.fixes = 7;
    std::istringstream gp2(Orlo::Testing::SyntheticGp2Bytes(o));
    EXPECT_EQ(file.ImportGP2(gp2, nullptr), 7);
}
