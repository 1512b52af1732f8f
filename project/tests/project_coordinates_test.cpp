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
#include "database/records/collection.h"
#include "database/records/coordinate_system.h"
#include "project/tests/project_fixture.h"
#include "testing/fixture_project/fixture_project.h"
#include "transform/coordinate_relationship.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/position.h"
#include "utils/gps/ll2utm.h"

namespace ProjectTest {
namespace {

using Orlo::Position;
using Orlo::S2DPoint;
using Orlo::Testing::RunCommand;
using Orlo::Transform::SCoordinateRelationship;
namespace DB = Orlo::DB;

const Orlo::Enum<Orlo::UNIT_TYPE> kM = Orlo::UNIT_TYPE::METER;
constexpr double kDeg = 180.0 / std::numbers::pi;

class ProjectCoordinates : public ProjectTestBase {
protected:
    /// A new project (database, "GPS" system, zone unset).
    std::shared_ptr<Orlo::Project> Created(Orlo::MessengerPtr messenger) {
        auto project = std::make_shared<Orlo::Project>(observer_, false, std::move(messenger));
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
            Orlo::Testing::FixtureProject fixture({.gpsSystem = gpsSystem});
            lineSetId_ = fixture.lineSetId;
            gridId_ = fixture.gridId;
            if (prepare) prepare(fixture);
            Orlo::Testing::PackFixtureProject(fixture, qrb);
        }
        auto project = NewProject();
        if (!project->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr)) return nullptr;
        return project;
    }

    int made_ = 0;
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
    EXPECT_GT(twin, 1);

    std::shared_ptr<DB::CDBGlobalCoordinateSystem> global;
    std::shared_ptr<DB::CDBCollection> collection;
    ASSERT_TRUE(project->GetCoordinateSystemByName("set1", global, collection));
    ASSERT_TRUE(collection);
    EXPECT_FALSE(global);
    EXPECT_EQ(collection->Id(), lineSetId_);
    EXPECT_EQ(project->GetCoordinateSystem("set1"), collection->CoordinateSystem());
    // A collection's own relationship row is no global system.
    EXPECT_FALSE(project->GetGlobalCoordinateSystem(collection->LocalToProjectTransformationId()));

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
    for (const Case& c : {Case{"GPS", 2}, Case{"set1", 0}, Case{"Grid1", 1}, Case{"nope", INT_MAX}}) {
        SCOPED_TRACE(c.selected);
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
    auto project = NewProject();
    const auto locals = project->LocalCoordinateSystems();
    ASSERT_TRUE(locals);
    EXPECT_TRUE(locals->empty());
    EXPECT_FALSE(project->GetGlobalCoordinateSystem(1));
    EXPECT_FALSE(project->UTMZone());
    EXPECT_FALSE(project->UTMZoneValid());
    EXPECT_FALSE(project->GetNorthRotation_rad());
    EXPECT_EQ(project->CoordinateSystem(), "");
}

// --- zone ---

// --- GPS tie of collections ---

// --- north ---

}  // namespace
}  // namespace ProjectTest
