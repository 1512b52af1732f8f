// Grids spread apart when a project without a positioning reference opens with several of them, and
// what a grid has to show in the slice viewer.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "project/tests/project_fixture.h"
#include "project/tests/project_test_access.h"
#include "testing/fixture_project/fixture_project.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/geometry/position.h"

namespace ProjectTest {
namespace {

using Orlo::Enum;
using Orlo::Project;
using Orlo::UNIT_TYPE;
using Orlo::DB::CDBCollection;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::WriteFileBytes;

// The tests build grids with MakeGrid, let the project spread them through ProjectTestAccess, and
// read each grid's position with Placed, which goes by the grid's id and not by the object the
// test holds. The messenger of the base fixture supplies the user's answer and counts the
// questions. The last test leaves positions aside: it rewrites the files of Grid1 and asks for the
// grid's state.
class ProjectGrids : public OpenFixtureTest {
protected:
    void SetUp() override {
        OpenFixtureTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the next line could use a project that was never opened.
        if (HasFatalFailure()) return;
        project_->DisplayUnits(Enum<UNIT_TYPE>(UNIT_TYPE::METER));
    }

    /// A new grid of the fixture grid's line files, its lines running along x over `width` metres; with
    /// `gps`, one more line that has a GPS track.
    std::shared_ptr<CDBCollection> MakeGrid(const std::string& name, double width, bool gps = false) {
        Orlo::change_directory here(work_);
        CDBCollection grid(*project_->DB(), 1, name.c_str(), Orlo::COLLECTION_GRID);
        grid.Write();
        const fs::path folder = work_ / grid.Folder();
        fs::create_directories(folder);
        std::vector<std::pair<fs::path, std::string>> lines;
        // Both lines are copied from the fixture's Grid1, so every grid made here has at least two
        // lines, at y = 0 and y = 0.5.
        for (const char* stem : {"GRIDC1B1", "GRIDC2B1"}) lines.emplace_back(work_ / "Grid1", stem);
        if (gps) lines.emplace_back(work_ / "set1", "LINE02");
        double y = 0;
        for (const auto& [from, stem] : lines) {
            std::list<fs::path> files;
            for (const char* extension : {".HD", ".DT1", ".GP2"}) {
                // Not every line has all three files; a missing one is left out of the list handed
                // to the importer.
                if (!fs::exists(from / (stem + extension))) continue;
                // copy_file throws when the target exists, so each grid needs a folder of its own.
                fs::copy_file(from / (stem + extension), folder / (stem + extension));
                files.push_back(stem + extension);
            }
            // Start and end share y, so the line's length is exactly the width; the offsets
            // expected in the tests are worked out from it.
            const Orlo::Position<double> start(0.0, y, 0.0, UNIT_TYPE::METER);
            const Orlo::Position<double> end(width, y, 0.0, UNIT_TYPE::METER);
            const Orlo::ICollection& importer = grid;
            EXPECT_GT(importer.AddLine(stem + ".HD", stem, files, nullptr, nullptr, &start, &end, false,
                                       false, Enum<UNIT_TYPE>(UNIT_TYPE::NONE)),
                      0);
            y += 0.5;
        }
        return std::make_shared<CDBCollection>(*project_->DB(), grid.Id());
    }

    /// Where the grid's point (x, y) lies in the project, read back from the database.
    Orlo::S2DPoint Placed(int gridId, double x, double y) {
        CDBCollection grid(*project_->DB(), gridId);
        const auto stored = grid.CoordinateSystem()->GetTransformation(Enum<UNIT_TYPE>(UNIT_TYPE::METER));
        Orlo::Transform::CTransformMatrix2D matrix;
        matrix.SetTransform(Orlo::Transform::CCoordinateRelationship(stored));
        // Transform overwrites x and y, which are this function's own copies, so callers can pass
        // literals.
        matrix.Transform(x, y);
        return {x, y};
    }
};

TEST_F(ProjectGrids, GridsWithoutAReferenceAreSetSideBySideWhenTheUserAgrees) {
    auto a = MakeGrid("GridA", 20.0);
    auto b = MakeGrid("GridB", 30.0);
    auto c = MakeGrid("GridC", 5.0);
    auto set = project_->Collection("set1");
    ASSERT_TRUE(set);
    // The line set stands between the grids to show that it neither moves nor adds to the offset
    // of the grids after it.
    auto grids = std::make_shared<Project::CollectionList>(Project::CollectionList{a, set, b, c});
    Orlo::ProjectTestAccess::AutoOffsetOnGrids(*project_, grids);
    // One question covers the whole list. No answer is set in this test, so it relies on the
    // messenger agreeing by default.
    EXPECT_EQ(messenger_->questions, 1);
    EXPECT_NEAR(Placed(set->Id(), 0, 0).x, 0.0, 1e-12) << "a line set keeps its place";
    // Each grid is shifted along x by the widths before it and a twentieth more; scale and turn stay.
    const std::vector<std::pair<int, double>> offsets{{a->Id(), 0.0}, {b->Id(), 21.0}, {c->Id(), 52.5}};
    // GridB starts at 20 * 1.05 = 21 and GridC at (20 + 30) * 1.05 = 52.5; GridC's own width of 5
    // moves nothing, as no grid follows it.
    for (const auto& [id, offset] : offsets) {
        SCOPED_TRACE(id);
        // Two points are needed because the origin alone shows only the shift. GridB's far point
        // must land at (31, 5); a turn or a change of scale would put it elsewhere.
        const Orlo::S2DPoint origin = Placed(id, 0, 0), far = Placed(id, 10, 5);
        EXPECT_NEAR(origin.x, offset, 1e-9);
        EXPECT_NEAR(origin.y, 0.0, 1e-9);
        EXPECT_NEAR(far.x, offset + 10, 1e-9);
        EXPECT_NEAR(far.y, 5.0, 1e-9);
    }
}

// A project opened without a messenger has no one to ask: its grids are spread as after a yes.
class ProjectGridsWithoutMessenger : public ProjectGrids {
protected:
    void SetUp() override {
        // This must come before the base SetUp, which opens the project; tests of this fixture
        // therefore have no question counter to read.
        messenger_.reset();
        ProjectGrids::SetUp();
    }
};

TEST_F(ProjectGridsWithoutMessenger, GridsAreSetSideBySideWithoutAQuestion) {
    ASSERT_EQ(project_->Messenger(), nullptr);
    auto a = MakeGrid("GridA", 20.0);
    auto b = MakeGrid("GridB", 30.0);
    Orlo::ProjectTestAccess::AutoOffsetOnGrids(
        *project_, std::make_shared<Project::CollectionList>(Project::CollectionList{a, b}));
    EXPECT_NEAR(Placed(a->Id(), 0, 0).x, 0.0, 1e-9);
    EXPECT_NEAR(Placed(b->Id(), 0, 0).x, 21.0, 1e-9);
    EXPECT_NEAR(Placed(b->Id(), 10, 5).y, 5.0, 1e-9);
}

TEST_F(ProjectGrids, GridsStayWhereTheyAreWithoutAQuestionOrAYes) {
    auto a = MakeGrid("GridA", 20.0);
    auto b = MakeGrid("GridB", 30.0);
    auto tracked = MakeGrid("GridGps", 30.0, true);
    // Without a track in the third grid, the GPS case below would not test what its name says.
    ASSERT_TRUE(tracked->HasGps());
    struct Case {
        const char* name;
        Project::CollectionList grids;
        bool answer;
        int questions;
    };
    // The first two cases would answer yes, so a question asked by mistake would also move the
    // grids.
    const std::vector<Case> cases = {
        {"one grid", {b}, true, 0},
        {"a grid with GPS", {a, b, tracked}, true, 0},
        {"the user says no", {a, b}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter adds up over calls, so it starts from zero for each case.
        messenger_->questions = 0;
        messenger_->answer = c.answer;
        Orlo::ProjectTestAccess::AutoOffsetOnGrids(*project_,
                                                   std::make_shared<Project::CollectionList>(c.grids));
        EXPECT_EQ(messenger_->questions, c.questions);
        // GridB is in every list. In the last two it stands second, so spreading would move it to
        // 21, while GridA would be at 0 either way.
        EXPECT_NEAR(Placed(b->Id(), 0, 0).x, 0.0, 1e-12);
    }
}

TEST_F(ProjectGrids, GridStateFollowsTheRecordingSystemAndItsSlices) {
    auto grid = project_->Collection("Grid1");
    ASSERT_TRUE(grid);
    const fs::path jql = work_ / "Grid1" / "Grid1.jql";
    const std::string text = ReadFileBytes(jql);
    const auto recordedBy = [&](const std::string& system) {
        std::string changed = text;
        // The search goes on one character past the last match: for the system "grid_file" the new
        // text equals the old, and searching from the same place would never end. The 16 replaced
        // characters are the whole attribute, quotes included.
        for (size_t at = changed.find("name=\"grid_file\""); at != std::string::npos;
             at = changed.find("name=\"grid_file\"", at + 1))
            changed.replace(at, 16, "name=\"" + system + "\"");
        WriteFileBytes(jql, changed);
        ASSERT_TRUE(project_->LoadGridSettings(grid));
    };
    const fs::path bounds = work_ / "Grid1" / "temp" / "bounds.txt";

    EXPECT_EQ(project_->GetGridState(grid), Project::GRID_WITHOUT_SLICES);  // no settings read yet
    struct Case {
        const char* system;
        bool sliced;
        Project::EGridState state;
    };
    // The system's name is decisive and its case counts: "quorvak 100" has no slices to show even
    // with a bounds file present. For an accepted name, the bounds file decides between built and
    // not built.
    const std::vector<Case> cases = {
        {"Quorvak 100", false, Project::GRID_SLICES_NOT_BUILT},
        {"Quorvak 100", true, Project::GRID_HAS_SLICES},
        {"Zendor200", true, Project::GRID_HAS_SLICES},
        {"Sunmoth1500", false, Project::GRID_SLICES_NOT_BUILT},
        {"Quorvak_Acquisition", true, Project::GRID_HAS_SLICES},
        {"quorvak 100", true, Project::GRID_WITHOUT_SLICES},
        {"grid_file", true, Project::GRID_WITHOUT_SLICES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + (c.sliced ? " with slices" : " without slices"));
        recordedBy(c.system);
        // A record kept from the case before would otherwise stand in for the file that is removed
        // next.
        project_->ClearSliceInfo(grid->Id());
        fs::remove_all(bounds.parent_path());
        if (c.sliced) {
            fs::create_directories(bounds.parent_path());
            // The values are left, top, right, bottom, count and step: three slices, 0.1 apart.
            WriteFileBytes(bounds, "0\r\n0\r\n1\r\n1\r\n3\r\n0.1");
        }
        EXPECT_EQ(project_->GetGridState(grid), c.state);
    }
    // A null grid is accepted and counts as one without slices.
    EXPECT_EQ(project_->GetGridState(nullptr), Project::GRID_WITHOUT_SLICES);
}

}  // namespace
}  // namespace ProjectTest
