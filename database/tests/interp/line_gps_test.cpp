// A line's GPS positions: following traces removed or inserted, the cache of the fixes on the line's
// traces, and the point pairs of the local-to-GPS fit.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/interp/observation.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/position_set.h"
#include "database/tests/interp_fixture.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/orlo_error.h"
#include "utils/gps/ll2utm.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::Position;

namespace {

const Orlo::Enum<Orlo::UNIT_TYPE> kM = Orlo::UNIT_TYPE::METER;

/// Opens the members the line data object of the project calls.
class TestLine : public CDBGprLine {
public:
    using CDBGprLine::CDBGprLine;
    using CDBGprLine::fill_gps_cache;
    using CDBGprLine::ResetPositions;
};

/// LINE01 (20 traces) with a "GPS" set whose rows lie every third trace from 1 to 22, two of them past
/// the line's end, at x = 100 + 10 * trace: any trace's true x is known, between rows as well.
struct GpsLine {
    InterpProject p;
    int32_t set = 0;

    GpsLine() {
        CPositionSet gps(*p.db, p.lineId, "GPS", "LINE01", "");
        gps.Write();
        set = gps.Id();
        for (int t = 1; t <= 22; t += 3) Row(t, 100 + 10 * t, 0);
    }

    void Row(double trace, double x, double y) {
        auto stmt = p.db->Prepare(
            "INSERT INTO line_position (position_set_id, trace, x, y, z) VALUES (?1, ?2, ?3, ?4, 0);");
        p.db->Bind(stmt, 1, set);
        p.db->Bind(stmt, 2, trace);
        p.db->Bind(stmt, 3, x);
        p.db->Bind(stmt, 4, y);
        p.db->Step(stmt);
    }

    /// "trace|x" of the GPS rows in trace order.
    std::string GpsRows() {
        return Rows(*p.db, "SELECT trace, x FROM line_position WHERE position_set_id = " +
                               std::to_string(set) + " ORDER BY trace, x;");
    }

    /// A fiducial of LINE01 at `trace`.
    void Fiducial(double trace) {
        if (p.db->GetFIDId() == 0) p.db->MakeFids();
        CObservation fid(*p.db, p.lineId, "F" + std::to_string(trace), trace, "Fiducial");
        fid.SetInterpretation(p.db->GetFIDId());
        fid.Write(false);
    }

    /// The traces of the observations and of their vertices, "trace|vertex" in order.
    std::string Observations() {
        return Rows(*p.db,
                    "SELECT trace_num, vertice.x FROM observation, vertice WHERE observation.shape_id = "
                    "vertice.shape_id ORDER BY trace_num;");
    }
};

}  // namespace

// Traces removed (adjust set) or inserted (adjust clear). A removal deletes the rows of the removed
// traces and those that would lie past the new end, renumbers the rest, and pins the positions of the
// last trace before the cut, the first after it and the new last trace, so that every trace of the
// shortened line keeps where it was recorded even where the fixes are sparse; fiducials follow the same
// way. Shifts against the flag change nothing.
TEST(LineGps, ResetPositionsFollowsRemovedAndInsertedTraces) {
    struct Case {
        const char* what;
        double firstIndex, shift, traces;
        bool adjust, result;
        const char* rows;
        const char* observations;
        /// The old trace each new trace was recorded at (0: none to check).
        std::function<double(double)> oldTrace;
    };
    const char* const kUnchanged = "1|110|\n4|140|\n7|170|\n10|200|\n13|230|\n16|260|\n19|290|\n22|320|\n";
    const Case cases[] = {
        {"ten traces cut at the start", 0, -10, 10, true, true, "1|210|\n3|230|\n6|260|\n9|290|\n10|300|\n",
         "3|3|\n", [](double k) { return k + 10; }},
        {"five traces cut after trace 5", 5, -5, 15, true, true,
         "1|110|\n4|140|\n5|150|\n6|210|\n8|230|\n11|260|\n14|290|\n15|300|\n", "8|8|\n",
         [](double k) { return k <= 5 ? k : k + 5; }},
        {"three traces inserted after trace 5", 5, 3, 23, false, true,
         "1|110|\n4|140|\n10|170|\n13|200|\n16|230|\n19|260|\n22|290|\n25|320|\n", "11|11|\n16|16|\n",
         nullptr},
        {"a removal without adjust", 0, -3, 17, false, false, kUnchanged, "8|8|\n13|13|\n", nullptr},
        {"an insertion with adjust", 0, 3, 23, true, false, kUnchanged, "8|8|\n13|13|\n", nullptr},
    };
    for (const Case& c : cases) {
        GpsLine g;
        g.Fiducial(8);
        g.Fiducial(13);
        TestLine line(*g.p.db, g.p.lineId);
        EXPECT_EQ(line.ResetPositions(c.firstIndex, c.shift, c.traces, c.adjust), c.result) << c.what;
        EXPECT_EQ(g.GpsRows(), c.rows) << c.what;
        EXPECT_EQ(g.Observations(), c.observations) << c.what;
        if (!c.oldTrace) continue;
        CPositionSet gps(*g.p.db, g.set);
        for (double k = 1; k <= c.traces; ++k) {
            Position<double> at;
            gps.PositionAlongLine(k, at, true);
            EXPECT_DOUBLE_EQ(at.X(kM), 100 + 10 * c.oldTrace(k)) << c.what << ", new trace " << k;
        }
    }
}

// A removal that fails half-way (here the first pin is refused by the file) leaves the observations and
// the GPS rows as they were.
TEST(LineGps, AFailedResetChangesNothing) {
    GpsLine g;
    g.Fiducial(8);
    g.Fiducial(13);
    const std::string rows = g.GpsRows(), observations = g.Observations();
    AllowPlantedTriggers(*g.p.db);
    g.p.db->Exec(
        "CREATE TRIGGER no_pin BEFORE INSERT ON line_position BEGIN SELECT RAISE(ABORT, 'planted'); END;");
    TestLine line(*g.p.db, g.p.lineId);
    EXPECT_THROW(line.ResetPositions(5, -5, 15, true), Orlo::CError);
    EXPECT_EQ(g.GpsRows(), rows);
    EXPECT_EQ(g.Observations(), observations);
}

// Without a GPS set the observations still follow; without any row nothing is pinned.
TEST(LineGps, ResetPositionsWithoutGpsRowsMovesTheObservationsOnly) {
    GpsLine g;
    g.Fiducial(13);
    TestLine line(*g.p.db, g.p.lineId);
    g.p.db->Exec("DELETE FROM line_position;");
    EXPECT_TRUE(line.ResetPositions(0, -10, 10, true));
    EXPECT_EQ(g.GpsRows(), "");
    EXPECT_EQ(g.Observations(), "3|3|\n");

    g.p.db->Exec("DELETE FROM position_set;");
    TestLine bare(*g.p.db, g.p.lineId);
    EXPECT_TRUE(bare.ResetPositions(0, -1, 9, true));
    EXPECT_EQ(g.Observations(), "2|2|\n");
}

// The cache holds the fixes of traces 1 to the line's trace count, as UTM positions, and is filled on
// first use; a reset refills it.
TEST(LineGps, TheGpsCacheHoldsTheFixesOfTheLinesTraces) {
    GpsLine g;
    g.p.db->Exec("DELETE FROM line_position;");
    for (int t = 0; t <= 25; ++t) g.Row(t, -75 + 1e-4 * t, 45);
    TestLine line(*g.p.db, g.p.lineId);
    std::vector<double> traces;
    for (auto it = line.gps_cbegin(); it != line.gps_cend(); ++it) traces.push_back((*it)->Trace());
    ASSERT_EQ(traces.size(), 20u);
    EXPECT_EQ(traces.front(), 1);
    EXPECT_EQ(traces.back(), 20);
    const auto& first = **line.gps_cbegin();
    SUTM utm{};
    SLatLong ll{-75 + 1e-4, 45};
    ASSERT_EQ(GPS_LLtoUTM(&ll, &utm, ELLIPSOID_WGS84), 1);
    EXPECT_NEAR(first.X(kM), utm.easting, 1e-6);
    EXPECT_NEAR(first.Y(kM), utm.northing, 1e-6);

    // Traces before 1 only: the walk starts at the first fix.
    g.p.db->Exec("DELETE FROM line_position WHERE trace >= 1;");
    EXPECT_EQ(line.fill_gps_cache(), 1);

    // A removal refills the cache from the renumbered rows.
    g.p.db->Exec("DELETE FROM line_position;");
    for (int t = 1; t <= 20; ++t) g.Row(t, -75 + 1e-4 * t, 45);
    ASSERT_TRUE(line.ResetPositions(0, -5, 15, true));
    int cached = 0;
    for (auto it = line.gps_cbegin(); it != line.gps_cend(); ++it) ++cached;
    EXPECT_EQ(cached, 17);  // fixes 6 to 20 renumbered, and two pins
}

// The pairs of the fit: each GPS fix in UTM, and where the line's "Straight" path puts its trace.
TEST(LineGps, LocalToGpsRelationshipPairsEachFixWithItsTraceOnTheStraightPath) {
    GpsLine g;
    g.p.db->Exec("DELETE FROM line_position WHERE position_set_id = " + std::to_string(g.set) + ";");
    for (int t : {1, 10, 20}) g.Row(t, -75 + 1e-4 * t, 45);
    // The synthetic line starts at 0 with a step of 0.05 m: trace 1 at 0, trace 20 at 0.95.
    TestLine line(*g.p.db, g.p.lineId);
    Orlo::Transform::CTransformMatrix2D matrix;
    ASSERT_TRUE(line.LocalToGPSRelationship(matrix, false));
    EXPECT_EQ(matrix.DataSet1Size(), 3u);
    EXPECT_EQ(matrix.DataSet2Size(), 3u);
    Orlo::S2DPoint min{}, max{};
    matrix.MinMaxOfDataSet2(min, max);
    EXPECT_NEAR(min.x, 0, 1e-9);
    EXPECT_NEAR(max.x, 0.95, 1e-6);
    EXPECT_NEAR(matrix.CentroidOfDataSet2().x, (0 + 0.45 + 0.95) / 3, 1e-6);
    EXPECT_NEAR(max.y, 0, 1e-9);
    SUTM utm{};
    SLatLong ll{-75 + 1e-4 * 20, 45};
    GPS_LLtoUTM(&ll, &utm, ELLIPSOID_WGS84);
    matrix.MinMaxOfDataSet1(min, max);
    EXPECT_NEAR(max.x, utm.easting, 1e-6);

    // In project coordinates, through the collection's relationship (an identity one here).
    Orlo::Transform::CTransformMatrix2D project;
    ASSERT_TRUE(line.LocalToGPSRelationship(project, true));
    EXPECT_EQ(project.DataSet2Size(), 3u);
    EXPECT_NEAR(project.CentroidOfDataSet2().x, (0 + 0.45 + 0.95) / 3, 1e-6);

    // Without a two-point set the matrix stays untouched.
    g.p.db->Exec("DELETE FROM position_set WHERE type = '2PT';");
    Orlo::Transform::CTransformMatrix2D untouched;
    TestLine noStraight(*g.p.db, g.p.lineId);
    EXPECT_FALSE(noStraight.LocalToGPSRelationship(untouched, false));
    EXPECT_EQ(untouched.DataSet1Size(), 0u);
    EXPECT_EQ(untouched.DataSet2Size(), 0u);
}
