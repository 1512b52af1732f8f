// Position rows, the GPS, UTM, topography and waypoint rows built on them, and the position sets of a
// line with their position files.

#include "database/records/position_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "database/records/lines/my_dt1_file.h"
#include "database/tests/project_fixture.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_gps.h"
#include "utils/core/orlo_error.h"
#include "utils/gps/cgps.h"
#include "utils/gps/gps_file_v2.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::Position;
using Orlo::UNIT_TYPE;

namespace {
// Degrees are passed and read back under this unit too: for a GPS row X is the longitude and Y the
// latitude, and asking for kM returns them unconverted.
const Orlo::Enum<UNIT_TYPE> kM = UNIT_TYPE::METER;

Position<double> At(double x, double y, double z) {
    return Position<double>(x, y, z, kM);
}

/// A header of `traces` traces from `start` by `step` (metres).
Orlo::SGprParam Header(uint32_t traces, double start, double step) {
    // Header(21, 10, 0.5) describes traces at 10, 10.5 and so on up to 20 metres; fields not set
    // here keep their defaults.
    Orlo::SGprParam h;
    h.NumTraces = traces;
    h.StartPosition = Orlo::SMeasure(start);
    h.StepSizeUsed = Orlo::SMeasure(step);
    return h;
}

/// Replaces the two checksum digits of a sentence with wrong ones.
std::string BreakChecksum(std::string sentence) {
    // Changing the first digit after the last '*' is enough for a mismatch: a 0 becomes 1 and
    // anything else becomes 0. The sentence must contain a '*', since npos + 1 would wrap round to
    // the first character.
    const auto star = sentence.rfind('*');
    sentence[star + 1] = sentence[star + 1] == '0' ? '1' : '0';
    return sentence;
}

std::string Record(uint32_t trace, double elapsed, const std::string& sentence) {
    return std::to_string(trace) + ",0,0," + std::to_string(elapsed) + ",\"" + sentence + "\"\r\n";
}
}  // namespace

// --- line position rows ---

TEST(LinePosition, WritesOnceThenUpdatesAndReadsBackInTraceOrder) {
    TestProject project;
    auto db = project.Open();
    // The row with the higher trace is written first, so reading in order of insertion would give
    // 9, 2 and fail the order check below.
    CLinePosition<double> later(*db, 7, At(1, 2, 3), 9.0);
    later.Attitude(0.1f, 0.2f, 0.3f);
    later.HardwareString("text");
    later.Write();
    const int32_t id = later.Id();
    ASSERT_NE(id, 0);
    later.X(5.0, kM);
    later.Write();  // the same row again
    EXPECT_EQ(later.Id(), id);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM line_position"), 1);

    CLinePosition<double> earlier(*db, 7, At(0, 0, 0), 2.0);
    earlier.Write();

    CLinePosition<double> loaded(*db, id);
    EXPECT_EQ(loaded.Id(), id);
    EXPECT_EQ(loaded.X(kM), 5.0);
    EXPECT_EQ(loaded.Trace(), 9.0);
    EXPECT_EQ(loaded.PositionSetId(), 7);
    EXPECT_EQ(loaded.Yaw(), 0.1f);  // single precision, widened and narrowed back
    EXPECT_STREQ(loaded.HardwareString(), "text");

    std::vector<double> traces;
    // The end iterator is built on parent id 0, for which no row is found, so a loop that has run
    // out of rows compares equal to it.
    for (record_iter<CLinePosition<double>> it(*db, 7), end(*db, 0); it != end; ++it)
        traces.push_back(it->Trace());
    EXPECT_EQ(traces, (std::vector<double>{2.0, 9.0}));
    EXPECT_FALSE(CLinePosition<double>::FindByParentId(*db, 0));

    // A copy keeps the row id and updates that row with statements of its own.
    CLinePosition<double> copy(loaded);
    copy.Z(42.0, kM);
    copy.Write();
    // A temporary record loads the row again, so the value seen is the stored one and not the one
    // held by the copy.
    EXPECT_EQ(CLinePosition<double>(*db, id).Z(kM), 42.0);
    // The two rows are those of later and earlier; writing the copy added none.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM line_position"), 2);

    copy.Delete();
    EXPECT_EQ(CLinePosition<double>(*db, id).Id(), 0);
}

TEST(LinePosition, EmptyLookupsFloatTracesAndComparison) {
    TestProject project;
    auto db = project.Open();
    CLinePosition<double> none(*db, 12345);
    EXPECT_EQ(none.Id(), 0);
    // An id without a row leaves the record with id 0 and coordinates that are not a number, so a
    // missing row cannot pass for a position at the origin.
    EXPECT_TRUE(std::isnan(none.X(kM)));

    // 16777217 is 2^24 + 1, the first whole number a float cannot hold. It rounds to 16777216,
    // which shows that the float record narrows its trace as well as its coordinates.
    CLinePosition<float> f(*db, 1, Position<float>(1, 1, 1, kM), 16777217.0);
    EXPECT_EQ(f.Trace(), 16777216.0);

    // The record b differs from a in its position set id and trace, c only in Z, so equality rests
    // on the position and not on where the row belongs.
    CLinePosition<double> a(*db, 1, At(1, 2, 3), 1.0), b(*db, 2, At(1, 2, 3), 8.0),
        c(*db, 1, At(1, 2, 4), 1.0);
    EXPECT_TRUE(a == b);  // the trace takes no part
    EXPECT_FALSE(a == c);
    std::string longText(100, 'x');
    a.HardwareString(longText);
    // Longer text is cut without an error: of the 100 characters the first 79 stay.
    EXPECT_EQ(std::string(a.HardwareString()), longText.substr(0, 79));
}

// --- GPS, UTM, topography and waypoint rows ---

TEST(GpsRecord, ParsesSouthernAndWesternFixesAndRefusesBadOnes) {
    TestProject project;
    auto db = project.Open();
    const std::string south = Orlo::Testing::GgaSentence(36000, -33.5, -70.25, 512.0);
    CDBGps gps(*db, 4, south);
    EXPECT_EQ(gps.PositionSetId(), 4);
    EXPECT_NEAR(gps.Y(kM), -33.5, 1e-7);
    EXPECT_NEAR(gps.X(kM), -70.25, 1e-7);
    EXPECT_NEAR(gps.Z(kM), 512.0, 1e-9);
    // A sentence says nothing of traces, so the trace stays unset until a caller gives one.
    EXPECT_TRUE(std::isnan(gps.Trace()));
    EXPECT_EQ(gps.Quality(), Orlo::GPS_FIX_GPS);
    EXPECT_EQ(gps.Format(), Orlo::GPS_FORMAT_DD);

    struct Case {
        const char* what;
        // The last argument is the fix quality. With 0 the sentence is well formed and its
        // checksum holds, yet it carries no position to use.
        std::string sentence;
    } refused[] = {
        {"no fix", Orlo::Testing::GgaSentence(36000, 10, 10, 5, 0)},
        {"bad checksum", BreakChecksum(Orlo::Testing::GgaSentence(36000, 10, 10, 5))},
        {"not a sentence", "garbage"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // Each case parses into a new copy of the good fix, so the position it must keep does not
        // depend on the cases before it.
        CDBGps copy(gps);
        EXPECT_FALSE(copy.ParseSentence(c.sentence));
        EXPECT_NEAR(copy.Y(kM), -33.5, 1e-7);  // the position stays
        // A refused sentence still replaces the hardware text, so that text may not belong to the
        // position beside it.
        EXPECT_EQ(std::string(copy.HardwareString()), c.sentence.substr(0, 79));
    }
}

TEST(GpsRecord, UtmViewsZonesAndSetters) {
    TestProject project;
    auto db = project.Open();
    CDBGps gps(*db, 0);
    // Set takes latitude, then longitude, then height, the reverse of the X, Y order in which the
    // values are read back.
    gps.Set(60.0, 5.0, 10.0);
    // By the plain six-degree rule longitude 5 falls in zone 31, as (5 + 180) / 6 is 30.8; off
    // south-west Norway zone 32 is widened to take it in.
    EXPECT_EQ(gps.ZoneNumber(23), 32);  // the Norwegian exception
    SUTM utm{};
    // Asked for ellipsoid 0, Get answers with 23, so 0 selects the default.
    ASSERT_TRUE(gps.Get(utm, 0));
    EXPECT_EQ(utm.ellipsoid, 23);
    EXPECT_EQ(utm.zone, 32);
    EXPECT_DOUBLE_EQ(gps.Northing(23), utm.northing);
    gps.Zone('X', 1);  // ignored in degrees
    EXPECT_EQ(gps.ZoneNumber(23), 32);
    EXPECT_TRUE(gps.Valid());

    gps.Set(500000.0, 6000000.0, 31, 'V');
    EXPECT_EQ(gps.Format(), Orlo::GPS_FORMAT_UTM);
    // Once the record holds UTM values the ellipsoid asked for no longer matters: the stored
    // northing comes back as it is.
    EXPECT_EQ(gps.Northing(5), 6000000.0);
    gps.Zone('W', 33);
    EXPECT_EQ(gps.ZoneNumber(1), 33);
    EXPECT_EQ(gps.ZoneLetter(1), 'W');

    CDBGps bad(*db, 0);
    // Latitude ends at 90 degrees, so 91 is stored but makes the record invalid.
    bad.Set(91.0, 0.0, 0.0);
    EXPECT_FALSE(bad.Valid());

    // The UTM view of a stored fix answers X in metres whatever unit is asked.
    CDBGps fix(*db, 0);
    fix.Set(60.0, 5.0, 10.0);
    fix.Write();
    CDBUtm view(*db, fix.Id());
    EXPECT_DOUBLE_EQ(view.X(UNIT_TYPE::FOOT), utm.easting);
    EXPECT_DOUBLE_EQ(view.Y(kM), utm.northing);
    EXPECT_EQ(view.Z(kM), 10.0);
}

// The UTM view keeps its last conversion, since a map asks every fix for its easting and northing on
// every redraw. Whatever changes the stored values, or asks for another ellipsoid, must still get the
// conversion of what is stored now.
TEST(GpsRecord, TheUtmViewConvertsWhatIsStoredNowAfterEveryChange) {
    TestProject project;
    auto db = project.Open();
    CDBGps fix(*db, 0);
    fix.Set(60.0, 5.0, 10.0);
    fix.Write();
    CDBGps elsewhere(*db, 0);
    elsewhere.Set(-33.5, 151.25, 4.0);
    elsewhere.Write();

    // A record never converted before, holding the view's stored values.
    const auto fresh = [&](const CDBUtm& view) {
        CDBGps record(*db, 0);
        // The qualified calls read the stored degrees; plain X and Y on the view would answer
        // metres. Latitude goes first, and the height can stay 0 because only easting, northing
        // and zone are compared.
        record.Set(view.Position<double>::Y(kM), view.Position<double>::X(kM), 0.0);
        return record;
    };
    struct Case {
        const char* what;
        void (*change)(CDBUtm& view, const CDBUtm& other);
    } cases[] = {
        {"set by latitude and longitude", [](CDBUtm& v, const CDBUtm&) { v.Set(61.0, 6.5, 10.0); }},
        {"longitude alone", [](CDBUtm& v, const CDBUtm&) { v.X(9.75, kM); }},
        {"latitude alone", [](CDBUtm& v, const CDBUtm&) { v.Y(59.0, kM); }},
        {"assigned another row", [](CDBUtm& v, const CDBUtm& other) { v = other; }},
        {"its row rewritten and read again",
         [](CDBUtm& v, const CDBUtm&) {
             // This case alone writes to the shared row, and it runs last, so the others all start
             // from latitude 60 and longitude 5.
             CDBGps row(v.DB(), v.Id());
             row.Set(62.0, 7.0, 0.0);
             row.Write();
             v = CDBUtm(v.DB(), v.Id());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDBUtm view(*db, fix.Id());
        // This record is converted before the change as well, so the assignment case copies from a
        // record that has already worked out its own metres.
        const CDBUtm other(*db, elsewhere.Id());
        ASSERT_DOUBLE_EQ(view.X(kM), fresh(view).Easting(23));  // converted once before the change
        (void)other.Y(kM);
        c.change(view, other);
        EXPECT_DOUBLE_EQ(view.X(kM), fresh(view).Easting(23));
        EXPECT_DOUBLE_EQ(view.Y(kM), fresh(view).Northing(23));
        EXPECT_EQ(view.ZoneNumber(23), fresh(view).ZoneNumber(23));
        // Another ellipsoid is another conversion, and the first one comes back unchanged.
        EXPECT_DOUBLE_EQ(view.Northing(1), fresh(view).Northing(1));
        // If both ellipsoids gave the same northing, the checks around this one could not tell a
        // conversion kept for the wrong ellipsoid.
        EXPECT_NE(view.Northing(1), view.Northing(23));
        EXPECT_DOUBLE_EQ(view.Y(kM), fresh(view).Northing(23));
    }

    // Written back, a view stores its longitude and latitude, not the metres it answers.
    CDBUtm view(*db, elsewhere.Id());
    view.Z(7.0, kM);
    view.Write();
    const CDBGps row(*db, elsewhere.Id());
    // Both values are exact in binary, so plain equality holds; a trip through metres and back
    // would be likely to change the last digits.
    EXPECT_EQ(row.Position<double>::X(kM), 151.25);
    EXPECT_EQ(row.Position<double>::Y(kM), -33.5);
    EXPECT_EQ(row.Z(kM), 7.0);
}

TEST(TopoAndWaypointRecords, ParseTheirLines) {
    TestProject project;
    auto db = project.Open();
    const auto header = Header(21, 10, 0.5);
    CDBTopo topo(*db, 3, "12.5 101.3", header);
    EXPECT_TRUE(topo.Valid());
    EXPECT_NEAR(topo.Z(kM), 101.3, 1e-5);
    // Traces count from 1: (12.5 - 10) / 0.5 + 1 = 6.
    EXPECT_DOUBLE_EQ(topo.Trace(), 6.0);
    EXPECT_TRUE(std::isnan(topo.X(kM)));
    // A topography row refuses the comma form and keeps no text of it, although the file reader
    // GetPositionData accepts a line such as "5,102".
    CDBTopo comma(*db, 3, "12.5,101.3", header);
    EXPECT_FALSE(comma.Valid());
    EXPECT_STREQ(comma.HardwareString(), "");

    CDBWpt wpt(*db, 0);
    // The fields start with trace, X, Y and Z. With a '*' in fifth place the yaw comes out as 0.
    EXPECT_TRUE(wpt.ParseSentence("4,1.5,2.5,3.5,*,1,2"));
    EXPECT_EQ(wpt.Trace(), 4.0);
    EXPECT_EQ(wpt.Y(kM), 2.5);
    EXPECT_EQ(wpt.Yaw(), 0.0f);
    // An empty line throws before the record changes, so the earlier text is still there; a
    // refused GPS sentence, by contrast, replaces it.
    EXPECT_THROW(wpt.ParseSentence(""), Orlo::CError);
    EXPECT_STREQ(wpt.HardwareString(), "4,1.5,2.5,3.5,*,1,2");
}

TEST(TraceFromPosition, MapsDistancesInEitherDirectionAndRefusesANullLine) {
    Position<double> p;
    struct Case {
        double start, step;
    } cases[] = {{10, 0.5}, {20, -0.5}};
    for (const auto& c : cases) {
        // Both lines reach 15 metres at trace 11: (15 - 10) / 0.5 + 1 and (15 - 20) / -0.5 + 1.
        EXPECT_TRUE(Orlo::MyDT1File::TraceFromPosition(Header(21, c.start, c.step), 15, p));
        EXPECT_DOUBLE_EQ(p.Trace(), 11.0);
    }
    // A zero step would divide by zero. The call returns false but still sets the trace to 1,
    // replacing the 11 left by the loop, so callers must look at the result.
    EXPECT_FALSE(Orlo::MyDT1File::TraceFromPosition(Header(21, 10, 0), 15, p));
    EXPECT_EQ(p.Trace(), 1.0);
    // A single trace has no extent to place a distance on, so it is refused even with a usable
    // step.
    EXPECT_FALSE(Orlo::MyDT1File::TraceFromPosition(Header(1, 10, 0.5), 15, p));
}

// --- position sets ---

TEST(PositionSet, FindOrPrepareCopiesComparisonAndDelete) {
    TestProject project;
    auto db = project.Open();
    CPositionSet set(*db, 5, "GPS", "LINE01.gp2", "imported");
    EXPECT_EQ(set.Id(), 0);
    set.Write();
    ASSERT_NE(set.Id(), 0);
    // The constructor finds the row by line, type and name, and a null info leaves the stored text
    // in place.
    CPositionSet again(*db, 5, "GPS", "LINE01.gp2", nullptr);
    EXPECT_EQ(again.Id(), set.Id());
    EXPECT_EQ(again.Info(), "imported");
    CPositionSet byName(*db, 5, std::filesystem::path("LINE01.gp2"));
    EXPECT_EQ(byName.Id(), set.Id());
    EXPECT_EQ(CPositionSet(*db, 6, std::filesystem::path("LINE01.gp2")).Id(), 0);

    // Unlike a copied position row, a copied set drops its id, so writing it inserts a second row
    // and leaves the first alone.
    CPositionSet copy(set);
    EXPECT_EQ(copy.Id(), 0);
    EXPECT_EQ(copy.StorageUnits().Value(), 0);
    EXPECT_TRUE(copy == set);
    copy.Write();
    EXPECT_NE(copy.Id(), set.Id());

    CPositionSet a(*db, 0), b(*db, 0);
    // The first ten characters of both types are "typetypety". The later "typetypet2" differs in
    // its tenth, so it no longer matches.
    a.Set(1, "typetypety1", "n", nullptr);
    b.Set(1, "typetypety2", "n", "");
    EXPECT_TRUE(a == b);  // types compared in their first ten characters; absent info is ""
    b.Set(1, "typetypet2", "n", nullptr);
    EXPECT_FALSE(a == b);

    EXPECT_THROW(a.AddPosition(At(1, 2, 3)), Orlo::CError);  // never written: no id to attach rows to
    set.AddPosition(At(1, 2, 3));
    set.AddPosition(At(4, 5, 6));
    copy.AddPosition(At(7, 8, 9));
    // Deleting a set also deletes its positions: of three rows the one added to the copy remains,
    // and of the two sets only the copy.
    set.Delete();
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM line_position"), 1);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM position_set"), 1);
}

TEST(PositionSet, ViewsCachesAndAssignedPaths) {
    TestProject project;
    auto db = project.Open();
    CPositionSet set(*db, 1, "GPS", "a.gp2", nullptr);
    set.Write();
    Position<double> p1 = At(5.0, 60.0, 10.0), p2 = At(5.001, 60.001, 11.0);
    p1.Trace(1);
    p2.Trace(11);
    // Added in reverse, so the first position seen below shows that the views run in trace order.
    set.AddPosition(p2);
    set.AddPosition(p1);

    auto first = set.gps_begin();
    EXPECT_DOUBLE_EQ((*first)->X(kM), 5.0);
    EXPECT_DOUBLE_EQ((*first)->Trace(), 1.0);
    EXPECT_EQ(std::distance(set.gps_begin(), set.gps_end()), 2);
    EXPECT_EQ(set.gps_begin(), first);  // reused, not refilled

    auto utm = set.utm_begin();
    EXPECT_GT((*utm)->X(kM), 200000.0);  // an easting, not degrees
    EXPECT_EQ(std::distance(utm, set.utm_end()), 2);
    EXPECT_DOUBLE_EQ((*set.gps_begin())->X(kM), 5.0);  // refilled with the other view

    EXPECT_EQ(std::distance(set.path_begin(), set.path_end()), 2);
    Orlo::PositionList assigned{std::make_shared<Position<double>>(At(0, 0, 0))};
    // An assigned path takes the place of the one read from the rows until path_cache_reset, after
    // which the two stored positions are seen again.
    set.AssignPath(Orlo::PositionIterator(assigned.cbegin()), Orlo::PositionIterator(assigned.cend()));
    EXPECT_EQ(std::distance(set.path_begin(), set.path_end()), 1);
    set.path_cache_reset();
    EXPECT_EQ(std::distance(set.path_begin(), set.path_end()), 2);

    Position<double> middle;
    // Trace 6 is halfway between traces 1 and 11, so each coordinate is the mean of its
    // neighbours: X 5.0005 and Z 10.5.
    set.PositionAlongLine(6.0, middle, false);
    EXPECT_NEAR(middle.X(kM), 5.0005, 1e-9);
    EXPECT_NEAR(middle.Z(kM), 10.5, 1e-9);

    auto zone = CPositionSet::GetZone(CDBGps(*db, 0, Orlo::Testing::GgaSentence(0, 60, 5, 0)));
    EXPECT_EQ(zone->first, 32);
}

TEST(PositionSet, GpsRecordsGiveRowsOnlyForFixes) {
    TestProject project;
    auto db = project.Open();
    CPositionSet set(*db, 1, "GPS", "a.gp2", nullptr);
    set.Write();
    Orlo::GPSRecord record;
    record.trace = 17;
    record.sentence = Orlo::Testing::GgaSentence(0, 10, 10, 0, 0);
    EXPECT_EQ(set.AddPosition(record, false), 0);
    record.sentence = BreakChecksum(Orlo::Testing::GgaSentence(0, 10, 10, 0));
    EXPECT_EQ(set.AddPosition(record, false), 0);
    record.sentence = Orlo::Testing::GgaSentence(0, 10, 10, 0);
    EXPECT_EQ(set.AddPosition(record, true), 1);
    // The row takes its trace from the record, not from the sentence, and here holds no hardware
    // text.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM line_position WHERE trace = 17 AND hardware_string = ''"), 1);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM line_position"), 1);
}

TEST(PositionSet, TopographyFileSkipsCommentsAndRepeatedLines) {
    const auto header = Header(101, 0, 0.1);
    // Blank, comment and repeated lines are passed over, and space, tab or comma may separate the
    // values. The line "8" has no elevation; neither it nor "9 1" after it gives a point, though 9
    // metres lies on this line.
    std::istringstream in("# distance elevation\n0 100\n2.5\t101\n2.5\t101\n5,102\n\n7.5 103\n8\n9 1\n");
    Orlo::PositionList points;
    EXPECT_EQ(CPositionSet::GetPositionData(in, &header, &points), 4);
    std::vector<double> traces, z;
    for (const auto& p : points) {
        traces.push_back(p->Trace());
        z.push_back(p->Z(kM));
    }
    // With a step of 0.1 the distances 0, 2.5, 5 and 7.5 fall on traces 1, 26, 51 and 76.
    EXPECT_EQ(traces, (std::vector<double>{1, 26, 51, 76}));
    EXPECT_EQ(z, (std::vector<double>{100, 101, 102, 103}));

    std::istringstream again("1 2\n");
    EXPECT_EQ(CPositionSet::GetPositionData(again, &header, nullptr), 0);
    std::istringstream noHeader("1 2\n");
    // Without a header a distance cannot be turned into a trace, so this throws instead of
    // returning a count.
    EXPECT_THROW(CPositionSet::GetPositionData(noHeader, nullptr, &points), Orlo::CError);
}

TEST(PositionSet, PositionFilesByType) {
    TestProject project;
    const auto header = Header(101, 0, 0.1);
    Orlo::Testing::WriteSyntheticFile(project.dir / "LINE01.top", "# header\n1 2\n1 2\n3 4\n");
    Orlo::Testing::WriteSyntheticFile(project.dir / "LINE01.txt", "1 2\n");
    Orlo::PositionList out;
    const double zero = 0;
    auto load = [&](const char* name) {
        // The list is shared by all three loads, so it is emptied before each one.
        out.clear();
        return CPositionSet::GetPositionData({}, project.dir / name, &header, &out, false, zero, zero, zero,
                                             zero, zero);
    };
    EXPECT_EQ(load("LINE01.top"), 2);
    // The text would parse as topography, but the extension decides. An unsupported type and a
    // missing file both give -1.
    EXPECT_EQ(load("LINE01.txt"), -1);
    EXPECT_EQ(load("missing.top"), -1);
}

// A generated ".gp2" with fixes south and west, a repeated line, a fix without quality and a damaged
// sentence, read into a GPS set; its UTM view against PROJ's cs2cs.
TEST(PositionSet, Gp2LoadsIntoAGpsSetWhoseUtmViewAgreesWithProj) {
    TestProject project;
    Orlo::Testing::SyntheticGpsOptions options;
    options.fixes = 20;
    options.lat0 = -33.45;
    options.lon0 = -70.66;
    std::string bytes = Orlo::Testing::SyntheticGp2Bytes(options);
    const auto fixes = Orlo::Testing::SyntheticFixes(options);
    const auto& last = fixes.back();
    // A later trace and time do not make a repeated sentence a new fix; it is dropped without
    // being counted as rejected.
    bytes += Record(last.trace + 1, last.elapsed + 1, last.sentence);  // the logger repeated a sentence
    bytes +=
        Record(last.trace + 5, last.elapsed + 2, Orlo::Testing::GgaSentence(37000, -33.4, -70.6, 500, 0));
    bytes += Record(last.trace + 10, last.elapsed + 3,
                    BreakChecksum(Orlo::Testing::GgaSentence(37001, -33.4, -70.6, 500)));
    const auto file = project.dir / "LINE01.gp2";
    Orlo::Testing::WriteSyntheticFile(file, bytes);

    Orlo::PositionList positions;
    int rejected = 0;
    const double zero = 0;
    // Of 23 records 20 give positions. Only the bad checksum counts as rejected; the repeat and
    // the fix of quality 0 are left out silently. No header is needed, as each record brings its
    // own trace.
    const int count = CPositionSet::GetPositionData({}, file, nullptr, &positions, true, zero, zero, zero,
                                                    zero, zero, &rejected);
    EXPECT_EQ(rejected, 1);
    ASSERT_EQ(count, static_cast<int>(positions.size()));
    EXPECT_EQ(count, 20);

    auto db = project.Open();
    CPositionSet set(*db, 1, "GPS", "LINE01.gp2", nullptr);
    set.Write();
    for (const auto& p : positions) set.AddPosition(*p);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM line_position WHERE x < 0 AND y < 0"), 20);

    std::vector<std::pair<double, double>> lonLat, utm;
    // The two views are read one after the other, not side by side, because asking for one refills
    // the list the other uses.
    for (auto it = set.gps_begin(); it != set.gps_end(); ++it)
        lonLat.emplace_back((*it)->X(kM), (*it)->Y(kM));
    for (auto it = set.utm_begin(); it != set.utm_end(); ++it) utm.emplace_back((*it)->X(kM), (*it)->Y(kM));
    ASSERT_EQ(lonLat.size(), 20u);

    const auto in = project.dir / "lonlat.txt";
    {
        // The inner block closes the stream, so the file is complete on disk before cs2cs reads
        // it.
        std::ofstream out(in);
        // Twelve digits leave ten decimals on these longitudes. The default of six would leave
        // four, a step of about ten metres, far beyond the tolerance below.
        out.precision(12);
        for (const auto& [lon, lat] : lonLat) out << lon << ' ' << lat << '\n';
    }
    // Longitude -70.66 lies in zone 19, as (-70.66 + 180) / 6 is 18.2, and "+south" adds the ten
    // million metres used for northings below the equator.
    const std::string command =
        "cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=utm +zone=19 +south "
        "+datum=WGS84 < " +
        in.string();
    const std::string text = Orlo::Testing::RunCommand(command);
    ASSERT_FALSE(text.starts_with("FAILED:")) << text;
    std::istringstream lines(text);
    for (const auto& [e, n] : utm) {
        double pe = 0, pn = 0, pz = 0;
        // cs2cs answers in input order with easting, northing and height. The height has to be
        // read to reach the next pair, and output that ends early fails here.
        ASSERT_TRUE(lines >> pe >> pn >> pz);
        EXPECT_NEAR(e, pe, 0.02);
        EXPECT_NEAR(n, pn, 0.02);
    }
}
