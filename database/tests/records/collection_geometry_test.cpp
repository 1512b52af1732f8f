// The geometry of a collection: bounding rectangle, GPS placement from a known relationship and from the
// best fit, UTM zone, swapped axes, and the nearest and next grid lines.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/position_set.h"
#include "database/tests/project_fixture.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/recording_messenger.h"
#include "testing/synthetic/synthetic_line.h"
#include "transform/coordinate_relationship.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::Position;
using Orlo::S2DPoint;
using Orlo::Transform::CCoordinateRelationship;
using Orlo::Transform::CTransformMatrix2D;
using Orlo::Transform::SCoordinateRelationship;
using Rel = Orlo::ICoordinateRelationship;

namespace {

const Orlo::Enum<Orlo::UNIT_TYPE> kM = Orlo::UNIT_TYPE::METER;
const S2DPoint kUtmOrigin(500000, 4800000);  // zone 17T, on its central meridian
const double kAngle = 30.0 * M_PI / 180.0;

/// A work folder with the grid "Grid1" (collection 1, type 2, no grid file on disk) and the lineset
/// "Set1" (collection 2). Lines are small synthetic lines whose "Straight" positions the test chooses.
struct GeometryProject {
    TestProject project;
    std::unique_ptr<CInterpDatabase> db = project.Open();
    Orlo::change_directory here{project.dir.path()};

    GeometryProject() {
        db->Exec(
            "INSERT INTO file (owner_type, owner_id, pathname) VALUES (2, 1, 'Grid1');"
            "INSERT INTO collection (collection_id, project_id, name, type, file_id) "
            "VALUES (1, 1, 'Grid1', 2, last_insert_rowid());"
            "INSERT INTO file (owner_type, owner_id, pathname) VALUES (2, 2, 'Set1');"
            "INSERT INTO collection (collection_id, project_id, name, type, file_id) "
            "VALUES (2, 1, 'Set1', 1, last_insert_rowid());");
    }

    /// A line of 20 traces from (x0, y0) to (x1, y1) in metres; its row id.
    int32_t Line(const std::string& name, double x0, double y0, double x1, double y1,
                 int32_t collection = 1) {
        const std::string folder = collection == 1 ? "Grid1" : "Set1";
        std::filesystem::create_directories(project.dir / folder / name);
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 20;
        o.samples = 16;
        o.layers = 0;
        o.hyperbolas = 0;
        Orlo::Testing::WriteSyntheticLine(project.dir / folder / name / name, o);
        const Position<float> start(x0, y0, 0, kM), end(x1, y1, 0, kM);
        CDBGprLine line(*db, collection, name + "\\" + name + ".HD", name.c_str(), &start, &end, kM);
        return line.Id();
    }

    /// A GPS fix of the line at `trace`, given in UTM (zone 17T) and stored as longitude and latitude.
    void Gps(int32_t lineId, double trace, S2DPoint utm) {
        CPositionSet set(*db, lineId, "GPS", "GPS", "");
        if (set.Id() == 0) set.Write();
        const S2DPoint ll = CCoordinateRelationship::UtmToLatLong(utm, 17, 'T');
        auto stmt = db->Prepare(
            "INSERT INTO line_position (position_set_id, trace, x, y, z) VALUES (?1, ?2, ?3, ?4, 0);");
        db->Bind(stmt, 1, set.Id());
        db->Bind(stmt, 2, trace);
        db->Bind(stmt, 3, ll.x);
        db->Bind(stmt, 4, ll.y);
        db->Step(stmt);
    }

    /// "x|y" of the line's "Straight" rows in trace order.
    std::string Straight(int32_t lineId) {
        return Rows(*db,
                    "SELECT p.x, p.y FROM line_position p JOIN position_set s USING (position_set_id) WHERE "
                    "s.name = 'Straight' AND s.gpr_line_id = " +
                        std::to_string(lineId) + " ORDER BY p.trace;");
    }
};

/// Grid1 holding lines of both orientations, created out of coordinate order so that id order and
/// position order differ; X2 and X2b lie at the same place.
struct GridLines : GeometryProject {
    int32_t x1 = Line("X1", 0, 1, 10, 1);
    int32_t x0 = Line("X0", 0, 0, 10, 0);
    int32_t x2 = Line("X2", 0, 2, 10, 2);
    int32_t y0 = Line("Y0", 0, 0, 0, 10);
    int32_t y1 = Line("Y1", 1, 0, 1, 10);
    int32_t x2b = Line("X2b", 0, 2, 10, 2);
    CDBCollection grid{*db, 1};
};

/// The image of a point under a relationship (source to destination).
S2DPoint Map(const SCoordinateRelationship& r, S2DPoint p) {
    CTransformMatrix2D m;
    m.SetTransform(CCoordinateRelationship(r));
    m.Transform(p.x, p.y);
    return p;
}

/// A point carried back through a relationship (destination to source).
S2DPoint Unmap(const SCoordinateRelationship& r, S2DPoint p) {
    CTransformMatrix2D m;
    m.SetTransform(CCoordinateRelationship(r));
    m.ReverseTransform(p.x, p.y);
    return p;
}

/// Local (x, y) turned by 30 degrees and moved to the UTM origin.
S2DPoint ToUtm(S2DPoint local) {
    return S2DPoint(kUtmOrigin.x + local.x * std::cos(kAngle) - local.y * std::sin(kAngle),
                    kUtmOrigin.y + local.x * std::sin(kAngle) + local.y * std::cos(kAngle));
}

/// The relationship from local to UTM coordinates that ToUtm applies.
SCoordinateRelationship LocalToUtm() {
    return SCoordinateRelationship(S2DPoint(0, 0), ToUtm(S2DPoint(0, 0)), S2DPoint(10, 0),
                                   ToUtm(S2DPoint(10, 0)), 0, Rel::eDestinationOrientation);
}

std::shared_ptr<CDBGlobalCoordinateSystem> NewGps(CDatabase& db) {
    return std::make_shared<CDBGlobalCoordinateSystem>(db, 1, "GPS", SCoordinateSystem(), TRANSFORM_GPS);
}

#define EXPECT_NEAR_POINT(a, b, tol)      \
    do {                                  \
        EXPECT_NEAR((a).x, (b).x, (tol)); \
        EXPECT_NEAR((a).y, (b).y, (tol)); \
    } while (0)

/// Records the progress lines too.
struct LineMessenger : Orlo::Testing::RecordingMessenger {
    std::vector<std::string> lines;
    int resets = 0;
    void SetLine(unsigned n, const std::string& t) override { lines.push_back(std::to_string(n) + ":" + t); }
    void ResetTimer() override { ++resets; }
};

}  // namespace

// ------------------------------------------------------------------------------------- bounding rectangle

TEST(CollectionGeometry, BoundRectCoversTheNamedSetInTheUnitsAsked) {
    GridLines g;
    // A type-2 grid is a grid without any grid file on disk.
    EXPECT_FALSE(std::filesystem::exists(g.project.dir / "Grid1" / "Grid1.jql"));
    EXPECT_TRUE(g.grid.IsGrid());

    Orlo::SRectMeasure rect(-1, -1, -1, -1, Orlo::UNIT_TYPE::CENTIMETER);
    ASSERT_TRUE(g.grid.BoundRect(rect, kM, "Straight"));
    EXPECT_DOUBLE_EQ(rect.left, 0);
    EXPECT_DOUBLE_EQ(rect.right, 10);
    EXPECT_DOUBLE_EQ(rect.bottom, 0);
    EXPECT_DOUBLE_EQ(rect.top, 10);
    EXPECT_EQ(rect.units, Orlo::Enum<Orlo::UNIT_TYPE>(Orlo::UNIT_TYPE::CENTIMETER));  // not the rectangle's

    ASSERT_TRUE(g.grid.BoundRect(rect, Orlo::UNIT_TYPE::FOOT, "Straight"));
    EXPECT_NEAR(rect.right, 10 / 0.3048, 1e-9);
    EXPECT_NEAR(rect.top, 10 / 0.3048, 1e-9);

    const Orlo::SRectMeasure before(1, 2, 3, 4);
    rect = before;
    EXPECT_FALSE(g.grid.BoundRect(rect, kM, "Nowhere"));
    EXPECT_EQ(rect, before);
    EXPECT_FALSE(CDBCollection(*g.db, 2).BoundRect(rect, kM, "Straight"));  // a lineset without lines
    EXPECT_EQ(rect, before);
}

TEST(CollectionGeometry, BoundRectOfOnePositionIsThatPoint) {
    GeometryProject p;
    const int32_t line = p.Line("L1", 0, 0, 5, 0, 2);
    CPositionSet one(*p.db, line, "Marks", "One", "");
    one.Write();
    Position<double> at(2.5, -1.25, 0, kM);
    at.Trace(3);
    one.AddPosition(at);

    Orlo::SRectMeasure rect;
    ASSERT_TRUE(CDBCollection(*p.db, 2).BoundRect(rect, kM, "One"));
    EXPECT_EQ(rect.left, 2.5);
    EXPECT_EQ(rect.right, 2.5);
    EXPECT_EQ(rect.top, -1.25);
    EXPECT_EQ(rect.bottom, -1.25);
}

// -------------------------------------------------------------------------------------- GPS placement

TEST(CollectionGeometry, KnownRelationshipDefinesTheGlobalSystemThenPlacesThroughIt) {
    GridLines g;
    auto gps = NewGps(*g.db);
    ASSERT_FALSE(gps->TransformDefined());
    const SCoordinateRelationship b = LocalToUtm();

    // First placement: the grid becomes the project frame, the global system maps UTM onto it.
    EXPECT_EQ(g.grid.SetRelationshipUsingGps(gps, b, kM), CDBCollection::RELATIONSHIP_SET_GLOBAL);
    ASSERT_TRUE(gps->TransformDefined());
    const SCoordinateRelationship first = g.grid.CoordinateSystem()->GetTransformation(kM);
    const SCoordinateRelationship global = gps->GetTransformation(kM);
    for (const S2DPoint p : {S2DPoint(0, 0), S2DPoint(10, 0), S2DPoint(3, 7)}) {
        EXPECT_NEAR_POINT(Map(first, p), p, 1e-9);
        EXPECT_NEAR_POINT(Map(global, ToUtm(p)), p, 1e-6);
    }

    // The same relationship again goes through the now defined system and keeps the placement.
    EXPECT_EQ(g.grid.SetRelationshipUsingGps(gps, b, kM), CDBCollection::RELATIONSHIP_FROM_GLOBAL);
    const SCoordinateRelationship second = g.grid.CoordinateSystem()->GetTransformation(kM);
    for (const S2DPoint p : {S2DPoint(0, 0), S2DPoint(10, 0), S2DPoint(3, 7)})
        EXPECT_NEAR_POINT(Map(second, p), Map(first, p), 1e-6);

    // Another collection placed 20 m east lands 20 m east of the grid in the project.
    CDBCollection set(*g.db, 2);
    const SCoordinateRelationship shifted(S2DPoint(0, 0), ToUtm(S2DPoint(20, 0)), S2DPoint(10, 0),
                                          ToUtm(S2DPoint(30, 0)), 0, Rel::eDestinationOrientation);
    EXPECT_EQ(set.SetRelationshipUsingGps(gps, shifted, kM), CDBCollection::RELATIONSHIP_FROM_GLOBAL);
    const SCoordinateRelationship placed = set.CoordinateSystem()->GetTransformation(kM);
    EXPECT_NEAR_POINT(Map(placed, S2DPoint(1, 2)), S2DPoint(21, 2), 1e-6);
    EXPECT_NEAR_POINT(Unmap(gps->GetTransformation(kM), Map(placed, S2DPoint(1, 2))), ToUtm(S2DPoint(21, 2)),
                      1e-6);
}

TEST(CollectionGeometry, PlacementRefusesWhatItCannotUse) {
    GridLines g;
    EXPECT_EQ(g.grid.SetRelationshipUsingGps(nullptr, LocalToUtm(), kM), CDBCollection::RELATIONSHIP_NOT_SET);

    // Coinciding source points cannot be derived: neither side is touched.
    auto gps = NewGps(*g.db);
    const SCoordinateRelationship broken(S2DPoint(1, 1), ToUtm(S2DPoint(0, 0)), S2DPoint(1, 1),
                                         ToUtm(S2DPoint(1, 0)), 0, Rel::eDestinationOrientation);
    EXPECT_EQ(g.grid.SetRelationshipUsingGps(gps, broken, kM), CDBCollection::RELATIONSHIP_NOT_SET);
    EXPECT_FALSE(gps->TransformDefined());
    EXPECT_FALSE(g.grid.CoordinateSystem()->TransformDefined());
}

TEST(CollectionGeometry, AutoFitWithoutGpsSendsNothing) {
    GridLines g;
    auto gps = NewGps(*g.db);
    auto messenger = std::make_shared<LineMessenger>();
    EXPECT_EQ(g.grid.SetRelationshipUsingGpsAutoFit(gps, messenger), CDBCollection::RELATIONSHIP_NOT_SET);
    EXPECT_TRUE(messenger->lines.empty());
    EXPECT_TRUE(messenger->progress.empty());
    EXPECT_TRUE(messenger->messages.empty());
    EXPECT_EQ(messenger->resets, 0);
    EXPECT_FALSE(gps->TransformDefined());
    EXPECT_FALSE(g.grid.HasSetRelationship());
}

TEST(CollectionGeometry, AutoFitOfAGridRecoversItsRotationAndPlace) {
    // Two lines along Y, 10 m apart; the second layout is centred on the local origin.
    for (const double low : {0.0, -5.0}) {
        SCOPED_TRACE(low);
        GeometryProject p;
        for (const double x : {low, low + 10}) {
            const int32_t id = p.Line("Y" + std::to_string(static_cast<int>(x + 10)), x, low, x, low + 10);
            p.Gps(id, 1, ToUtm(S2DPoint(x, low)));
            p.Gps(id, 20, ToUtm(S2DPoint(x, low + 10)));
        }
        CDBCollection grid(*p.db, 1);
        auto gps = NewGps(*p.db);
        auto messenger = std::make_shared<LineMessenger>();
        ASSERT_EQ(grid.SetRelationshipUsingGpsAutoFit(gps, messenger),
                  CDBCollection::RELATIONSHIP_SET_GLOBAL);
        EXPECT_EQ(messenger->resets, 1);
        EXPECT_EQ(messenger->progress, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 10}}));
        EXPECT_EQ(messenger->lines,
                  (std::vector<std::string>{"1:Autofitting GPS", "2:This may take a few minutes...", "3:"}));
        EXPECT_TRUE(grid.HasSetRelationship());

        // The global system carries UTM onto the grid's local coordinates (the rotation scan is good to
        // a few hundredths of a degree).
        const SCoordinateRelationship global = gps->GetTransformation(kM);
        for (const S2DPoint q :
             {S2DPoint(low, low), S2DPoint(low + 10, low + 10), S2DPoint(low + 5, low + 2)})
            EXPECT_NEAR_POINT(Map(global, ToUtm(q)), q, 0.02);
    }
}

TEST(CollectionGeometry, BestFitOfALinesetOrOnePairIsTheTranslationOfTheMinimumCorner) {
    struct Case {
        const char* what;
        int32_t collection;
        std::vector<std::pair<double, S2DPoint>> fixes;  // trace, local position of the fix
    };
    const Case cases[] = {
        {"grid with one pair", 1, {{1, S2DPoint(0, 0)}}},
        {"lineset", 2, {{1, S2DPoint(0, 0)}, {20, S2DPoint(0, 10)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeometryProject p;
        const int32_t id = p.Line("L0", 0, 0, 0, 10, c.collection);
        S2DPoint low(1e300, 1e300);
        for (const auto& [trace, local] : c.fixes) {
            const S2DPoint utm = ToUtm(local);
            p.Gps(id, trace, utm);
            low = S2DPoint(std::min(low.x, utm.x), std::min(low.y, utm.y));
        }
        CDBCollection collection(*p.db, c.collection);
        auto gps = NewGps(*p.db);
        ASSERT_EQ(collection.SetRelationshipUsingGpsAutoFit(gps, nullptr),
                  CDBCollection::RELATIONSHIP_SET_GLOBAL);
        // A pure translation: the corner goes to the origin and directions are kept.
        const SCoordinateRelationship global = gps->GetTransformation(kM);
        EXPECT_NEAR_POINT(Map(global, low), S2DPoint(0, 0), 1e-6);
        EXPECT_NEAR_POINT(Map(global, low + S2DPoint(3, 4)), S2DPoint(3, 4), 1e-6);
    }
}

TEST(CollectionGeometry, ZoneComesFromTheFirstLineWithGps) {
    GeometryProject p;
    p.Line("A", 0, 0, 5, 0, 2);
    const int32_t b = p.Line("B", 0, 1, 5, 1, 2);
    CDBCollection set(*p.db, 2);
    std::pair<int, char> zone{99, 'Z'};
    EXPECT_FALSE(set.Zone(&zone));
    EXPECT_EQ(zone, std::make_pair(99, 'Z'));

    p.Gps(b, 1, kUtmOrigin);
    ASSERT_TRUE(set.Zone(&zone));
    EXPECT_EQ(zone, std::make_pair(17, 'T'));
}

TEST(CollectionGeometry, HasSetRelationshipNeedsADefinedTransformAndGps) {
    GeometryProject p;
    const int32_t id = p.Line("L0", 0, 0, 0, 10);
    CDBCollection grid(*p.db, 1);
    auto gps = NewGps(*p.db);
    grid.SetRelationshipUsingGps(gps, LocalToUtm(), kM);
    EXPECT_FALSE(grid.HasSetRelationship());  // placed, but no GPS data
    p.Gps(id, 1, kUtmOrigin);
    EXPECT_TRUE(grid.HasSetRelationship());
}

// ------------------------------------------------------------------------------------------- swapping

TEST(CollectionGeometry, SwapXYWritesTheRowsAndDropsTheCachedPath) {
    GridLines g;
    double x = 0.9, y = 7.0;
    std::vector<std::shared_ptr<CDBGprLine>> lines;
    g.grid.FindNearestXY(x, y, lines);  // fills the lines' cached two-point paths
    ASSERT_TRUE(lines[1]);
    EXPECT_EQ(lines[1]->Id(), g.y1);

    g.grid.SwapXY();
    EXPECT_EQ(g.Straight(g.x1), "1|0|\n1|10|\n");
    EXPECT_EQ(g.Straight(g.y1), "0|1|\n10|1|\n");
    // Y1 now runs along X at y = 1, X1 along Y at x = 1.
    x = 0.9, y = 7.0;
    g.grid.FindNearestXY(x, y, lines);
    ASSERT_TRUE(lines[0] && lines[1]);
    EXPECT_EQ(lines[0]->Id(), g.y1);
    EXPECT_EQ(lines[1]->Id(), g.x1);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
}

TEST(CollectionGeometry, SwapXYIsAllOrNothing) {
    GridLines g;
    const std::string before = g.Straight(g.x1) + g.Straight(g.x2b);
    AllowPlantedTriggers(*g.db);
    g.db->Exec(
        "CREATE TEMP TRIGGER planted BEFORE UPDATE ON line_position WHEN NEW.position_set_id = (SELECT "
        "position_set_id FROM position_set WHERE gpr_line_id = " +
        std::to_string(g.x2b) + ") BEGIN SELECT RAISE(ABORT, 'planted'); END;");
    EXPECT_THROW(g.grid.SwapXY(), Orlo::CError);
    EXPECT_EQ(g.Straight(g.x1) + g.Straight(g.x2b), before);
}

// ------------------------------------------------------------------------------------------ grid lines

TEST(CollectionGeometry, FindNearestXYTakesTheClosestLineOfEachOrientation) {
    GridLines g;
    struct Case {
        double x, y;
        int32_t alongX, alongY;  // expected ids
        double foundX, foundY;
    };
    const Case cases[] = {
        {0.9, 1.8, g.x2, g.y1, 1, 2},  // X2 and X2b lie together: the lower id
        {0.4, 1.5, g.x1, g.y0, 0, 1},  // halfway between X1 and X2, and nearer Y0: the lower id
        {0.5, -3, g.x0, g.y0, 0, 0},   // halfway between Y0 and Y1: the lower id
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        double x = c.x, y = c.y;
        std::vector<std::shared_ptr<CDBGprLine>> lines(5);
        g.grid.FindNearestXY(x, y, lines);
        ASSERT_EQ(lines.size(), 2u);
        ASSERT_TRUE(lines[0] && lines[1]);
        EXPECT_EQ(lines[0]->Id(), c.alongX);
        EXPECT_EQ(lines[1]->Id(), c.alongY);
        EXPECT_EQ(x, c.foundX);
        EXPECT_EQ(y, c.foundY);
    }
}

TEST(CollectionGeometry, FindNearestXYOnALinesetLeavesThePoint) {
    GeometryProject p;
    p.Line("L0", 0, 0, 10, 0, 2);
    CDBCollection set(*p.db, 2);
    double x = 3, y = 4;
    std::vector<std::shared_ptr<CDBGprLine>> lines;
    set.FindNearestXY(x, y, lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(lines[0] || lines[1]);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
}

TEST(CollectionGeometry, FindNeighborLineStepsAndWrapsAround) {
    GridLines g;
    constexpr double kUntouched = 42;
    struct Case {
        int32_t from;
        CDBCollection::ELineDirection direction;
        int32_t expected;  // 0: none
        double coordinate;
    };
    const Case cases[] = {
        {g.x1, CDBCollection::LINE_UP, g.x2, 2},  // X2 and X2b tie: the lower id
        {g.x1, CDBCollection::LINE_DOWN, g.x0, 0},
        {g.x2, CDBCollection::LINE_UP, g.x0, 0},    // the greatest Y wraps to the smallest
        {g.x0, CDBCollection::LINE_DOWN, g.x2, 2},  // and back
        {g.y0, CDBCollection::LINE_RIGHT, g.y1, 1},
        {g.y0, CDBCollection::LINE_LEFT, g.y1, 1},
        {g.x1, CDBCollection::LINE_LEFT, 0, kUntouched},  // the direction does not fit the line
        {g.y0, CDBCollection::LINE_UP, 0, kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " towards " + std::to_string(c.direction));
        double coordinate = kUntouched;
        const auto found = g.grid.FindNeighborLine(g.grid.Line(c.from), c.direction, coordinate);
        EXPECT_EQ(found ? found->Id() : 0, c.expected);
        EXPECT_EQ(coordinate, c.coordinate);
    }
}

TEST(CollectionGeometry, FindNeighborLineWithoutOtherLinesOrOnALineset) {
    GeometryProject p;
    const int32_t alone = p.Line("A", 0, 0, 10, 0);
    const int32_t onSet = p.Line("S", 0, 0, 10, 0, 2);
    CDBCollection grid(*p.db, 1), set(*p.db, 2);

    double coordinate = 42;
    EXPECT_FALSE(grid.FindNeighborLine(grid.Line(alone), CDBCollection::LINE_UP, coordinate));
    EXPECT_EQ(coordinate, 0);

    coordinate = 42;
    EXPECT_FALSE(set.FindNeighborLine(set.Line(onSet), CDBCollection::LINE_UP, coordinate));
    EXPECT_EQ(coordinate, 42);
}

// ------------------------------------------------------------------------------------ fixture project

TEST(CollectionGeometry, FixtureGridKindBoundsAndWrapAround) {
    Orlo::Testing::FixtureProject p;
    CDBCollection grid(p.Db(), p.gridId);
    // The recorded kind decides: the grid file may go, a lineset's folder may hold one.
    std::filesystem::remove(p.WorkFolder() / "Grid1" / "Grid1.jql");
    EXPECT_TRUE(grid.IsGrid());
    std::ofstream(p.WorkFolder() / "set1" / "set1.jql") << "not a grid\n";
    EXPECT_FALSE(CDBCollection(p.Db(), p.lineSetId).IsGrid());

    const Orlo::SRectMeasure before(1, 2, 3, 4);
    Orlo::SRectMeasure rect = before;
    EXPECT_FALSE(grid.BoundRect(rect, kM, "No such set"));
    EXPECT_EQ(rect, before);
    ASSERT_TRUE(grid.BoundRect(rect, kM, "Straight"));
    const double length =
        (Orlo::Testing::FixtureProject::kGridTraces - 1) * Orlo::Testing::FixtureProject::kStep;
    const double lastY =
        (Orlo::Testing::FixtureProject::kGridLines - 1) * Orlo::Testing::FixtureProject::kGridSpacing;
    EXPECT_NEAR(rect.left, 0, 1e-6);
    EXPECT_NEAR(rect.right, length, 1e-6);
    EXPECT_NEAR(rect.bottom, 0, 1e-6);
    EXPECT_NEAR(rect.top, lastY, 1e-6);

    // Up from the line of greatest Y wraps round to the line of smallest Y.
    double coordinate = 42;
    const auto next =
        grid.FindNeighborLine(grid.Line(p.gridLines.back()), CDBCollection::LINE_UP, coordinate);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Id(), p.gridLines.front());
    EXPECT_EQ(coordinate, 0);
    const auto below =
        grid.FindNeighborLine(grid.Line(p.gridLines.back()), CDBCollection::LINE_DOWN, coordinate);
    ASSERT_TRUE(below);
    EXPECT_EQ(below->Id(), p.gridLines[1]);
    EXPECT_NEAR(coordinate, Orlo::Testing::FixtureProject::kGridSpacing, 1e-6);
}
