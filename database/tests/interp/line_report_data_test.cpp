// Report data of a GPR line: the bridge-deck picks read from a processed copy that is never swapped
// into the line's place (the line's files stay as they are, also when the report fails half-way), the
// trace values at one point, and the merged pavement points.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/report.h"
#include "database/interp/shapes/shape.h"
#include "database/records/lines/gpr_line.h"
#include "database/tests/interp_fixture.h"
#include "testing/interp_fakes/line_report_peer.h"
#include "testing/interp_fakes/point_reportable_fake.h"
#include "testing/recording_messenger.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gprparam.h"
#include "utils/gps/cgps.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::CError;
using Orlo::Enum;
using Orlo::UNIT_TYPE;

namespace {

namespace fs = std::filesystem;
const Enum<UNIT_TYPE> kM = UNIT_TYPE::METER;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

/// The project's point report in small: the line values from the line's header, the position from
/// start and step, and the trace values from a record of the line made afresh for every point, as the
/// project makes one. It can fail on its n-th point.
class ProjectPoints : public IPointReportable {
public:
    ProjectPoints(CDatabase& db, int32_t lineId) : db_(db), lineId_(lineId) {}

    bool ReportDataAtPoint(const char*, const char*, SReportDataAtPoint& out, double trace, double sample,
                           bool) const override {
        if (++asked == failAt) throw CError(-1, "injected failure", 3, "test");
        out = SReportDataAtPoint();
        CDBGprLine line(db_, lineId_);
        auto header = line.GetGprParam();
        if (!header) return false;
        out.position = LineReportTestPeer::Position(*header, trace);
        out.x = out.position;
        return LineReportTestPeer::DataAtPoint(line, out, trace, sample);
    }
    void ReportDataAtLine(const char* collection, const char* file, SReportLineData& line,
                          SReportViewData& view) const override {
        auto header = CDBGprLine(db_, lineId_).GetGprParam();
        ASSERT_NE(header, nullptr);
        LineReportTestPeer::LineData(*header, collection, file, line, view);
    }

    mutable int asked = 0;
    int failAt = 0;

private:
    CDatabase& db_;
    int32_t lineId_;
};

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// What a reader of the file relies on: its bytes and its inode (a rename away and back changes it).
struct FileState {
    std::string bytes;
    ino_t inode = 0;
    explicit FileState(const fs::path& file) : bytes(Bytes(file)) {
        struct stat s {};
        if (::stat(file.c_str(), &s) == 0) inode = s.st_ino;
    }
    bool operator==(const FileState& other) const { return bytes == other.bytes && inode == other.inode; }
};

/// Every file below the folder, by its path relative to it.
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

/// The line "DECK" (40 traces of 32 samples, 0.05 m apart, 0.5 ns a sample, time zero at sample 5,
/// 250 MHz) in the lineset "Coll", and its processed copy written beside it with other samples.
struct DeckLine : ::testing::Test {
    InterpProject p;
    Orlo::Testing::SyntheticLineOptions own = Options(1);
    Orlo::Testing::SyntheticLineOptions processed = Options(7);
    fs::path folder = p.project.dir / "Coll" / "DECK";
    int32_t lineId = 0;

    static Orlo::Testing::SyntheticLineOptions Options(uint32_t seed) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 40;
        o.samples = 32;
        o.timeWindow_ns = 16;
        o.timeZeroPt = 5;
        o.stepSize = 0.05;
        o.seed = seed;
        o.noise = 2000;
        return o;
    }

    DeckLine() {
        fs::create_directories(folder);
        Orlo::Testing::WriteSyntheticLine(folder / "DECK", own);
        lineId = CDBGprLine(*p.db, 1, "DECK\\DECK.HD").Id();
    }

    void WriteCopy() { Orlo::Testing::WriteSyntheticLine(folder / "DECK_p", processed); }

    /// A written interpretation of that kind.
    std::shared_ptr<CInterpretation> Interp(const char* name, const char* kind) {
        auto interp = p.Interp(name, kind);
        interp->Write(false);
        return interp;
    }

    /// A written observation of the interpretation on the line through the (trace from 1, 0, time) points.
    void Pick(Owned& interp, std::vector<Orlo::S3DPoint> at) {
        auto o = std::make_unique<CObservation>(*p.db);
        o->SetLine(lineId);
        o->SetTitle("pick", nullptr);
        std::vector<Orlo::S3DPoint*> pointers;
        for (auto& q : at) pointers.push_back(&q);
        o->SetShape(CShape(*p.db, at.size() > 1 ? "Polyline" : "Point", pointers));
        interp->AddObservation(std::move(o), false).Write(false);
    }

    /// The millivolts of the processed copy's sample.
    double CopyAmplitude(uint32_t trace, uint32_t sample) const {
        return Orlo::ad_to_mv(Orlo::Testing::SyntheticSample(processed, trace, sample));
    }
};

struct Stats {
    double minDepth = 1e308, maxDepth = -1e308, sumDepth = 0;
    double minSpacing = 1e308, maxSpacing = -1e308, sumSpacing = 0;
    double maxAmplitude = -1e308;
};

int BridgeDeck(const CDBGprLine& line, CDBGprLine::ReportPointList& list, const Owned& interp,
               const fs::path& copy, const IPointReportable& points, Stats& s) {
    return line.GetBridgeDeckData(list, interp.p, copy, points, s.minDepth, s.maxDepth, s.sumDepth,
                                  s.minSpacing, s.maxSpacing, s.sumSpacing, s.maxAmplitude, 0.0);
}

// The picks of 5 ns lie at sample 4 + (5 + 1500 / 250 x 0.443) / 0.5 = 19.3: the sample 19.
constexpr uint32_t kPickSample = 19;

TEST_F(DeckLine, BridgeDeckReadsTheCopyWhereItLiesAndDropsAPickCloserThanAStep) {
    Owned deck(Interp("Deck", "Point"));
    Owned other(Interp("Other", "Point"));
    // Positions 0, 0.01 and 1.0 m on a line of 0.05 m steps.
    Pick(deck, {{1, 0, 5}});
    Pick(deck, {{1.2, 0, 5}});
    Pick(deck, {{21, 0, 5}});
    Pick(other, {{11, 0, 5}});
    WriteCopy();
    const FileState hd(folder / "DECK.HD"), dt1(folder / "DECK.DT1");
    ASSERT_NE(CopyAmplitude(20, kPickSample),
              Orlo::ad_to_mv(Orlo::Testing::SyntheticSample(own, 20, kPickSample)));

    CDBGprLine line(*p.db, lineId);
    ProjectPoints points(*p.db, lineId);
    CDBGprLine::ReportPointList list;
    Stats s;
    EXPECT_EQ(BridgeDeck(line, list, deck, "DECK\\DECK_p.HD", points, s), 2);

    ASSERT_EQ(list.size(), 2u);
    EXPECT_DOUBLE_EQ(list.front()->position, 0.0);
    EXPECT_DOUBLE_EQ(list.back()->position, 1.0);
    // One spacing, from the first pick to the third.
    EXPECT_DOUBLE_EQ(s.minSpacing, 1.0);
    EXPECT_DOUBLE_EQ(s.maxSpacing, 1.0);
    EXPECT_DOUBLE_EQ(s.sumSpacing, 1.0);
    // The amplitudes are the processed copy's, not the line's.
    EXPECT_DOUBLE_EQ(list.front()->amplitude, CopyAmplitude(0, kPickSample));
    EXPECT_DOUBLE_EQ(list.back()->amplitude, CopyAmplitude(20, kPickSample));
    EXPECT_DOUBLE_EQ(s.maxAmplitude, std::max(CopyAmplitude(0, kPickSample), CopyAmplitude(20, kPickSample)));
    EXPECT_GT(list.front()->depth, 0.0);
    EXPECT_DOUBLE_EQ(s.sumDepth, list.front()->depth + list.back()->depth);
    EXPECT_DOUBLE_EQ(s.minDepth, std::min(list.front()->depth, list.back()->depth));

    // The line's own files never moved; the copy, made for the report, is gone.
    EXPECT_TRUE(FileState(folder / "DECK.HD") == hd);
    EXPECT_TRUE(FileState(folder / "DECK.DT1") == dt1);
    EXPECT_EQ(Listing(p.project.dir / "Coll"),
              (std::vector<std::string>{"DECK", "DECK/DECK.DT1", "DECK/DECK.HD", "LINE01",
                                        "LINE01/LINE01.DT1", "LINE01/LINE01.HD"}));
    // Afterwards the line reads its own data again.
    SReportDataAtPoint after;
    ASSERT_TRUE(LineReportTestPeer::DataAtPoint(line, after, 20, kPickSample));
    EXPECT_DOUBLE_EQ(after.amplitude, Orlo::ad_to_mv(Orlo::Testing::SyntheticSample(own, 20, kPickSample)));
}

TEST_F(DeckLine, AFailureAfterTheCopyIsOpenedLeavesTheLineAsItWas) {
    Owned deck(Interp("Deck", "Point"));
    Pick(deck, {{1, 0, 5}});
    Pick(deck, {{21, 0, 5}});
    WriteCopy();
    const FileState hd(folder / "DECK.HD"), dt1(folder / "DECK.DT1");
    const auto before = Listing(p.project.dir.path());

    CDBGprLine line(*p.db, lineId);
    ProjectPoints points(*p.db, lineId);
    points.failAt = 2;  // the first point was read from the copy
    CDBGprLine::ReportPointList list;
    Stats s;
    EXPECT_THROW(BridgeDeck(line, list, deck, "DECK\\DECK_p.HD", points, s), CError);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_DOUBLE_EQ(list.front()->amplitude, CopyAmplitude(0, kPickSample));

    EXPECT_TRUE(FileState(folder / "DECK.HD") == hd);
    EXPECT_TRUE(FileState(folder / "DECK.DT1") == dt1);
    EXPECT_EQ(Listing(p.project.dir.path()), before);  // nothing renamed, nothing deleted, no ".bdk"
    SReportDataAtPoint after;
    ASSERT_TRUE(LineReportTestPeer::DataAtPoint(line, after, 0, kPickSample));
    EXPECT_DOUBLE_EQ(after.amplitude, Orlo::ad_to_mv(Orlo::Testing::SyntheticSample(own, 0, kPickSample)));
}

TEST_F(DeckLine, BridgeDeckRefusesACopyOutsideTheCollectionOrTheLineItself) {
    Owned deck(Interp("Deck", "Point"));
    Pick(deck, {{1, 0, 5}});
    WriteCopy();
    // A pair outside the collection folder, reachable by name.
    Orlo::Testing::WriteSyntheticLine(p.project.dir / "outside", processed);
    Orlo::Testing::WriteSyntheticLine(fs::temp_directory_path() / "orlo-bdk-outside", processed);
    const auto before = Listing(p.project.dir.path());
    const FileState hd(folder / "DECK.HD"), dt1(folder / "DECK.DT1");

    CDBGprLine line(*p.db, lineId);
    ProjectPoints points(*p.db, lineId);
    const std::string absolute = (fs::temp_directory_path() / "orlo-bdk-outside.HD").string();
    for (const std::string copy : {"..\\outside.HD", "../outside.HD", absolute.c_str(), "",
                                   "DECK\\missing.HD", "DECK\\DECK.HD", "DECK/deck.hd", "DECK\\.\\DECK.HD"}) {
        SCOPED_TRACE(copy);
        CDBGprLine::ReportPointList list;
        Stats s;
        EXPECT_THROW(BridgeDeck(line, list, deck, copy, points, s), CError);
        EXPECT_TRUE(list.empty());
    }
    EXPECT_EQ(Listing(p.project.dir.path()), before);
    EXPECT_TRUE(fs::exists(absolute));
    EXPECT_TRUE(FileState(folder / "DECK.HD") == hd);
    EXPECT_TRUE(FileState(folder / "DECK.DT1") == dt1);
    fs::remove(absolute);
    fs::remove(fs::temp_directory_path() / "orlo-bdk-outside.DT1");
}

TEST_F(DeckLine, APickOfSeveralVerticesReportsItsFirstVertexOnce) {
    Owned deck(Interp("Deck", "Point"));
    // Drawn right to left: its rows come by trace, and each reports the first vertex, at 0.5 m.
    Pick(deck, {{11, 0, 5}, {5, 0, 5}, {8, 0, 5}});
    Pick(deck, {{31, 0, 5}});
    WriteCopy();
    CDBGprLine line(*p.db, lineId);
    ProjectPoints points(*p.db, lineId);
    CDBGprLine::ReportPointList list;
    Stats s;
    EXPECT_EQ(BridgeDeck(line, list, deck, "DECK\\DECK_p.HD", points, s), 2);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_DOUBLE_EQ(list.front()->position, 0.5);
    EXPECT_DOUBLE_EQ(list.front()->amplitude, CopyAmplitude(10, kPickSample));
    EXPECT_DOUBLE_EQ(list.back()->position, 1.5);
    EXPECT_DOUBLE_EQ(s.sumSpacing, 1.0);
}

TEST_F(DeckLine, BridgeDeckOfACopyWhoseTracesDoNotLoadListsNothing) {
    Owned deck(Interp("Deck", "Point"));
    Pick(deck, {{1, 0, 5}});
    WriteCopy();
    fs::resize_file(folder / "DECK_p.DT1", 100);  // shorter than the header promises
    CDBGprLine line(*p.db, lineId);
    ProjectPoints points(*p.db, lineId);
    CDBGprLine::ReportPointList list;
    Stats s;
    EXPECT_EQ(BridgeDeck(line, list, deck, "DECK\\DECK_p.HD", points, s), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(s.sumDepth, 0.0);
}

struct PointCase {
    const char* name;
    const char* units;
    std::vector<std::string> keyed;
    double elevation;  // NaN: left as it was
    bool gps;          // latitude, longitude, easting, northing and GPS elevation filled
};

TEST_F(DeckLine, DataAtPointFollowsTheHeader) {
    const PointCase cases[] = {
        {"plain", "m", {}, kNaN, false},
        {"elevation range", "m", {"ELEVATION DATA ENTERED : MAX = 110 MIN = 100"}, 105.0, false},
        {"feet", "ft", {"ELEVATION DATA ENTERED : MAX = 110 MIN = 100"}, 105.0 * 0.3048, false},
        {"empty range", "m", {"ELEVATION DATA ENTERED : MAX = 0 MIN = 0"}, kNaN, false},
        {"gps", "m", {"X Y Z POSITIONS ADDED - LatLong"}, kNaN, true},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = Options(3);
        o.positionUnits = c.units;
        o.keyedLines = c.keyed;
        o.topography = 105;
        o.gps = true;
        o.gpsX0 = -75.5;
        o.gpsY0 = 45.25;
        o.gpsZ = 80;
        Orlo::Testing::WriteSyntheticLine(folder / "DECK", o);
        CDBGprLine line(*p.db, lineId);

        SReportDataAtPoint r;
        ASSERT_TRUE(LineReportTestPeer::DataAtPoint(line, r, 9.6, 3.4));  // trace 10, sample 3
        EXPECT_DOUBLE_EQ(r.amplitude, Orlo::ad_to_mv(Orlo::Testing::SyntheticSample(o, 10, 3)));
        if (std::isnan(c.elevation))
            EXPECT_TRUE(std::isnan(r.elevation));
        else
            EXPECT_NEAR(r.elevation, c.elevation, 1e-4);  // the header stores it as a float
        if (c.gps) {
            const double lat = 45.25 + 10 * 0.05 * 0.6, lon = -75.5 + 10 * 0.05 * 0.8;
            EXPECT_DOUBLE_EQ(r.latitude, lat);
            EXPECT_DOUBLE_EQ(r.longitude, lon);
            const Orlo::CGps fix(lat, lon);
            EXPECT_DOUBLE_EQ(r.easting, fix.Easting(23));
            EXPECT_DOUBLE_EQ(r.northing, fix.Northing(23));
            EXPECT_DOUBLE_EQ(r.gps_elevation, 80.0);
        } else {
            for (double v : {r.latitude, r.longitude, r.easting, r.northing, r.gps_elevation})
                EXPECT_TRUE(std::isnan(v));
        }

        // Samples outside the trace (below 0 would read its header) have no amplitude; the point
        // still counts. A trace outside the line does not.
        for (double sample : {-1.0, -64.0, 31.6, kNaN}) {
            SReportDataAtPoint outside;
            outside.amplitude = 1.0;
            EXPECT_TRUE(LineReportTestPeer::DataAtPoint(line, outside, 10, sample));
            EXPECT_TRUE(std::isnan(outside.amplitude));
        }
        for (double trace : {-1.0, 39.5, 1e300, kNaN}) {
            SReportDataAtPoint none;
            EXPECT_FALSE(LineReportTestPeer::DataAtPoint(line, none, trace, 3));
        }
    }
}

// The trace file beside the header is read however its name and extension are spelled.
TEST_F(DeckLine, DataAtPointReadsTheTracesWhateverTheirCase) {
    fs::path traces = folder / "DECK.DT1";
    for (const char* name : {"DECK.dt1", "DECK.Dt1", "deck.DT1", "DECK.DT1"}) {
        SCOPED_TRACE(name);
        fs::rename(traces, folder / name);
        traces = folder / name;
        CDBGprLine line(*p.db, lineId);
        SReportDataAtPoint r;
        ASSERT_TRUE(LineReportTestPeer::DataAtPoint(line, r, 9.6, 3.4));
        EXPECT_DOUBLE_EQ(r.amplitude, Orlo::ad_to_mv(Orlo::Testing::SyntheticSample(own, 10, 3)));
    }
}

TEST_F(DeckLine, DataAtPointWithoutTracesFailsAndSaysSoInTheStatus) {
    fs::remove(folder / "DECK.DT1");
    CDBGprLine line(*p.db, lineId);
    SReportDataAtPoint r;
    EXPECT_FALSE(LineReportTestPeer::DataAtPoint(line, r, 1, 1));
    EXPECT_NE(line.Status() & CDBGprLine::STATUS_DT1_MISSING, 0);
}

/// A reflection line of 0.05 m steps, 0.5 ns samples, time zero at sample 11, 0.1 m/ns.
Orlo::Testing::PointReportableFake PavementPoints() {
    Orlo::Testing::PointReportableFake points;
    points.line.step = 0.05;
    points.line.sample_interval = 0.5;
    points.line.start = Orlo::SMeasure(0.0, kM);
    points.line.end = 39 * 0.05;
    points.view.time_zero = 11.0;
    points.view.velocity = 0.1;
    points.traces = 40.0;
    return points;
}

TEST_F(DeckLine, PavementPointsOfTwoBoundariesAtOnePositionMerge) {
    const auto points = PavementPoints();
    Owned base(Interp("Base", "Polyline"));
    Owned lone(Interp("Lone", "Polyline"));
    Owned other(Interp("Other", "Polyline"));
    // Picked right to left: the report turns it around.
    Pick(base, {{21, 0, 20}, {1, 0, 20}});
    Pick(lone, {{1, 0, 10}, {21, 0, 10}});
    Pick(other, {{1, 0, 30}, {21, 0, 30}});
    Pick(base, {{10, 0, 5}});  // one vertex: no boundary

    CDBGprLine line(*p.db, lineId);
    CDBGprLine::ReportPointList alone;
    ASSERT_TRUE(line.GetPavementReportData(alone, lone.p, points, 0.0, nullptr, 0.5));
    ASSERT_EQ(alone.size(), 3u);
    CDBGprLine::ReportPointList deeper;
    ASSERT_TRUE(line.GetPavementReportData(deeper, base.p, points, 0.0, nullptr, 0.5));
    ASSERT_EQ(deeper.size(), 3u);

    // The second boundary of the same interpretation passes through the same positions.
    Pick(base, {{1, 0, 10}, {21, 0, 10}});
    CDBGprLine::ReportPointList merged;
    ASSERT_TRUE(line.GetPavementReportData(merged, base.p, points, 0.0, nullptr, 0.5));
    ASSERT_EQ(merged.size(), 3u);
    auto a = alone.begin();
    auto d = deeper.begin();
    double previous = -1.0;
    for (const auto& point : merged) {
        EXPECT_GT(point->position, previous);
        previous = point->position;
        EXPECT_DOUBLE_EQ(point->position, (*a)->position);
        EXPECT_DOUBLE_EQ(point->depth, ((*a++)->depth + (*d++)->depth) / 2);
    }
    EXPECT_DOUBLE_EQ(merged.front()->position, 0.0);
    EXPECT_DOUBLE_EQ(merged.back()->position, 1.0);

    // A velocity above 0 replaces the line's: twice as fast, twice as deep.
    CDBGprLine::ReportPointList faster;
    ASSERT_TRUE(line.GetPavementReportData(faster, lone.p, points, 0.2, nullptr, 0.5));
    ASSERT_EQ(faster.size(), 3u);
    EXPECT_DOUBLE_EQ(faster.front()->depth, 2 * alone.front()->depth);
}

TEST_F(DeckLine, PavementStopsWhenTheUserCancels) {
    const auto points = PavementPoints();
    Owned base(Interp("Base", "Polyline"));
    Pick(base, {{1, 0, 20}, {21, 0, 20}});
    Pick(base, {{1, 0, 10}, {21, 0, 10}});
    CDBGprLine line(*p.db, lineId);
    auto cancel = std::make_shared<Orlo::Testing::RecordingMessenger>(true, true);
    CDBGprLine::ReportPointList list;
    EXPECT_FALSE(line.GetPavementReportData(list, base.p, points, 0.0, cancel, 0.5));
    EXPECT_GE(cancel->cancel_checks, 1);
    auto carryOn = std::make_shared<Orlo::Testing::RecordingMessenger>(true, false);
    CDBGprLine::ReportPointList all;
    EXPECT_TRUE(line.GetPavementReportData(all, base.p, points, 0.0, carryOn, 0.5));
    EXPECT_EQ(all.size(), 3u);
    EXPECT_GE(carryOn->cancel_checks, 2 + 3);  // after each boundary and before each merge
}

}  // namespace
