// The GPS positions of a grid's lines against PROJ's cs2cs and GPSBabel on generated fixes, malformed
// sentences, position files, and the positions written into a trace file that stays whole on failure.
#include "apps/slice_viewer/grid/gps_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/scratch_dir.h"
#include "testing/small_disk.h"
#include "testing/synthetic/synthetic_gps.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/units/number_text.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::Kordel {
namespace {

using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

/// (easting, northing) of a place in a northern zone, by cs2cs.
std::pair<double, double> Cs2csUtm(double lon, double lat, int zone) {
    // Twelve significant digits keep the degrees far finer than the 0.01 m the tests allow; the
    // stream's default of six would round 48.12345 to 48.1235, an error of several metres.
    std::ostringstream command;
    command.precision(12);
    command << "echo '" << lon << " " << lat
            << "' | cs2cs +proj=longlat +datum=WGS84 +to +proj=utm +zone=" << zone << " +datum=WGS84 -f %.6f";
    std::istringstream out(RunCommand(command.str()));
    // If the command prints nothing, both stay NaN, and EXPECT_NEAR fails on NaN instead of
    // comparing with a plausible number.
    double e = NAN, n = NAN;
    out >> e >> n;
    return {e, n};
}

Orlo::Testing::SyntheticGpsOptions Track() {
    Orlo::Testing::SyntheticGpsOptions o;
    o.fixes = 6;
    o.tracesPerFix = 10;
    return o;
}

TEST(KordelGpsData, FixesAgreeWithCs2csAndGpsbabel) {
    ScratchDir dir;
    const auto o = Track();
    const auto fixes = Orlo::Testing::SyntheticFixes(o);
    WriteFileBytes(dir / "L.GPS", Orlo::Testing::SyntheticGpsV1Text(o));
    std::string nmea;
    // GPSBabel gets the same sentences without the trace lines of the .GPS file. A GGA sentence
    // has a time but no date, hence the date in the command.
    for (const auto& f : fixes) nmea += f.sentence + "\r\n";
    WriteFileBytes(dir / "track.nmea", nmea);
    const std::string gpx = RunCommand("gpsbabel -t -i nmea,date=20130105 -f '" +
                                       (dir / "track.nmea").string() + "' -o gpx -F -");
    std::vector<std::pair<double, double>> babel;  // (lon, lat)
    // Each track point is found by its opening text; 12 and 5 are the lengths of the texts up to
    // the opening quotes of lat and lon. The number is read from the front of the remaining text.
    // GPX gives the latitude first, the pair holds the longitude first.
    for (size_t at = gpx.find("<trkpt lat=\""); at != std::string::npos;
         at = gpx.find("<trkpt lat=\"", at + 1)) {
        const size_t lon = gpx.find("lon=\"", at);
        ASSERT_NE(lon, std::string::npos);
        babel.emplace_back(Orlo::NumberText::ToDouble(gpx.substr(lon + 5)),
                           Orlo::NumberText::ToDouble(gpx.substr(at + 12)));
    }
    // Asserted, not expected, because the loop below indexes both lists with the same k.
    ASSERT_EQ(babel.size(), fixes.size()) << gpx;

    // The data works on this record through the pointer, so the record is declared here and
    // outlives the calls that use it.
    CGPSData data;
    SLocalWorldSettings record;
    record.ellipsoid = ELLIPSOID_WGS84;
    data.SetLocalWorldSettings(&record);
    // Five traces past the last fix, to see what the line's tail gets.
    const int traces = int(fixes.back().trace) + 5;
    std::string error;
    ASSERT_EQ(data.LoadGPSFile(0, 0, traces, dir / "L.GPS", error, false), int(fixes.size()));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(data.HasGPSData());
    // Zone 32 spans 6 to 12 degrees east; the comparisons below project into the same zone.
    EXPECT_EQ(data.GetUtmZone(0), 32);
    for (size_t k = 0; k < fixes.size(); ++k) {
        SCOPED_TRACE(k);
        // The last argument picks the set of positions: 2 the raw fixes as read, 1 the shown
        // positions worked out for the traces. Traces count from 1.
        const SGpsBlock* fix = data.GetSampleBlock(0, 0, int(fixes[k].trace), 2);
        ASSERT_NE(fix, nullptr);
        EXPECT_EQ(fix->valid, 2);
        const auto proj = Cs2csUtm(fixes[k].longitude, fixes[k].latitude, 32);
        EXPECT_NEAR(fix->x, proj.first, 0.01);
        EXPECT_NEAR(fix->y, proj.second, 0.01);
        // The second path goes through GPSBabel's reading of the sentence, so a wrong reading of
        // the degrees and minutes shows up even if the projection is right.
        const auto viaBabel = Cs2csUtm(babel[k].first, babel[k].second, 32);
        EXPECT_NEAR(fix->x, viaBabel.first, 0.01);
        EXPECT_NEAR(fix->y, viaBabel.second, 0.01);
        EXPECT_DOUBLE_EQ(fix->z, fixes[k].altitude);
    }
    // Every trace has a shown position: between fixes on the line joining them, after the last one the
    // last fix's.
    const int a = int(fixes[1].trace), b = int(fixes[2].trace);
    const SGpsBlock* mid = data.GetSampleBlock(0, 0, (a + b) / 2, 1);
    const SGpsBlock* pa = data.GetSampleBlock(0, 0, a, 2);
    const SGpsBlock* pb = data.GetSampleBlock(0, 0, b, 2);
    ASSERT_TRUE(mid && pa && pb);
    // The middle trace comes from an integer division, so the share is computed from it and not
    // taken as one half: fixes at 11 and 22 would give trace 16 and a share of 5/11.
    const double share = double((a + b) / 2 - a) / double(b - a);
    EXPECT_NEAR(mid->x, pa->x + (pb->x - pa->x) * share, 1e-6);
    EXPECT_EQ(mid->valid, 2);
    EXPECT_EQ(data.GetSampleBlock(0, 0, traces, 1)->x,
              data.GetSampleBlock(0, 0, int(fixes.back().trace), 1)->x);
    const SGpsExtent extent = data.ComputeExtents(2);
    EXPECT_TRUE(extent.set);
    EXPECT_LT(extent.minX, extent.maxX);
}

// Each file carries one bad sentence among good ones. The load has to skip it, name its trace and
// still count the usable fixes.
TEST(KordelGpsData, MalformedSentencesAreReportedWithTheirTrace) {
    const std::string good1 = Orlo::Testing::GgaSentence(36000, 48.1, 11.5, 500);
    const std::string good2 = Orlo::Testing::GgaSentence(36001, 48.1001, 11.5001, 500);
    std::string fewer = good1, more = good1, garbled = good1;
    // One comma less or more changes the number of fields. It also breaks the checksum, which is
    // an XOR over the characters, yet the message expected is the one for malformed data: the
    // field count is judged first.
    fewer.erase(fewer.rfind(','), 1);
    more.insert(more.rfind(','), ",");
    // Every field there, but a character changed on the way: the checksum fails.
    ASSERT_NE(garbled.find("48"), std::string::npos);
    // The characters 8 and 7 differ by 0x0F in an XOR, so the sum no longer matches while the
    // field count stays right.
    garbled.replace(garbled.find("48"), 2, "47");
    // A fix at latitude 0 and longitude 0 is dropped without a message: it is neither counted nor
    // named in the error text.
    const std::string zero = Orlo::Testing::GgaSentence(36002, 0.0, 0.0, 500);
    const struct {
        std::string bad;
        const char* told;
    } cases[] = {
        {fewer, "Malformed GPS data"}, {more, "Malformed GPS data"}, {garbled, "Checksum error in GPS data"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        ScratchDir dir;
        const auto path = dir / "L.GPS";
        // A sentence belongs to the trace line before it. The leading one has no trace line and is
        // not counted, so the two fixes found are those of traces 1 and 5.
        WriteFileBytes(path, good1 + "\nTrace #1\n" + good1 + "\nTrace #3\n" + c.bad + "\nTrace #4\n" + zero +
                                 "\nTrace #5\n" + good2 + "\n");
        CGPSData data;
        std::string error;
        // Named as the grid names the file, not by its path.
        EXPECT_EQ(data.LoadGPSFile(0, 0, 10, path, error, false, "Line1/L.GPS"), 2);
        EXPECT_EQ(
            error,
            "The following errors occurred when attempting to load GPS data\n(erroneous data ignored):\n"
            "\n" +
                std::string(c.told) + " for Trace3 in Line1/L.GPS");
    }
    ScratchDir dir;
    // A single fix is still loaded and counted, but the error text reports it as too few. Without
    // a name given, the file is told by its path.
    WriteFileBytes(dir / "one.GPS", "Trace #1\n" + good1 + "\n");
    CGPSData data;
    std::string error;
    EXPECT_EQ(data.LoadGPSFile(0, 0, 10, dir / "one.GPS", error, false), 1);
    EXPECT_EQ(error, "\nToo few defined GPS points were found in the file " + (dir / "one.GPS").string());
    // A file that cannot be opened gives -1, and the new message replaces the one left by the call
    // before.
    EXPECT_EQ(data.LoadGPSFile(0, 0, 10, dir / "none.GPS", error, false), -1);
    EXPECT_EQ(error, "Unable to open File: " + (dir / "none.GPS").string());
}

TEST(KordelGpsData, PositionFileFillsEveryTrace) {
    ScratchDir dir;
    struct Case {
        const char* text;
        int result;
    };
    // Each row is a trace number and a position. A heading or a third column gives -2; a trace
    // number that falls, or is 0, gives -3.
    const Case cases[] = {{"3,1.5\n7,2.5\n", 0},
                          {"# POSITION\n3,1.5\n", -2},
                          {"3,1.5,2\n", -2},
                          {"7,1\n3,2\n", -3},
                          {"0,1\n", -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFileBytes(dir / "L.ctp", c.text);
        CGPSData data;
        EXPECT_EQ(data.LoadPositionFile(0, 0, 10, dir / "L.ctp", true), c.result);
    }
    WriteFileBytes(dir / "L.ctp", "3,1.5\n7,2.5\n");
    CGPSData data;
    ASSERT_EQ(data.LoadPositionFile(0, 0, 10, dir / "L.ctp", true), 0);
    // Between traces 3 and 7 the position grows by (2.5 - 1.5) / 4 = 0.25 a trace, so trace 4 has
    // 1.75. Traces before the first row and after the last take that row's value.
    const double expected[] = {1.5, 1.5, 1.5, 1.75, 2.0, 2.25, 2.5, 2.5, 2.5, 2.5};
    for (int t = 1; t <= 10; ++t)
        EXPECT_DOUBLE_EQ(data.GetSampleBlock(0, 0, t, 1)->topo, expected[t - 1]) << t;
    EXPECT_TRUE(data.HasTopoData());
    EXPECT_EQ(data.LoadPositionFile(0, 0, 10, dir / "none.ctp", true), -1);
}

/// A trace file of `traces` traces of `samples` samples, every byte numbered.
std::string TraceFileBytes(int traces, int samples) {
    // A trace is a 128-byte header and two bytes for each sample, 160 bytes for 16 samples.
    std::string bytes(size_t(traces) * size_t(128 + 2 * samples), '\0');
    // The pattern repeats every 251 bytes, which does not fit the 160-byte traces of these tests,
    // so bytes written at the wrong trace would not go unnoticed.
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = char(k * 7 % 251);
    return bytes;
}

/// A loaded line of `traces` traces with fixes at its first and last trace.
void LoadTwoFixes(CGPSData& data, const ScratchDir& dir, int traces = 20) {
    // The ASSERT below needs a function returning void, and its failure leaves this helper but not
    // the calling test. L.GPS in the given folder is overwritten.
    const std::string text = "Trace #1\n" + Orlo::Testing::GgaSentence(36000, 48.1, 11.5, 500) + "\nTrace #" +
                             std::to_string(traces) + "\n" +
                             Orlo::Testing::GgaSentence(36010, 48.1002, 11.5002, 510) + "\n";
    WriteFileBytes(dir / "L.GPS", text);
    std::string error;
    ASSERT_EQ(data.LoadGPSFile(0, 0, traces, dir / "L.GPS", error, false), 2);
}

TEST(KordelGpsData, PositionsGoIntoTheTraceHeadersOfAFileInsideTheGridFolder) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "grid");
    const auto dt1 = dir / "grid" / "L.DT1";
    const std::string before = TraceFileBytes(20, 16);
    WriteFileBytes(dt1, before);
    // This copy lies beside the grid folder, where the name "../x.DT1" used further down leads.
    WriteFileBytes(dir / "x.DT1", before);
    CGPSData data;
    LoadTwoFixes(data, dir);
    std::string error;
    ASSERT_TRUE(data.WritePositionsToDT1(dir / "grid", "L.DT1", 16, 0, 0, error)) << error;
    CDT1File back;
    ASSERT_EQ(back.Load(dt1.string().c_str(), 20, 16), 0);
    // Traces 1 and 20 carry the fixes and trace 10 an interpolated position. Traces count from 1
    // here but the headers from 0, hence t - 1.
    for (int t : {1, 10, 20}) {
        const SGpsBlock* p = data.GetSampleBlock(0, 0, t, 1);
        EXPECT_EQ(back.GetTraceHdrPtr(int32_t(t - 1))->GpsX, p->x) << t;
        EXPECT_EQ(back.GetTraceHdrPtr(int32_t(t - 1))->GpsZ, p->z) << t;
    }
    // Only the three position words of each header changed.
    const std::string after = ReadFileBytes(dt1);
    ASSERT_EQ(after.size(), before.size());
    // The three positions are 8-byte values in bytes 32 to 55 of the header. The first trace is
    // compared on both sides of them: bytes 0 to 31, then 56 to 159, which is the rest of the
    // header and the 32 bytes of samples.
    EXPECT_EQ(after.substr(0, 32), before.substr(0, 32));
    EXPECT_EQ(after.substr(56, 128 + 32 - 56), before.substr(56, 128 + 32 - 56));

    // A name leading out of the grid folder, or a file shorter or longer than the line, is left as it is.
    WriteFileBytes(dir / "grid" / "short.DT1", before.substr(0, before.size() - 1));
    WriteFileBytes(dir / "grid" / "long.DT1", before + TraceFileBytes(1, 16));
    for (const char* name : {"../x.DT1", "short.DT1", "long.DT1"}) {
        SCOPED_TRACE(name);
        const std::string outside = ReadFileBytes(dir / "x.DT1");
        // The name starting with a dot is not in the grid folder; its empty text turns off the
        // second comparison below.
        const std::string inside = name[0] == '.' ? "" : ReadFileBytes(dir / "grid" / name);
        EXPECT_FALSE(data.WritePositionsToDT1(dir / "grid", name, 16, 0, 0, error));
        EXPECT_EQ(error, std::string("Unable to load data ") + name);
        EXPECT_EQ(ReadFileBytes(dir / "x.DT1"), outside);
        if (!inside.empty()) {
            EXPECT_EQ(ReadFileBytes(dir / "grid" / name), inside);
        }
    }
}

TEST(KordelGpsData, AFailedWriteKeepsTheTraceFile) {
    // The disk holds the file with little room to spare: not enough for a second copy.
    const std::string before = TraceFileBytes(400, 16);
    // 400 traces of 160 bytes make 64000 bytes, so the 8192 bytes left over cannot hold a second
    // copy of the file.
    Orlo::Testing::SmallDisk disk(before.size() + 8192);
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk can be mounted here";
    WriteFileBytes(disk / "L.DT1", before);
    const std::string sum = RunCommand("sha256sum '" + (disk / "L.DT1").string() + "'");
    ScratchDir dir;
    CGPSData data;
    // The fixes are written to the scratch folder, so they take no room on the small disk, and the
    // line has as many traces as the file.
    LoadTwoFixes(data, dir, 400);
    std::string error;
    EXPECT_FALSE(data.WritePositionsToDT1(disk.path(), "L.DT1", 16, 0, 0, error));
    EXPECT_EQ(error, "Error saving to File " + (disk / "L.DT1").string() + ".\n");
    EXPECT_EQ(RunCommand("sha256sum '" + (disk / "L.DT1").string() + "'"), sum);
}

TEST(KordelGpsData, LinePositionsFromTraceHeadersOrFromTheFixes) {
    ScratchDir dir;
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 10;
    o.gps = true;
    // For GPS_LATLONG the header's X is the latitude and Y the longitude, the reverse of the order
    // cs2cs takes.
    o.gpsX0 = 48.1;  // latitude
    o.gpsY0 = 11.5;  // longitude
    o.gpsZ = 520;
    const auto files = Orlo::Testing::WriteSyntheticLine(dir / "L", o);
    GprParam header;
    ASSERT_EQ(header.Load(files.hd.string()), 0);
    // The type is changed in the loaded header alone; the file on disk stays as written.
    header.GetGprParam()->GpsType = GPS_LATLONG;
    CGPSData data;
    std::string error;
    ASSERT_EQ(data.LoadLineGPS(header, 0, 0, 10, nullptr, error), 10) << error;
    for (int t : {1, 4, 10}) {
        SCOPED_TRACE(t);
        const SGpsBlock* p = data.GetSampleBlock(0, 0, t, 1);
        ASSERT_NE(p, nullptr);
        // The synthetic line moves by 0.8 of a step in latitude and 0.6 in longitude for each
        // trace, so trace t lies t - 1 steps from the start.
        const auto proj = Cs2csUtm(11.5 + (t - 1) * o.stepSize * 0.6, 48.1 + (t - 1) * o.stepSize * 0.8, 32);
        EXPECT_NEAR(p->x, proj.first, 0.01);
        EXPECT_NEAR(p->y, proj.second, 0.01);
        EXPECT_EQ(p->z, 520);
        EXPECT_EQ(p->zone, 32);
    }
    // A header without positions: the raw fixes read before become the shown ones.
    header.GetGprParam()->GpsType = GPS_NONE;
    CGPSData fixes;
    LoadTwoFixes(fixes, dir);
    // The shown position is spoilt first, so the check below passes only if the load copies the
    // raw fix over it again.
    fixes.GetSampleBlock(0, 0, 1, 1)->x = 0;
    EXPECT_EQ(fixes.LoadLineGPS(header, 0, 0, 20, nullptr, error), 2);
    EXPECT_EQ(fixes.GetSampleBlock(0, 0, 1, 1)->x, fixes.GetSampleBlock(0, 0, 1, 2)->x);
}

TEST(KordelGpsData, RecordFittedToTheGridTransform) {
    CGPSData data;
    SGpsLine& a = data.GetLineSamples(0, 0, 10);
    a.localEndX = 4;  // along X at y 0
    SGpsLine& b = data.GetLineSamples(0, 1, 10);
    b.localStartY = 3;  // along X at y 3
    b.localEndX = 4;
    b.localEndY = 3;
    data.ComputeExtents(0);
    SGridTransform t;
    // The transform's angle is in radians and the record's rotation in degrees: pi / 6 becomes 30.
    // The offsets have the opposite sign of the record's shifts.
    t.angle = 3.141592653589793 / 6;
    t.offsetX = -690000;
    t.offsetY = -5330000;
    // The inverse leaves the angle out and just shifts, so the expected world position of (4, 3)
    // can be read off: 690004, 5330003.
    t.inverse = [](double x, double y, double& wx, double& wy) {
        wx = 690000 + x;
        wy = 5330000 + y;
    };
    // Kind 2 gives UTM control points, kind 0 geographic ones. The same two fields then hold
    // easting and northing, or latitude and longitude.
    for (int kind : {2, 0}) {
        SCOPED_TRACE(kind);
        SLocalWorldSettings r;
        r.coordinateKind = kind;
        r.workingZone = 32;
        r.workingZoneLetter = 'U';
        r.unit = UNIT_TYPE::FOOT;
        data.FitLocalWorldToGrid(r, t);
        EXPECT_EQ(r.statedZone, 32);
        EXPECT_NEAR(r.rotation, 30.0, 1e-12);
        EXPECT_EQ(r.shiftX, 690000);
        // The lines are in metres and the record in feet, so 4 m becomes about 13.12. The world
        // coordinates are not converted.
        EXPECT_NEAR(r.points[1].localX, 4 / 0.3048, 1e-9);
        EXPECT_NEAR(r.points[1].localY, 3 / 0.3048, 1e-9);
        if (kind == 2) {
            EXPECT_EQ(r.points[1].eastingLatitude, 690004);
            EXPECT_EQ(r.points[1].northingLongitude, 5330003);
            continue;
        }
        // Geographic points, as PROJ finds them.
        std::ostringstream command;
        command
            << "echo '690004 5330003' | cs2cs +proj=utm +zone=32 +datum=WGS84 +to +proj=longlat +datum=WGS84 "
               "-f %.10f";
        std::istringstream out(RunCommand(command.str()));
        double lon = NAN, lat = NAN;
        out >> lon >> lat;
        EXPECT_NEAR(r.points[1].eastingLatitude, lat, 1e-7);
        EXPECT_NEAR(r.points[1].northingLongitude, lon, 1e-7);
        EXPECT_EQ(r.points[1].ellipsoid, r.ellipsoid);
    }
}

TEST(KordelGpsData, ZonesAndTheLocalWorldRecord) {
    // Fixes take the first fix's zone unless a zone is stated; a re-projection moves them all.
    CGPSData data;
    SLocalWorldSettings record;
    record.ellipsoid = ELLIPSOID_WGS84;
    record.coordinateKind = 2;
    // Longitude 11.5 lies in zone 32, so a fix in zone 33 proves that the stated zone was used.
    record.statedZone = 33;
    record.statedZoneLetter = 'U';
    data.SetLocalWorldSettings(&record);
    ScratchDir dir;
    LoadTwoFixes(data, dir);
    const SGpsBlock* fix = data.GetSampleBlock(0, 0, 1, 2);
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(fix->zone, 33);
    const auto proj = Cs2csUtm(11.5 + 0.0 / 60, 48.0 + 6.0 / 60, 33);  // 48 deg 6 min N, 11 deg 30 min E
    EXPECT_NEAR(fix->x, proj.first, 0.01);
    EXPECT_NEAR(fix->y, proj.second, 0.01);
    data.ReprojectToZone(32, 'U');
    const auto in32 = Cs2csUtm(11.5, 48.1, 32);
    EXPECT_NEAR(data.GetSampleBlock(0, 0, 1, 2)->x, in32.first, 0.01);
    EXPECT_TRUE(data.GetStatus());
    // A reset clears the zones and points and keeps the rest.
    record.shiftX = 4;
    // The reset works on the attached record itself. Its argument becomes the mode, and -1 marks a
    // zone as not set.
    data.ResetLocalWorldSettings(1);
    EXPECT_EQ(record.mode, 1);
    EXPECT_EQ(record.statedZone, -1);
    EXPECT_EQ(record.points[0].zoneNumber, -1);
    EXPECT_EQ(record.shiftX, 4);
}

}  // namespace
}  // namespace Orlo::Kordel
