// Positions written into the trace headers of a line: the values read back by an independent reader
// (Python's struct), the samples and every other header byte left alone, the line header marked, and a
// failed save that leaves both files as they were.

#include "database/records/lines/my_dt1_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/files/saves/save_seams.h"

namespace fs = std::filesystem;
using Orlo::IPosition;
using Orlo::MyDT1File;
using Orlo::Position;
using Orlo::UNIT_TYPE;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

constexpr uint32_t kSamples = 16;
const Orlo::Enum<UNIT_TYPE> kM = UNIT_TYPE::METER;

// Reads a trace file the way any other program would: record by record with struct, comparing each record
// with the same record of the file as it was before.
const char* const kReader = R"PY(
import hashlib, struct, sys
if sys.argv[1] == 'sha256':
    for name in sys.argv[2:]:
        with open(name, 'rb') as f:
            print(hashlib.sha256(f.read()).hexdigest())
    sys.exit(0)
before = open(sys.argv[2], 'rb').read()
after = open(sys.argv[3], 'rb').read()
size = 128 + 2 * int(sys.argv[4])
if len(before) != len(after) or len(after) % size:
    sys.exit('sizes differ: %d %d' % (len(before), len(after)))
for k in range(len(after) // size):
    a = after[k * size:(k + 1) * size]
    b = before[k * size:(k + 1) * size]
    (topo,) = struct.unpack_from('<f', a, 12)
    x, y, z = struct.unpack_from('<3d', a, 32)
    samples_kept = a[128:] == b[128:]
    rest_kept = a[:12] == b[:12] and a[16:32] == b[16:32] and a[56:128] == b[56:128]
    print(k + 1, repr(x), repr(y), repr(z), repr(topo), int(samples_kept), int(rest_kept))
)PY";

struct TraceValues {
    int trace = 0;
    double x = 0, y = 0, z = 0, topo = 0;
    bool samplesKept = false, restKept = false;
};

std::string RunPython(const std::string& command) {
    const std::string out = Orlo::Testing::RunCommand(command);
    EXPECT_FALSE(out.starts_with("FAILED:")) << command << "\n" << out;
    return out;
}

std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

class Stuffing : public ::testing::Test {
protected:
    /// Writes LINE.HD / LINE.DT1 of `traces` traces and keeps the trace file's bytes as they were.
    void MakeLine(uint32_t traces, const std::string& units = "m", const std::string& hdExtension = ".HD",
                  const std::string& dt1Extension = ".DT1") {
        Orlo::Testing::SyntheticLineOptions o;
        o.hdExtension = hdExtension;
        o.dt1Extension = dt1Extension;
        o.traces = traces;
        o.samples = kSamples;
        o.positionUnits = units;
        o.stepSize = 0.1;
        o.fiducials = {{1, "F1"}};
        line_ = Orlo::Testing::WriteSyntheticLine(*dir_ / "LINE", o);
        hdBefore_ = ReadFileBytes(line_.hd);
        dt1Before_ = ReadFileBytes(line_.dt1);
        WriteFileBytes(*dir_ / "before.dt1", dt1Before_);
        WriteFileBytes(*dir_ / "reader.py", kReader);
    }

    void Add(double trace, double x, double y, double z) {
        auto p = std::make_shared<Position<double>>(x, y, z, kM);
        p->Trace(trace);
        positions_.push_back(p);
    }

    bool Stuff(Orlo::EPosType type, bool elevations, const Orlo::LinePairFault& fault = {}) {
        return MyDT1File::StuffTraceHeaders(line_.hd.string(), Orlo::PositionIterator(positions_.cbegin()),
                                            Orlo::PositionIterator(positions_.cend()), type, elevations,
                                            fault);
    }

    /// The trace headers of the line as the Python reader sees them.
    std::vector<TraceValues> ReadBack() {
        const std::string out =
            RunPython("/usr/bin/python3 " + Quote(*dir_ / "reader.py") + " compare " +
                      Quote(*dir_ / "before.dt1") + " " + Quote(line_.dt1) + " " + std::to_string(kSamples));
        std::vector<TraceValues> rows;
        std::istringstream in(out);
        TraceValues v;
        int samples = 0, rest = 0;
        while (in >> v.trace >> v.x >> v.y >> v.z >> v.topo >> samples >> rest) {
            v.samplesKept = samples == 1;
            v.restKept = rest == 1;
            rows.push_back(v);
        }
        return rows;
    }

    /// sha256 of the header and the trace file, by Python's hashlib.
    std::string Sha256s() {
        return RunPython("/usr/bin/python3 " + Quote(*dir_ / "reader.py") + " sha256 " + Quote(line_.hd) +
                         " " + Quote(line_.dt1));
    }

    Orlo::GprParam Header() {
        Orlo::GprParam h;
        EXPECT_EQ(h.Load(line_.hd.string()), 0);
        return h;
    }

    /// Starts again on a new, empty folder.
    void Fresh() {
        positions_.clear();
        dir_ = std::make_unique<ScratchDir>("orlo-stuffing");
    }

    std::unique_ptr<ScratchDir> dir_ = std::make_unique<ScratchDir>("orlo-stuffing");
    Orlo::Testing::SyntheticLine line_;
    std::string hdBefore_, dt1Before_;
    std::list<std::shared_ptr<IPosition>> positions_;
};

// Fixes at traces 5 and 9 of 12: the first fix before, the second after, and x and y a quarter of the
// way further at each trace in between (trace 8 already at the second fix).
TEST_F(Stuffing, GpsFixesFillEveryTraceAndMarkTheHeader) {
    MakeLine(12);
    Add(5, 100, 200, 10);
    Add(9, 140, 240, 30);
    ASSERT_TRUE(Stuff(Orlo::POS_GPS, false));

    const std::vector<TraceValues> rows = ReadBack();
    ASSERT_EQ(rows.size(), 12u);
    const double x[] = {100, 100, 100, 100, 110, 120, 130, 140, 140, 140, 140, 140};
    for (const TraceValues& r : rows) {
        SCOPED_TRACE("trace " + std::to_string(r.trace));
        EXPECT_DOUBLE_EQ(r.x, x[r.trace - 1]);
        EXPECT_DOUBLE_EQ(r.y, x[r.trace - 1] + 100);
        // Without elevations the altitude is not interpolated: the first fix's until the second's trace.
        EXPECT_EQ(r.z, r.trace < 9 ? 10 : 30);
        EXPECT_EQ(r.topo, 0);  // the synthetic line's own elevation, untouched
        EXPECT_TRUE(r.samplesKept);
        EXPECT_TRUE(r.restKept);
    }

    const Orlo::GprParam h = Header();
    EXPECT_EQ(h.GetGprParam()->GpsType, Orlo::GPS_LATLONG);
    EXPECT_EQ(h.GetGprParam()->NumTraces, 12u);
    const std::string text = ReadFileBytes(line_.hd);
    EXPECT_NE(text.find("X Y Z POSITIONS ADDED"), std::string::npos) << text;
    EXPECT_NE(text.find("LatLong"), std::string::npos) << text;
    EXPECT_EQ(text.find("ELEVATION DATA ENTERED"), std::string::npos) << text;
    // Nothing else of the header changed: the new text is the old one plus the entry.
    EXPECT_EQ(text.size(), hdBefore_.size() + std::string("X Y Z POSITIONS ADDED - LatLong\r\n").size());
}

// Files are found, and replaced, in the case of their names; no second pair appears beside them.
TEST_F(Stuffing, LineFilesKeepTheCaseOfTheirNames) {
    MakeLine(12, "m", ".hd", ".dt1");
    Add(5, 100, 200, 10);
    ASSERT_TRUE(MyDT1File::StuffTraceHeaders(
        (*dir_ / "LINE.HD").string(), Orlo::PositionIterator(positions_.cbegin()),
        Orlo::PositionIterator(positions_.cend()), Orlo::POS_GPS, false));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_->path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"LINE.dt1", "LINE.hd", "before.dt1", "reader.py"}));
    for (const TraceValues& r : ReadBack()) EXPECT_EQ(r.x, 100) << "trace " << r.trace;
    EXPECT_EQ(Header().GetGprParam()->GpsType, Orlo::GPS_LATLONG);
}

// Elevations of a line measured in feet go into every trace in feet (before the first fix, between and
// after the last alike), and the header's range is given in feet too.
TEST_F(Stuffing, ElevationsUseTheHeaderUnitThroughout) {
    MakeLine(12, "ft");
    Add(3, 1, 2, 100);
    Add(7, 5, 6, 120);
    Add(10, 8, 9, 110);
    ASSERT_TRUE(Stuff(Orlo::POS_GPS, true));

    const double z[] = {100, 100, 100, 105, 110, 115, 120, 120 - 10.0 / 3, 120 - 20.0 / 3, 110, 110, 110};
    const std::vector<TraceValues> rows = ReadBack();
    ASSERT_EQ(rows.size(), 12u);
    for (const TraceValues& r : rows) {
        SCOPED_TRACE("trace " + std::to_string(r.trace));
        EXPECT_NEAR(r.z, z[r.trace - 1], 1e-9);  // GPS z stays in metres
        EXPECT_NEAR(r.topo, z[r.trace - 1] / 0.3048, 1e-4);
        EXPECT_TRUE(r.samplesKept);
        EXPECT_TRUE(r.restKept);
    }
    const auto record = Header().GetGprParam();
    EXPECT_EQ(record->GpsType, Orlo::GPS_LATLONG);
    EXPECT_EQ(record->Elevation.units, Orlo::Enum<UNIT_TYPE>(UNIT_TYPE::FOOT));
    EXPECT_NEAR(record->Elevation.x, 120 / 0.3048, 1e-6);  // maximum
    EXPECT_NEAR(record->Elevation.y, 100 / 0.3048, 1e-6);  // minimum
}

// Topography goes into the topographic data in the header's unit, like GPS elevations.
TEST_F(Stuffing, TopographyAtOneTraceGoesIntoEveryTrace) {
    const struct {
        const char* units;
        float topo;
    } cases[] = {{"m", 101.3f}, {"ft", static_cast<float>(101.3 / 0.3048)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        Fresh();
        MakeLine(12, c.units);
        Add(3, std::nan(""), std::nan(""), 101.3);
        ASSERT_TRUE(Stuff(Orlo::POS_TOPO, false));
        const std::vector<TraceValues> rows = ReadBack();
        ASSERT_EQ(rows.size(), 12u);
        for (const TraceValues& r : rows) {
            SCOPED_TRACE("trace " + std::to_string(r.trace));
            EXPECT_EQ(r.topo, static_cast<double>(c.topo));
            EXPECT_EQ(r.x, 0);  // GPS fields untouched
            EXPECT_EQ(r.z, 0);
            EXPECT_TRUE(r.samplesKept);
            EXPECT_TRUE(r.restKept);
        }
        const auto record = Header().GetGprParam();
        EXPECT_EQ(record->GpsType, Orlo::GPS_NONE);  // topography is no GPS
        EXPECT_EQ(record->Elevation.x, 0);
    }
}

// Points before the line's start and past its end: the traces of the line get the values interpolated
// at their own trace numbers, the range is that of the line's traces, and nothing is written past the
// last trace.
TEST_F(Stuffing, PointsOutsideTheLineAreInterpolatedAtItsEnds) {
    struct Case {
        const char* name;
        std::vector<std::vector<double>> points;  // trace, z
        std::vector<double> topo;                 // per trace
        double minimum, maximum;
    } cases[] = {
        {"before the start",
         {{-3, 10}, {5, 18}, {9, 14}},
         {14, 15, 16, 17, 18, 17, 16, 15, 14, 14, 14, 14},
         14,
         18},
        {"past the end", {{10, 0}, {20, 100}}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20}, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();  // each case on its own line
        MakeLine(12);
        for (const auto& p : c.points) Add(p[0], std::nan(""), std::nan(""), p[1]);
        ASSERT_TRUE(Stuff(Orlo::POS_TOPO, true));
        const std::vector<TraceValues> rows = ReadBack();
        ASSERT_EQ(rows.size(), 12u);
        for (const TraceValues& r : rows) {
            EXPECT_NEAR(r.topo, c.topo[r.trace - 1], 1e-5) << "trace " << r.trace;
            EXPECT_TRUE(r.samplesKept && r.restKept) << "trace " << r.trace;
        }
        const auto record = Header().GetGprParam();
        EXPECT_NEAR(record->Elevation.y, c.minimum, 1e-5);
        EXPECT_NEAR(record->Elevation.x, c.maximum, 1e-5);
    }
}

// A save that fails at any step leaves both files byte for byte as they were, reports the failure and
// leaves no temporary file behind.
TEST_F(Stuffing, FailedSaveLeavesBothFiles) {
    using Step = Orlo::ELinePairStep;
    struct Case {
        const char* name;
        bool diskFull;    // the atomic writer's own seam: the first rename fails
        int failingStep;  // -1: none
    } cases[] = {
        {"disk full at the first rename", true, -1},
        {"writing the traces", false, int(Step::WriteTraces)},
        {"writing the header", false, int(Step::WriteHeader)},
        {"replacing the traces", false, int(Step::ReplaceTraces)},
        {"replacing the header", false, int(Step::ReplaceHeader)},
    };
    MakeLine(12);
    Add(5, 100, 200, 10);
    Add(9, 140, 240, 30);
    const std::string before = Sha256s();
    ASSERT_EQ(before.size(), 2u * 65u) << before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Orlo::CScopedSaveFaults faults(c.diskFull ? 1 : 0, ENOSPC);
            const int failing = c.failingStep;
            const Orlo::LinePairFault fault = [failing](Step s) { return int(s) == failing; };
            EXPECT_FALSE(Stuff(Orlo::POS_GPS, true, fault));
        }
        EXPECT_EQ(Sha256s(), before);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_->path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"LINE.DT1", "LINE.HD", "before.dt1", "reader.py"}));
    }
    // The same call without a fault goes through.
    EXPECT_TRUE(Stuff(Orlo::POS_GPS, true));
    EXPECT_NE(Sha256s(), before);
}

// Lines that cannot be read whole, or may not be written, are not touched, and the caller hears of it.
TEST_F(Stuffing, UnreadableLinesAreRefused) {
    struct Case {
        const char* name;
        void (*spoil)(const Orlo::Testing::SyntheticLine&);
    } cases[] = {
        {"no header", [](const Orlo::Testing::SyntheticLine& l) { fs::remove(l.hd); }},
        {"no trace file", [](const Orlo::Testing::SyntheticLine& l) { fs::remove(l.dt1); }},
        {"trace file shorter than the header says",
         [](const Orlo::Testing::SyntheticLine& l) { fs::resize_file(l.dt1, l.dt1Bytes - 1); }},
        {"trace file longer than the header says (its tail would be lost)",
         [](const Orlo::Testing::SyntheticLine& l) {
             fs::resize_file(l.dt1, l.dt1Bytes + 128 + 2 * kSamples);
         }},
        // The owner's write bit decides, whoever runs the save.
        {"read-only trace file",
         [](const Orlo::Testing::SyntheticLine& l) {
             fs::permissions(l.dt1, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
         }},
        {"read-only header",
         [](const Orlo::Testing::SyntheticLine& l) {
             fs::permissions(l.hd, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
         }},
        {"header without traces",
         [](const Orlo::Testing::SyntheticLine& l) {
             WriteFileBytes(l.hd, "1234\r\nNUMBER OF TRACES   = 0\r\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        MakeLine(12);
        Add(5, 100, 200, 10);
        c.spoil(line_);
        const bool hd = fs::exists(line_.hd), dt1 = fs::exists(line_.dt1);
        const std::string hdBytes = hd ? ReadFileBytes(line_.hd) : "",
                          dt1Bytes = dt1 ? ReadFileBytes(line_.dt1) : "";
        EXPECT_FALSE(Stuff(Orlo::POS_GPS, true));
        EXPECT_EQ(fs::exists(line_.hd), hd);
        EXPECT_EQ(fs::exists(line_.dt1), dt1);
        if (hd) {
            EXPECT_EQ(ReadFileBytes(line_.hd), hdBytes);
        }
        if (dt1) {
            EXPECT_EQ(ReadFileBytes(line_.dt1), dt1Bytes);
        }
    }
}

// Positions without a trace number are left out; with none left there is nothing to do.
TEST_F(Stuffing, PositionsWithoutTracesAreLeftOut) {
    MakeLine(12);
    EXPECT_TRUE(Stuff(Orlo::POS_GPS, true));
    Add(std::nan(""), 999, 999, 999);
    EXPECT_TRUE(Stuff(Orlo::POS_GPS, true));
    EXPECT_EQ(ReadFileBytes(line_.hd), hdBefore_);
    EXPECT_EQ(ReadFileBytes(line_.dt1), dt1Before_);

    Add(5, 100, 200, 10);
    Add(std::nan(""), 999, 999, 999);
    Add(9, 140, 240, 30);
    ASSERT_TRUE(Stuff(Orlo::POS_GPS, false));
    const double x[] = {100, 100, 100, 100, 110, 120, 130, 140, 140, 140, 140, 140};
    for (const TraceValues& r : ReadBack()) EXPECT_DOUBLE_EQ(r.x, x[r.trace - 1]) << "trace " << r.trace;
}

}  // namespace
