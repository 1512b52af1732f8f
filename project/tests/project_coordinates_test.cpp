// The project's coordinate systems, its UTM zone and GPS tie, and its north: lookups by name, adding and
// deleting global systems, the zone rules and conversions against PROJ's own tools, the questions of the
// zone check, the tie made from a collection's GPS and the north against the meridian convergence.

#include <climits>
#include <cmath>
#include <functional>
#include <list>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>

#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "project/tests/proj_tools.h"
#include "project/tests/project_fixture.h"
#include "project/tests/project_test_access.h"
#include "testing/fixture_project/fixture_project.h"
#include "transform/coordinate_relationship.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/geometry/position.h"
#include "utils/gps/ll2utm.h"

namespace ProjectTest {
namespace {

using Orlo::Position;
using Orlo::S2DPoint;
using Orlo::Testing::RunCommand;
using Orlo::Transform::SCoordinateRelationship;
namespace DB = Orlo::DB;

// Lengths are asked for in metres explicitly. After UTMToLatLong the same Position holds degrees,
// and reading it with the unit it was built with gives those numbers unscaled.
const Orlo::Enum<Orlo::UNIT_TYPE> kM = Orlo::UNIT_TYPE::METER;
// GetNorthRotation_rad answers in radians, proj prints degrees; multiplying by this brings the two
// together.
constexpr double kDeg = 180.0 / std::numbers::pi;

/// The meridian convergence, degrees, that `proj -V` prints for a place.
double ProjConvergenceDeg(double lon, double lat, int zone, bool south) {
    std::ostringstream command;
    // The stream's default of six significant digits would write 151.23456 as 151.235 and so ask
    // proj about another place.
    command.precision(12);
    command << "echo '" << lon << " " << lat << "' | proj -V " << ProjUtm(zone, south);
    const std::string out = RunCommand(command.str());
    const std::size_t line = out.find("Convergence");
    const std::size_t open = out.find('[', line);
    // NAN makes a missing or changed proj output fail the test, because EXPECT_NEAR holds for no
    // comparison with NAN.
    if (line == std::string::npos || open == std::string::npos) return NAN;
    // stod skips leading blanks and stops after the number, so the closing bracket need not be cut
    // off.
    return std::stod(out.substr(open + 1));
}

/// The GPS system's relationship of a project placed by translation alone: the UTM place onto the
/// project's origin.
SCoordinateRelationship Translation(double easting, double northing) {
    // Both point pairs differ by the same (10, 10), which leaves neither rotation nor scale.
    // Translation(500000, 4650000) puts (500000, 4650000) on (0, 0) and (500010, 4650010) on (10,
    // 10).
    return SCoordinateRelationship(S2DPoint(easting, northing), S2DPoint(0, 0),
                                   S2DPoint(easting + 10, northing + 10), S2DPoint(10, 10), 0,
                                   Orlo::ICoordinateRelationship::eSecondaryDestination);
}

/// UTM of a collection's local point through its own and the GPS system's transformation.
S2DPoint LocalToUtm(const DB::SCoordinateSystem& local, const DB::SCoordinateSystem& gps, S2DPoint point) {
    Orlo::Transform::CTransformMatrix2D toProject, toGps;
    toProject.SetTransform(Orlo::Transform::CCoordinateRelationship(local));
    toGps.SetTransform(Orlo::Transform::CCoordinateRelationship(gps));
    toProject.Transform(point.x, point.y);
    // The GPS system maps UTM onto the project, so the way out to UTM is its reverse. The steps
    // cannot be swapped: the point has to be in project coordinates first. It was passed by value,
    // so the caller's copy stays as it was.
    toGps.ReverseTransform(point.x, point.y);
    return point;
}

/// The one number a query gives.
int32_t Count(DB::CInterpDatabase& db, const char* sql) {
    DB::StmtPtr stmt = db.Prepare(sql);
    db.Step(stmt);
    // Stays -1 when the query gives no row, which tells a failed query from a true count of 0. The
    // query has to name its column "count".
    int32_t count = -1;
    if (db.Status() == DB::DB_ROW) db.GetColumn(stmt, &count, "count");
    return count;
}

// Gives each test a project in one of two ways: Created makes an empty one, while Fixture builds a
// fixture database, packs it and opens the result. Both return null on failure, so the tests
// assert the pointer before they use it.
class ProjectCoordinates : public ProjectTestBase {
protected:
    /// A new project (database, "GPS" system, zone unset).
    std::shared_ptr<Orlo::Project> Created(Orlo::MessengerPtr messenger) {
        auto project = std::make_shared<Orlo::Project>(observer_, false, std::move(messenger));
        // The counter goes up before each use, so a test that makes a project per loop pass gets
        // "new 1.qrb", "new 2.qrb" and so on and never creates over an earlier container.
        if (!project->Create(Container("new " + std::to_string(++made_) + ".qrb"), "VADRO_Project", kVersion,
                             kDefaults, nullptr))
            return nullptr;
        return project;
    }
    /// The packed fixture, opened; `prepare` may change the fixture's database before it is packed.
    std::shared_ptr<Orlo::Project> Fixture(
        const std::function<void(Orlo::Testing::FixtureProject&)>& prepare = {}, bool gpsSystem = true) {
        const fs::path qrb = Container("fixture " + std::to_string(++made_) + ".qrb");
        {
            // The inner scope ends the fixture's life before the project opens the packed file.
            // The ids are copied out here because the fixture is gone by the time a test needs
            // them.
            Orlo::Testing::FixtureProject fixture({.gpsSystem = gpsSystem});
            lineSetId_ = fixture.lineSetId;
            gridId_ = fixture.gridId;
            // Runs before packing, so its changes are in the file the project opens and already
            // count for what opening does. The default empty function tests false and is skipped.
            if (prepare) prepare(fixture);
            Orlo::Testing::PackFixtureProject(fixture, qrb);
        }
        auto project = NewProject();
        if (!project->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr)) return nullptr;
        return project;
    }

    // Shared by Created and Fixture to number their containers.
    int made_ = 0;
    // This id and the next are 0 until Fixture has run; they then name the lineset "set1" and the
    // grid "Grid1" in the packed database.
    int32_t lineSetId_ = 0;
    int32_t gridId_ = 0;
};

// --- coordinate systems ---

TEST_F(ProjectCoordinates, LookupsByNameFindCollectionsBeforeGlobalSystems) {
    auto project = Fixture();
    ASSERT_TRUE(project);
    // A global system named like the lineset, and one of its own.
    const int twin =
        project->AddGlobalCoordinateSystem("set1", DB::SCoordinateSystem(), DB::TRANSFORM_GLOBAL);
    // Id 1 belongs to the "GPS" system, so an added system has to get a higher one.
    EXPECT_GT(twin, 1);

    std::shared_ptr<DB::CDBGlobalCoordinateSystem> global;
    std::shared_ptr<DB::CDBCollection> collection;
    ASSERT_TRUE(project->GetCoordinateSystemByName("set1", global, collection));
    ASSERT_TRUE(collection);
    // The twin exists by now, yet only the collection is handed out: the search ends at the first
    // kind that matches.
    EXPECT_FALSE(global);
    EXPECT_EQ(collection->Id(), lineSetId_);
    EXPECT_EQ(project->GetCoordinateSystem("set1"), collection->CoordinateSystem());
    // A collection's own relationship row is no global system.
    EXPECT_FALSE(project->GetGlobalCoordinateSystem(collection->LocalToProjectTransformationId()));

    // Cleared so that the lineset from the lookup before cannot be taken for a result of the next
    // one.
    collection.reset();
    ASSERT_TRUE(project->GetCoordinateSystemByName("GPS", global, collection));
    ASSERT_TRUE(global);
    EXPECT_FALSE(collection);
    EXPECT_EQ(global->Id(), 1);
    const auto gps = project->GetCoordinateSystem("GPS");
    ASSERT_TRUE(gps);
    EXPECT_EQ(gps->Type(), DB::TRANSFORM_GPS);

    // No match leaves the out pointers as they were; names are compared exactly.
    const auto keptGlobal = global;
    EXPECT_FALSE(project->GetCoordinateSystemByName("gps", global, collection));
    EXPECT_EQ(global, keptGlobal);
    EXPECT_FALSE(collection);
    EXPECT_FALSE(project->GetCoordinateSystem("nowhere"));

    // Collections in key order, then the global systems by name; the first match gives the index.
    const std::list<std::string> all{"set1", "Grid1", "GPS", "set1"};
    struct Case {
        const char* selected;
        int index;
    };
    // "set1" has to give 0, the collection, and not 3, the global system of the same name. INT_MAX
    // stands for a name that is not in the list.
    for (const Case& c : {Case{"GPS", 2}, Case{"set1", 0}, Case{"Grid1", 1}, Case{"nope", INT_MAX}}) {
        SCOPED_TRACE(c.selected);
        // The names are appended to what the list holds, and the index counts only the appended
        // ones: "set1" gives 0 although "kept" comes before it.
        std::list<std::string> names{"kept"};
        EXPECT_EQ(project->AllCoordinateSystems(names, c.selected), c.index);
        std::list<std::string> expected{"kept"};
        expected.insert(expected.end(), all.begin(), all.end());
        EXPECT_EQ(names, expected);
    }

    const auto locals = project->LocalCoordinateSystems();
    ASSERT_TRUE(locals);
    EXPECT_EQ(locals->size(), 2u);
    EXPECT_TRUE(project->GetLocalCoordinateSystem(gridId_));
}

TEST_F(ProjectCoordinates, WithoutADatabaseThereAreNoSystemsAndNoZone) {
    // This project is neither created nor opened, so each question has to be answered without a
    // database.
    auto project = NewProject();
    const auto locals = project->LocalCoordinateSystems();
    // The list itself exists and is empty, so callers can loop over it without a null check.
    ASSERT_TRUE(locals);
    EXPECT_TRUE(locals->empty());
    EXPECT_FALSE(project->GetGlobalCoordinateSystem(1));
    // Here the zone is a null pointer, unlike in a newly created project, where it is the pair -1
    // and ' '.
    EXPECT_FALSE(project->UTMZone());
    EXPECT_FALSE(project->UTMZoneValid());
    EXPECT_FALSE(project->GetNorthRotation_rad());
    EXPECT_EQ(project->CoordinateSystem(), "");
}

TEST_F(ProjectCoordinates, AddingAndDeletingGlobalSystemsTouchTheNorthOnlyForTheGpsType) {
    auto project = Created(messenger_);
    ASSERT_TRUE(project);
    // The tie below comes without a zone of its own, so the project's zone is set before it.
    project->UTMZone(17, 'T');
    const auto [e0, n0] = Cs2csUtm(-80, 42, 17);
    project->SetGlobalCoordinateSystem(Translation(e0, n0));
    ASSERT_TRUE(project->GetNorthRotation_rad());
    const double north = *project->GetNorthRotation_rad();

    DB::SCoordinateSystem placed;
    // The cast assigns only the base part, the point pairs. Storage units and the defined flag
    // belong to the derived record and are set separately.
    static_cast<SCoordinateRelationship&>(placed) = Translation(e0 + 60000, n0);
    placed.storage_units = kM;
    placed.transform_defined = true;

    // The GPS type without a UTM record, and another type: the north stays.
    const int plain = project->AddGlobalCoordinateSystem("Site", placed, DB::TRANSFORM_GLOBAL);
    const int second = project->AddGlobalCoordinateSystem("Second GPS", placed, DB::TRANSFORM_GPS);
    // Compared exactly: the value must not have been touched, not merely come out close.
    EXPECT_EQ(*project->GetNorthRotation_rad(), north);
    // What was given is what was stored, in its own units.
    const auto stored = project->GetGlobalCoordinateSystem(second);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Name(), "Second GPS");
    EXPECT_EQ(stored->Type(), DB::TRANSFORM_GPS);
    EXPECT_NEAR(stored->GetTransformation(kM).primary_source.x, e0 + 60000, 1e-6);

    // With a UTM record the north is that of the new system's place, 60 km further east.
    const SUTM utm{n0, e0 + 60000, ELLIPSOID_WGS84, 17, 'T'};
    const int third = project->AddGlobalCoordinateSystem("Third GPS", placed, DB::TRANSFORM_GPS, &utm);
    ASSERT_TRUE(project->GetNorthRotation_rad());
    const double further = *project->GetNorthRotation_rad();
    // The central meridian of zone 17 is 17 * 6 - 183 = -81 degrees. The first place, at -80, lies
    // one degree east of it, and north of the equator the convergence grows with the distance
    // east.
    EXPECT_GT(further, north);

    project->DeleteGlobalCoordinateSystem(plain);
    EXPECT_FALSE(project->GetGlobalCoordinateSystem(plain));
    ASSERT_TRUE(project->GetNorthRotation_rad());
    EXPECT_EQ(*project->GetNorthRotation_rad(), further);
    // Counted after "Site" is gone, so the difference below comes from the third system alone: two
    // point pairs, a source and a destination each.
    const int32_t points = Count(*project->DB(), "SELECT COUNT(*) AS count FROM vertice;");
    project->DeleteGlobalCoordinateSystem(third);
    EXPECT_FALSE(project->GetGlobalCoordinateSystem(third));
    // The north goes with the deleted GPS system although "GPS" and "Second GPS" are still stored;
    // neither steps in for it.
    EXPECT_FALSE(project->GetNorthRotation_rad());
    // The four point rows went with the system.
    EXPECT_EQ(Count(*project->DB(), "SELECT COUNT(*) AS count FROM vertice;"), points - 4);

    project->CoordinateSystem("WGS 84 / UTM zone 17N");
    EXPECT_EQ(project->CoordinateSystem(), "WGS 84 / UTM zone 17N");
}

TEST_F(ProjectCoordinates, WithoutTheGpsSystemCallersChangeNothing) {
    auto project = Created(messenger_);
    ASSERT_TRUE(project);
    project->UTMZone(17, 'T');
    // Removes the row behind the project's back, since creating a project always gives it this
    // system.
    project->DB()->Exec("DELETE FROM coordinate_relationship WHERE coordinate_relationship_id = 1;");
    EXPECT_FALSE(project->GetGlobalCoordinateSystem(1));

    project->SetGlobalCoordinateSystem(Translation(500000, 4650000));
    project->Reset2North();
    EXPECT_FALSE(project->GetNorthRotation_rad());
    // Zone 18 against 17 for the only collection would bring up a question if the GPS system
    // existed; without it the zone stays 17 and nobody is asked.
    project->CheckUTMZone({18, 'T'}, true, nullptr);
    EXPECT_EQ(messenger_->questions, 0);
    EXPECT_EQ(*project->UTMZone(), (Orlo::Project::UTMZonePair{17, 'T'}));
    EXPECT_FALSE(Orlo::ProjectTestAccess::GPSRelationshipIntegrityCheck(*project));
    // None of the calls above may have put the system back.
    EXPECT_FALSE(project->GetGlobalCoordinateSystem(1));
}

// --- zone ---

TEST_F(ProjectCoordinates, ZoneNumbersOneToSixtyAreValidAndOnlyThenConvert) {
    auto project = Created(messenger_);
    ASSERT_TRUE(project);
    EXPECT_EQ(*project->UTMZone(), (Orlo::Project::UTMZonePair{-1, ' '}));
    struct Case {
        int number;
        char letter;
        bool valid;
    };
    // Both ends of the range, 1 and 60, their neighbours 0 and 61, one zone in the middle, and the
    // unset zone of a new project.
    for (const Case& c : {Case{60, 'U', true}, Case{1, 'U', true}, Case{31, 'U', true}, Case{61, 'V', false},
                          Case{0, 'U', false}, Case{-1, ' ', false}}) {
        SCOPED_TRACE(c.number);
        project->UTMZone(c.number, c.letter);
        EXPECT_EQ(project->UTMZoneValid(), c.valid);
        Position<double> point(500000, 5538630.7, 0, kM);
        // Values no conversion here would give, so an untouched output can be recognised when the
        // zone is refused.
        SLatLong ll{-1, -2};
        // The record itself carries zone 0, which is no valid zone, so whether the call succeeds
        // depends on the project's zone alone.
        EXPECT_EQ(project->UTMToLatLong(SUTM{5538630.7, 500000, ELLIPSOID_WGS84, 0, 0}, ll), c.valid);
        // Converts in place: X turns from easting into longitude and Y from northing into
        // latitude.
        EXPECT_EQ(project->UTMToLatLong(point), c.valid);
        if (c.valid) {
            EXPECT_NEAR(point.Y(kM), 50.0, 1e-4);
            // Easting 500000 lies on the zone's central meridian: zone 31 gives 31 * 6 - 183 = 3
            // degrees, zone 1 gives -177 and zone 60 gives 177.
            EXPECT_NEAR(point.X(kM), c.number * 6.0 - 183.0, 1e-9);
            EXPECT_EQ(ll.latitude, point.Y(kM));
        } else {
            EXPECT_EQ(point.X(kM), 500000);
            EXPECT_EQ(point.Y(kM), 5538630.7);
            EXPECT_EQ(ll.longitude, -1);
            EXPECT_EQ(ll.latitude, -2);
        }
    }
    project->UTMZone(17, 'T');
    project->SetGlobalCoordinateSystem(Translation(582818, 4650259));
    // A north has to exist first, or its absence after the reset would show nothing.
    ASSERT_TRUE(project->GetNorthRotation_rad());
    project->ResetUTMZone();
    EXPECT_EQ(*project->UTMZone(), (Orlo::Project::UTMZonePair{-1, ' '}));
    EXPECT_FALSE(project->GetNorthRotation_rad());
}

TEST_F(ProjectCoordinates, LatLongToUtmKeepsTheZoneItWasGivenOrTheFirstPointsZone) {
    using Orlo::ProjectTestAccess;
    // A point of zone 32 converted in zone 31, as PROJ converts it there.
    auto zone31 = std::make_shared<Orlo::Project::UTMZonePair>(31, 'U');
    // The Position carries longitude in X and latitude in Y. At 6.2 degrees the point is just past
    // the edge of zone 31, which ends at 6, and the given zone still wins.
    const Position<double> inZone31 =
        ProjectTestAccess::LatLongToUtm(Position<double>(6.2, 50.0, 0, kM), zone31);
    const auto [e31, n31] = Cs2csUtm(6.2, 50.0, 31);
    EXPECT_NEAR(inZone31.X(kM), e31, 0.02);
    EXPECT_NEAR(inZone31.Y(kM), n31, 0.02);
    EXPECT_EQ(*zone31, (Orlo::Project::UTMZonePair{31, 'U'}));

    // An empty zone takes the first point's own zone, and the next point of zone 31 is converted in it.
    std::shared_ptr<Orlo::Project::UTMZonePair> zone;
    const Position<double> first = ProjectTestAccess::LatLongToUtm(Position<double>(6.2, 50.0, 0, kM), zone);
    ASSERT_TRUE(zone);
    // Zone number: (6.2 + 180) / 6 = 31.03, cut to 31, plus 1 gives 32. Latitude 50 is in band U,
    // from 48 to 56.
    EXPECT_EQ(*zone, (Orlo::Project::UTMZonePair{32, 'U'}));
    const auto [e32, n32] = Cs2csUtm(6.2, 50.0, 32);
    EXPECT_NEAR(first.X(kM), e32, 0.02);
    EXPECT_NEAR(first.Y(kM), n32, 0.02);
    // Longitude 5.5 by itself would give zone 31, with an easting more than 400 km away from that
    // in zone 32. Keeping the first point's zone puts neighbouring points in one grid.
    const Position<double> next = ProjectTestAccess::LatLongToUtm(Position<double>(5.5, 50.0, 0, kM), zone);
    const auto [eNext, nNext] = Cs2csUtm(5.5, 50.0, 32);
    EXPECT_NEAR(next.X(kM), eNext, 0.02);
    EXPECT_NEAR(next.Y(kM), nNext, 0.02);
    EXPECT_EQ(*zone, (Orlo::Project::UTMZonePair{32, 'U'}));

    // And back, in the project's zone.
    auto project = Created(messenger_);
    ASSERT_TRUE(project);
    project->UTMZone(31, 'U');
    // Starts from PROJ's own easting and northing, so a small error of the forward conversion
    // cannot hide one of the way back.
    Position<double> back(e31, n31, 0, kM);
    ASSERT_TRUE(project->UTMToLatLong(back));
    const auto [lon, lat] = Cs2csLatLong(e31, n31, 31);
    // A millionth of a degree is about 11 cm on the ground along a meridian.
    EXPECT_NEAR(back.X(kM), lon, 1e-6);
    EXPECT_NEAR(back.Y(kM), lat, 1e-6);
}

TEST_F(ProjectCoordinates, CheckUTMZoneAsksOrWarnsOnlyWhenZonesDiffer) {
    struct Case {
        const char* name;
        std::pair<int, char> project;
        std::pair<int, char> imported;
        // With true a differing zone leads to a question, with false only to a message and no
        // change.
        bool onlyCollection;
        bool withMessenger;
        // What the recording messenger replies to a question; without a question it has no effect.
        bool answer;
        int questions;
        int messages;
        std::pair<int, char> zoneAfter;
        // False only where the zone was changed: the stored tie holds coordinates of the old zone,
        // which name another place in the new one.
        bool definedAfter;
    };
    const std::pair<int, char> t17{17, 'T'};
    // A question needs all of these: two valid zones that differ in number or letter, a messenger,
    // and the imported collection being the only one. The rows drop these conditions in turn, and
    // only a "yes" changes the zone.
    const Case cases[] = {
        {"same zone", t17, t17, true, true, true, 0, 0, t17, true},
        {"letter differs, yes", t17, {17, 'S'}, true, true, true, 1, 0, {17, 'S'}, false},
        {"number differs, no", t17, {18, 'T'}, true, true, false, 1, 0, t17, true},
        {"not the only collection", t17, {18, 'T'}, false, true, true, 0, 1, t17, true},
        {"no messenger", t17, {18, 'T'}, true, false, true, 0, 0, t17, true},
        {"project without zone", {-1, ' '}, {18, 'T'}, true, true, true, 0, 0, {-1, ' '}, true},
        {"import without zone", t17, {0, 'T'}, true, true, true, 0, 0, t17, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto messenger = std::make_shared<Orlo::Testing::RecordingMessenger>(c.answer);
        // Without a messenger for the project, the recording one is left unconnected, and its
        // counts have to stay 0.
        auto project = Created(c.withMessenger ? messenger : nullptr);
        ASSERT_TRUE(project);
        // The tie is made in zone 17 first and the case's zone written over it afterwards. That
        // way the project without a zone also starts with a defined tie, and a lost one would
        // show.
        project->SetGlobalCoordinateSystem(Translation(582818, 4650259), &t17);
        project->UTMZone(c.project.first, c.project.second);
        project->CheckUTMZone(c.imported, c.onlyCollection, nullptr);
        EXPECT_EQ(messenger->questions, c.questions);
        EXPECT_EQ(static_cast<int>(messenger->messages.size()), c.messages);
        if (c.messages == 1) {
            EXPECT_EQ(
                messenger->messages[0],
                "One or more lines being imported are located in a UTM zone different than that defined "
                "for the project. Positioning errors may occur across zone boundaries.");
        }
        EXPECT_EQ(*project->UTMZone(), c.zoneAfter);
        // The system fetched here is written: the database says so.
        EXPECT_EQ(project->GetGlobalCoordinateSystem(1)->TransformDefined(), c.definedAfter);
    }
}

TEST_F(ProjectCoordinates, CheckUTMZoneLeavesAGivenGpsSystemToItsCallerToWrite) {
    auto messenger = std::make_shared<Orlo::Testing::RecordingMessenger>(true);
    auto project = Created(messenger);
    ASSERT_TRUE(project);
    const std::pair<int, char> t17{17, 'T'};
    project->SetGlobalCoordinateSystem(Translation(582818, 4650259), &t17);
    auto gps = project->GetGlobalCoordinateSystem(1);
    // With a system passed in, only this object is changed; the zone itself still goes to the
    // project at once.
    project->CheckUTMZone({18, 'T'}, true, gps);
    EXPECT_EQ(messenger->questions, 1);
    EXPECT_FALSE(gps->TransformDefined());
    // Until the caller writes its object, the stored row still says defined although the zone is
    // already 18.
    EXPECT_TRUE(project->GetGlobalCoordinateSystem(1)->TransformDefined());
    EXPECT_EQ(*project->UTMZone(), (Orlo::Project::UTMZonePair{18, 'T'}));
}

// --- GPS tie of collections ---

TEST_F(ProjectCoordinates, OpeningTiesTheProjectToTheFirstCollectionWithGps) {
    auto project = Fixture();
    ASSERT_TRUE(project);
    // "LINE02" of "set1" carries the GPS track near 48.1 N 11.5 E.
    ASSERT_TRUE(project->UTMZoneValid());
    // Longitude 11.5 gives (11.5 + 180) / 6 = 31.9, cut to 31, plus 1 is zone 32; latitude 48.1 is
    // just inside band U, which begins at 48.
    EXPECT_EQ(*project->UTMZone(), (Orlo::Project::UTMZonePair{32, 'U'}));
    EXPECT_TRUE(project->GetGlobalCoordinateSystem(1)->TransformDefined());
    EXPECT_TRUE(project->GetNorthRotation_rad());
    EXPECT_TRUE(project->HasGps());
    // Opened again, the project keeps its tie.
    EXPECT_TRUE(Orlo::ProjectTestAccess::GPSRelationshipIntegrityCheck(*project));

    // A grid without GPS and without a tie in its grid file has none to give; the lineset has its fit.
    Orlo::Transform::CCoordinateRelationship relationship;
    EXPECT_FALSE(Orlo::ProjectTestAccess::GetDataToGPSRelationship(*project, project->Collection(gridId_),
                                                                   relationship));
    ASSERT_TRUE(Orlo::ProjectTestAccess::GetDataToGPSRelationship(*project, project->Collection(lineSetId_),
                                                                  relationship));
    // This relationship runs from the data to GPS, so UTM is its destination, whereas in the
    // project's GPS system UTM is the source. Longitude 11.5 lies 2.5 degrees east of the central
    // meridian at 9, about 186 km at this latitude, so the easting is near 686000.
    EXPECT_GT(relationship.Get().primary_destination.x, 600000);
    EXPECT_LT(relationship.Get().primary_destination.x, 750000);

    auto grid = project->Collection(gridId_);
    EXPECT_FALSE(project->SetCoordRelationshipUsingGps(grid));
}

TEST_F(ProjectCoordinates, AFitThatPlacesNothingIsNoTie) {
    int32_t gpsLine = 0;
    // The change is made before packing because opening already tries to tie the project;
    // afterwards it would come too late.
    auto project = Fixture([&](Orlo::Testing::FixtureProject& fixture) {
        gpsLine = fixture.setLines[1];
        // "LINE02" keeps its GPS track but loses the two-point positions it is fitted against.
        fixture.Db().Exec("UPDATE position_set SET type = 'OLD' WHERE type = '2PT' AND gpr_line_id = " +
                          std::to_string(gpsLine) + ";");
    });
    ASSERT_TRUE(project);
    auto set = project->Collection(lineSetId_);
    // The collection still counts as having GPS, so the refusal below comes from the fit and not
    // from a missing track.
    ASSERT_TRUE(set->HasGps());
    EXPECT_FALSE(project->SetCoordRelationshipUsingGps(set));
    EXPECT_FALSE(project->GetGlobalCoordinateSystem(1)->TransformDefined());
    EXPECT_FALSE(Orlo::ProjectTestAccess::GPSRelationshipIntegrityCheck(*project));
}

TEST_F(ProjectCoordinates, AProjectWithoutItsGpsSystemIsNotTiedOnOpening) {
    // The lineset still has its GPS track here; only the system that would hold the tie is left
    // out.
    auto project = Fixture({}, false);
    ASSERT_TRUE(project);
    EXPECT_FALSE(project->GetGlobalCoordinateSystem(1));
    EXPECT_FALSE(project->UTMZoneValid());
    EXPECT_FALSE(project->GetNorthRotation_rad());
    // The lineset's own relationship (the first row) was not taken for the GPS system.
    const DB::CDBCollection set(*project->DB(), lineSetId_);
    const SCoordinateRelationship local = set.CoordinateSystem()->GetTransformation(kM);
    // Equal to a default relationship, so opening wrote no tie into this row.
    EXPECT_EQ(local, SCoordinateRelationship());
}

// --- north ---

TEST_F(ProjectCoordinates, NorthIsTheMeridianConvergenceAndResetTurnsItToZero) {
    struct Case {
        double lon, lat;
        int zone;
        char letter;
        bool south;
    };
    // The places lie 1 degree east, 2.5 east, 2 west and 0.5 east of their central meridians. The
    // convergence is positive north-east and south-west of the origin, negative south-east, so the
    // second case checks the sign.
    for (const Case& c : {Case{-80, 42, 17, 'T', false}, Case{-84.5, -33, 16, 'H', true},
                          Case{151, -33.9, 56, 'H', true}, Case{9.5, 60.2, 32, 'V', false}}) {
        SCOPED_TRACE(std::to_string(c.lon) + " " + std::to_string(c.lat));
        auto project = Created(messenger_);
        ASSERT_TRUE(project);
        const auto [e0, n0] = Cs2csUtm(c.lon, c.lat, c.zone, c.south);
        const std::pair<int, char> zone{c.zone, c.letter};
        // The zone handed over with the tie also becomes the project's zone; it was unset until
        // here.
        project->SetGlobalCoordinateSystem(Translation(e0, n0), &zone);
        EXPECT_EQ(*project->UTMZone(), zone);
        const auto gps = project->GetGlobalCoordinateSystem(1);
        EXPECT_TRUE(gps->TransformDefined());
        EXPECT_EQ(gps->GetTransformation(0).storage_units.Value(), Orlo::UNIT_TYPE::METER);

        ASSERT_TRUE(project->GetNorthRotation_rad());
        EXPECT_NEAR(*project->GetNorthRotation_rad() * kDeg,
                    ProjConvergenceDeg(c.lon, c.lat, c.zone, c.south), 1e-4);

        project->Reset2North();
        ASSERT_TRUE(project->GetNorthRotation_rad());
        EXPECT_NEAR(*project->GetNorthRotation_rad(), 0.0, 1e-6);
        // The tie keeps its place: the same UTM point at the project's origin.
        const DB::SCoordinateSystem turned = project->GetGlobalCoordinateSystem(1)->GetTransformation(kM);
        // Exact equality shows that the first point pair is not recomputed. The turn goes about
        // the project's origin and can show only in the second pair.
        EXPECT_EQ(turned.primary_source, S2DPoint(e0, n0));
        EXPECT_EQ(turned.primary_destination, S2DPoint(0, 0));

        // A null place takes the north away, which is different from a north of zero.
        project->SetNorth(nullptr, ELLIPSOID_WGS84);
        EXPECT_FALSE(project->GetNorthRotation_rad());
    }
}

TEST_F(ProjectCoordinates, ResetToNorthTurnsTheGridsWithTheProject) {
    auto project = Fixture();
    ASSERT_TRUE(project);
    ASSERT_TRUE(project->GetGlobalCoordinateSystem(1)->TransformDefined());
    // Grid points on the earth before the turn.
    const auto localOf = [&] {
        // Builds a new record on each call, so the second call reads what the turn has written to
        // the database.
        return DB::CDBCollection(*project->DB(), gridId_).CoordinateSystem()->GetTransformation(kM);
    };
    const DB::SCoordinateSystem gpsBefore = project->GetGlobalCoordinateSystem(1)->GetTransformation(kM);
    const DB::SCoordinateSystem localBefore = localOf();
    // The copies above have to be taken before this call, which rewrites the GPS system and the
    // grid's own relationship.
    project->Reset2North();
    ASSERT_TRUE(project->GetNorthRotation_rad());
    EXPECT_NEAR(*project->GetNorthRotation_rad(), 0.0, 1e-6);

    const DB::SCoordinateSystem gpsAfter = project->GetGlobalCoordinateSystem(1)->GetTransformation(kM);
    const DB::SCoordinateSystem localAfter = localOf();
    // The origin shows a shift; the points away from it show a rotation that was applied to one
    // system and not to the other.
    for (const S2DPoint point : {S2DPoint(0, 0), S2DPoint(0, 10), S2DPoint(1.45, 1.0)}) {
        SCOPED_TRACE(std::to_string(point.x) + " " + std::to_string(point.y));
        const S2DPoint before = LocalToUtm(localBefore, gpsBefore, point);
        const S2DPoint after = LocalToUtm(localAfter, gpsAfter, point);
        // The two turns have to cancel out. If the project alone were turned by 2 degrees, the
        // grid point (0, 10) would move by about 35 cm on the earth.
        EXPECT_NEAR(after.x, before.x, 1e-6);
        EXPECT_NEAR(after.y, before.y, 1e-6);
    }
}

}  // namespace
}  // namespace ProjectTest
