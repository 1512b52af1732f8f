// The slicer: the keyed list of lines, slice counts and units, the slice files written inside the chosen
// folder with their columns, a cancel that keeps what was written, and failed files reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "processing/analysis/slicer.h"
#include "processing/tests/fakes.h"
#include "testing/position_fake/position_set_fake.h"
#include "testing/recording_messenger.h"
#include "utils/gpr/gpr_desati.h"

namespace CorvelTest {
namespace {

namespace fs = std::filesystem;
using Orlo::Slicer;
using Orlo::UNIT_TYPE;
using Orlo::Testing::ReadFileBytes;

/// A line that hands out the position sets of the test.
class SetLine : public Orlo::GprLineData {
public:
    // Traces and timing come from the file loaded through the base class, while the overrides
    // below take positions from `sets`, which a test fills before exporting.
    SetLine() : Orlo::GprLineData(nullptr) {}
    Orlo::PositionSetIterator PositionSetBegin() const override { return sets.begin(); }
    Orlo::PositionSetIterator PositionSetEnd() const override { return sets.end(); }
    Orlo::Testing::FakePositionSets sets;
};

/// Cancels once it has been asked more than `after` times.
class CancelAfter : public Orlo::Testing::RecordingMessenger {
public:
    explicit CancelAfter(int after) : after_(after) {}
    // The count goes up before the comparison: with `after` at 12, calls 1 to 12 answer false and
    // call 13 onwards true.
    bool UserCancelled() const override { return ++cancel_checks > after_; }

private:
    int after_;
};

// Directory iteration has no defined order, so the names are sorted to let tests compare whole
// lists. Subfolders are listed too.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Text after the last CRLF is dropped, so a row counts only when it has been ended properly.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    return lines;
}

class SlicerTest : public LineFixture {
protected:
    /// A 250 MHz line of `traces` traces (100 ns window) with a straight "2PT" path 0.5 m per trace.
    std::shared_ptr<SetLine> Line(const std::string& stem, uint32_t traces = 6) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = traces;
        o.samples = 128;
        o.antennaSeparation = 0;
        Orlo::Testing::WriteSyntheticLine(scratch_ / stem, o);
        auto line = std::make_shared<SetLine>();
        EXPECT_EQ(line->Load((scratch_ / stem).string()), 0);
        // A fix takes Y or latitude first, then X or longitude, then the trace number from 1. Six
        // traces thus run from X = 0 to X = 2.5 m, and trace 3 lies at 1 m.
        line->sets.Add("path", "2PT").AddFix(0, 0, 1).AddFix(0, 0.5 * (traces - 1), traces);
        return line;
    }
    /// A slicer in metres over the lines, thickness 0.1 m, overlap 0.5, depth 1 m.
    static Slicer MetreSlicer(const std::vector<std::shared_ptr<SetLine>>& lines,
                              const std::shared_ptr<Orlo::IMessenger>& messenger = {}) {
        Slicer s(messenger);
        // The lines go in first because thickness and depth are limited by what the lines allow;
        // without lines the depth would be cut to 0. The units come next so that 0.1 and 1.0 are
        // taken as metres.
        for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(s.Add(lines[k], int(k + 1)), int(k + 1));
        s.SetDistanceUnit(UNIT_TYPE::METER);
        s.SetUnit(UNIT_TYPE::METER);
        s.SetThickness(0.1);
        s.SetOverlap(0.5);
        s.SetDepth(1.0);
        return s;
    }
};

TEST_F(SlicerTest, NewSlicerAndSliceCounts) {
    const Slicer fresh;
    // With no lines the thinnest slice is 500 ns, which is 25 m at 0.05 m/ns one way, and the
    // largest is 0.
    EXPECT_DOUBLE_EQ(fresh.ThinnestSlice(), 500);
    EXPECT_EQ(fresh.ThickestSlice(), 0);
    EXPECT_EQ(fresh.GetMax(), 0);
    EXPECT_EQ(fresh.GetVelocity(), 0.1);
    EXPECT_EQ(fresh.GetOverlap(), 0.5);
    EXPECT_EQ(fresh.GetUnit(), UNIT_TYPE::NANOSECOND);
    // Slices start every 0.1 * (1 - 0.5) = 0.05 m, and (1.0 - 0.1) / 0.05 + 1 = 19 fit. A depth no
    // greater than the thickness still gives one slice.
    EXPECT_EQ(Slicer::NumSlices(0.1, 0.5, 1.0), 19);
    EXPECT_EQ(Slicer::NumSlices(0.3, 0.5, 0.3), 1);
    EXPECT_EQ(Slicer::NumSlices(0.3, 0.5, 0.1), 1);
    // 100 ns there and back at 0.1 m/ns reaches 100 * 0.1 / 2 = 5 m.
    EXPECT_EQ(Slicer::GetMaxDepth(100, 0.1), 5);
}

TEST_F(SlicerTest, KeyedListAndTheLinesItTracks) {
    const auto a = Line("A"), b = Line("B");
    Slicer s;
    EXPECT_EQ(s.Add(a, 1), 1);
    EXPECT_EQ(s.Add(b, 1), 0);  // taken
    EXPECT_EQ(s.Add(b, 2), 2);
    EXPECT_EQ(s.Count(), 2);
    ASSERT_TRUE(s.Fetch(2));
    EXPECT_EQ(*s.Fetch(2), b);
    EXPECT_FALSE(s.Fetch(3));
    // Update replaces the line under a key that exists and adds none, as key 5 shows. Line `a` is
    // now held under both keys, and deleting key 1 leaves it under key 2.
    EXPECT_TRUE(s.Update(a, 2));
    EXPECT_EQ(*s.Fetch(2), a);
    EXPECT_FALSE(s.Update(a, 5));
    EXPECT_TRUE(s.Delete(1));
    EXPECT_FALSE(s.Delete(1));
    EXPECT_EQ(s.Count(), 1);

    // The largest time after time zero, and 25 m / 250 MHz as the thinnest slice.
    const auto timing = a->GprProcessingParam();
    // 127 is the last index of 128 samples.
    EXPECT_DOUBLE_EQ(s.GetMaxTimeNs(), (127 - timing.TimeZeroIdx) * timing.SampleDeltaT_ns);
    // 25 / 250 = 0.1 m, or 2 ns at 0.05 m/ns.
    EXPECT_DOUBLE_EQ(s.ThinnestSlice(), 0.1 / 0.05);
    s.SetUnit(UNIT_TYPE::METER);
    EXPECT_DOUBLE_EQ(s.ThinnestSlice(), 0.1);
    EXPECT_DOUBLE_EQ(s.ThickestSlice(), s.GetMaxTimeNs() * 0.05);
    // Out-of-range values are not refused but moved to the nearest limit: 0.01 m rises to the
    // thinnest slice, 1000 m falls to the maximum.
    s.SetThickness(0.01);
    EXPECT_DOUBLE_EQ(s.GetThickness(), 0.1);
    s.SetThickness(1000);
    EXPECT_DOUBLE_EQ(s.GetThickness(), s.GetMax());
    s.SetDepth(1000);
    EXPECT_DOUBLE_EQ(s.GetDepth(), s.GetMax());
}

TEST_F(SlicerTest, UnitsConvertThicknessDepthAndVelocity) {
    Slicer s;
    // A line is needed before the thickness is set, since the maximum without one is 0 and 20 ns
    // could not be kept.
    s.Add(Line("A"), 1);
    s.SetThickness(20);
    s.SetUnit(UNIT_TYPE::METER);  // ns to m at 0.05 m/ns one way
    EXPECT_EQ(s.GetUnit(), UNIT_TYPE::METER);
    EXPECT_DOUBLE_EQ(s.GetThickness(), 1.0);
    // Setting the same unit again must not apply the factor of 0.05 a second time.
    s.SetUnit(UNIT_TYPE::METER);  // no change
    EXPECT_DOUBLE_EQ(s.GetThickness(), 1.0);
    s.SetUnit(UNIT_TYPE::NANOSECOND);
    EXPECT_DOUBLE_EQ(s.GetThickness(), 20);

    Slicer feet;
    feet.SetDistanceUnit(UNIT_TYPE::FOOT);
    // The default velocity becomes the rounded 0.328 ft/ns, not 0.1 / 0.3048 = 0.32808, whereas a
    // velocity the user set is converted exactly, as the next case checks.
    EXPECT_DOUBLE_EQ(feet.GetVelocity(), 0.328);
    Slicer other;
    other.SetVelocity(0.12);
    other.SetDistanceUnit(UNIT_TYPE::FOOT);
    EXPECT_NEAR(other.GetVelocity(), 0.12 / 0.3048, 1e-12);
    // In distances, thickness and depth follow the distance unit.
    Slicer metres;
    metres.SetUnit(UNIT_TYPE::METER);
    metres.SetDepth(3.048);
    metres.SetDistanceUnit(UNIT_TYPE::FOOT);
    EXPECT_NEAR(metres.GetDepth(), 0, 1e-12);  // no lines: the thickest slice is 0
    EXPECT_DOUBLE_EQ(metres.ThinnestSlice(), 25 / 0.3048);
}

TEST_F(SlicerTest, SliceMeans) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 2;
    o.samples = 4;
    o.timeWindow_ns = 4;  // 1 ns apart
    o.timeZeroPt = 2;     // time zero at index 1
    const auto line = MakeLine("M", o);
    const float values[2][4] = {{1, 2, 3, 4}, {10, 20, 30, 40}};
    for (long long t = 0; t < 2; ++t)
        for (long long i = 0; i < 4; ++i)
            (*line->data())[line->TraceIdxBegin() + t][line->SampleIdxBegin() + i] = values[t][i];
    // The sample choices below rest on these two values: a time t falls on index 1 + t.
    ASSERT_EQ(line->GprProcessingParam().SampleDeltaT_ns, 1);
    ASSERT_EQ(line->GprProcessingParam().TimeZeroIdx, 1);
    std::vector<double> means;
    // [0, 2] ns: samples 1 .. 2.
    EXPECT_EQ(Slicer::SliceMean(*line, 0, 2, means), 2);
    EXPECT_EQ(means, (std::vector<double>{2.5, 25}));
    // A window of no width still averages one sample.
    EXPECT_EQ(Slicer::SliceMean(*line, 1, 1, means), 2);
    EXPECT_EQ(means, (std::vector<double>{3, 30}));
    // Cut to the samples; beyond them or upside down, nothing.
    EXPECT_EQ(Slicer::SliceMean(*line, -5, 10, means), 1);
    EXPECT_EQ(means, (std::vector<double>{2.5, 25}));
    // 1 + 2.6 = 3.6 is taken down to index 3, the last sample; rounding up would run past the end.
    EXPECT_EQ(Slicer::SliceMean(*line, 2.6, 2.6, means), 2);
    EXPECT_EQ(means, (std::vector<double>{4, 40}));
    // 3 ns is index 4, one past the last sample.
    EXPECT_EQ(Slicer::SliceMean(*line, 3, 10, means), 0);
    EXPECT_EQ(Slicer::SliceMean(*line, -10, -3, means), 0);
    EXPECT_EQ(Slicer::SliceMean(*line, 2, 1, means), 0);
}

TEST_F(SlicerTest, SliceFilesAreWrittenInsideTheFolder) {
    const auto line = Line("L1");
    Slicer s = MetreSlicer({line});
    EXPECT_EQ(s.NumSlices(), 19);
    const fs::path out = scratch_ / "slices";
    // The export does not create its folder, so it has to exist beforehand.
    fs::create_directories(out);
    ASSERT_EQ(s.ExportSlices(out.string()), Slicer::EXPORT_DONE);
    const auto files = FilesIn(out);
    ASSERT_EQ(files.size(), 19u);
    // Slice k starts at (k - 1) * 0.05 m and is 0.1 m thick, so slice 19 runs from 0.9 to 1.0 m
    // and ends at the chosen depth.
    EXPECT_TRUE(std::count(files.begin(), files.end(), "Slice 1 - [0.000 to 0.100 m].csv"));
    EXPECT_TRUE(std::count(files.begin(), files.end(), "Slice 2 - [0.050 to 0.150 m].csv"));
    EXPECT_TRUE(std::count(files.begin(), files.end(), "Slice 19 - [0.900 to 1.000 m].csv"));
    // Nothing beside the folder.
    EXPECT_EQ(FilesIn(scratch_.path()), (std::vector<std::string>{"L1.DT1", "L1.HD", "slices"}));

    const auto rows = Lines(ReadFileBytes(out / "Slice 2 - [0.050 to 0.150 m].csv"));
    // One heading row and six traces.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0],
              "\"X(m)\",\"Y(m)\",\"Longitude\",\"Latitude\",\"GPS-Easting (Z=00)\",\"GPS-Northing (Z=00)\","
              "\"Amplitude (mV)\",\"Elevation(m)\"");
    EXPECT_EQ(rows[1].substr(0, 4), "0,0,");
    // Without GPS fixes the longitude, latitude, easting and northing are N/A; without topography
    // the elevation that ends the row is too.
    EXPECT_NE(rows[1].find(",N/A,N/A,N/A,N/A,"), std::string::npos);
    EXPECT_EQ(rows[1].substr(rows[1].size() - 4), ",N/A");
    EXPECT_EQ(rows[3].substr(0, 4), "1,0,");  // trace 3 is 1 m along the path

    // The amplitude is the mean of the line's samples in the slice's time window.
    const double mean = std::stod(rows[2].substr(rows[2].find("N/A,N/A,N/A,N/A,") + 16));
    std::vector<double> means;
    const auto t = line->GprProcessingParam();
    // Depth is turned into a sample index and back into time after time zero. The function takes
    // time zero as a point counted from 1, hence the + 1, while the index subtracted counts from
    // 0.
    const double top = (Orlo::GPRDeSaTi::Depth2SampleIdx(0.05, 0.1, 0, t.SampleDeltaT_ns, t.TimeZeroIdx + 1) -
                        t.TimeZeroIdx) *
                       t.SampleDeltaT_ns;
    // The length is the time of 0.1 m measured from the surface, and is added to the top.
    const double length =
        (Orlo::GPRDeSaTi::Depth2SampleIdx(0.1, 0.1, 0, t.SampleDeltaT_ns, t.TimeZeroIdx + 1) -
         t.TimeZeroIdx) *
        t.SampleDeltaT_ns;
    ASSERT_GT(Slicer::SliceMean(*line, top, top + length, means), 0);
    // Row 2 is the second trace, so it matches means[1]. The near-exact comparison also needs the
    // file to print the amplitude with enough digits to read it back.
    EXPECT_DOUBLE_EQ(mean, means[1]);
}

TEST_F(SlicerTest, GpsAndTopographyFillTheirColumns) {
    const auto line = Line("G");
    line->sets.Add("fixes", "GPS").AddFix(43.6, -79.4, 1, 100).AddFix(43.6001, -79.4, 6, 100);
    line->sets.Add("ground", "TOPO").AddFix(0, 0, 1, 12).AddFix(0, 0, 6, 12);
    // Zone 0 asks for the zone to be worked out from the fixes. Longitude -79.4 gives floor((-79.4
    // + 180) / 6) + 1 = 17, and latitude 43.6 lies in band T, 40 to 48 degrees north.
    int zone = 0;
    char letter = '0';
    ASSERT_TRUE(Slicer::UTMZone(*line, zone, letter));
    EXPECT_EQ(zone, 17);
    EXPECT_EQ(letter, 'T');
    zone = 5;
    EXPECT_FALSE(Slicer::UTMZone(*line, zone, letter));  // a zone given is kept

    Slicer s = MetreSlicer({line});
    // A depth equal to the thickness leaves a single slice.
    s.SetDepth(0.1);
    ASSERT_EQ(s.ExportSlices(scratch_.path().string()), Slicer::EXPORT_DONE);
    const auto rows = Lines(ReadFileBytes(scratch_ / "Slice 1 - [0.000 to 0.100 m].csv"));
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_NE(rows[0].find("\"GPS-Easting (Z=17T)\",\"GPS-Northing (Z=17T)\""), std::string::npos);
    EXPECT_EQ(rows[1].find("N/A"), std::string::npos);
    // The GPS fixes carry 100 and the ground 12, so 12 shows that the elevation comes from the
    // topography set.
    EXPECT_EQ(rows[1].substr(rows[1].rfind(',') + 1), "12");  // the ground at depth 0
}

TEST_F(SlicerTest, ACancelKeepsTheFilesWritten) {
    const auto a = Line("A"), b = Line("B"), c = Line("C");
    // Two lines of six traces, then the cancel on the third line's first trace.
    const auto messenger = std::make_shared<CancelAfter>(12);
    Slicer s = MetreSlicer({a, b, c}, messenger);
    const fs::path out = scratch_ / "slices";
    fs::create_directories(out);
    EXPECT_EQ(s.ExportSlices(out.string()), Slicer::EXPORT_CANCELLED);
    // The interrupted file stays and no second slice is begun.
    ASSERT_EQ(FilesIn(out), std::vector<std::string>{"Slice 1 - [0.000 to 0.100 m].csv"});
    // The heading and the twelve rows of lines A and B, with none from C.
    EXPECT_EQ(Lines(ReadFileBytes(out / "Slice 1 - [0.000 to 0.100 m].csv")).size(), 13u);
    // The messenger is asked once per trace and not again after it has answered yes.
    EXPECT_EQ(messenger->cancel_checks, 13);
}

TEST_F(SlicerTest, FailuresAreReported) {
    const auto line = Line("L");
    Slicer s = MetreSlicer({line});
    EXPECT_EQ(s.ExportSlices((scratch_ / "missing").string()), Slicer::EXPORT_FAILED);
    EXPECT_FALSE(fs::exists(scratch_ / "missing"));
    EXPECT_EQ(s.ExportSlices(""), Slicer::EXPORT_FAILED);

    const fs::path out = scratch_ / "full";
    fs::create_directories(out);
    // On Linux /dev/full opens normally but fails writes for lack of space, so the error appears
    // only when data is written or flushed, not on opening.
    fs::create_symlink("/dev/full", out / "Slice 1 - [0.000 to 0.100 m].csv");
    EXPECT_EQ(s.ExportSlices(out.string()), Slicer::EXPORT_FAILED);
    // The export stops at the first file that fails: the other 18 slices are not written, and the
    // link is left in place.
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{"Slice 1 - [0.000 to 0.100 m].csv"});
}

}  // namespace
}  // namespace CorvelTest
