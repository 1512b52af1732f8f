// Writing a grid's lines and its tie to GPS back into its grid file, checked with the tools the file and
// the database are read with elsewhere: xmllint, the sqlite3 shell and cs2cs.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "gridfile/qrb_jql120.h"
#include "project/tests/proj_tools.h"
#include "project/tests/project_fixture.h"
#include "project/tests/project_test_access.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/synthetic/grid_file.h"
#include "transform/coordinate_relationship.h"

namespace ProjectTest {
namespace {

using Orlo::S2DPoint;
using Orlo::Testing::RunCommand;
using Orlo::Transform::SCoordinateRelationship;
namespace DB = Orlo::DB;

const Orlo::Enum<Orlo::UNIT_TYPE> kM = Orlo::UNIT_TYPE::METER;

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

/// The value of an XPath expression on the file, by xmllint.
double XPathNumber(const fs::path& file, const std::string& expression) {
    const std::string out = RunCommand("xmllint --xpath \"" + expression + "\" " + Quoted(file));
    return out.rfind("FAILED", 0) == 0 ? NAN : std::stod(out);
}

std::string Sha256(const fs::path& file) {
    return RunCommand("sha256sum " + Quoted(file));
}

class ProjectGridFile : public ProjectTestBase {
protected:
    /// The packed fixture, its grid lines named as in the grid file, opened; the grid file read-only as an
    /// import leaves it, the project tied to GPS at 42 N 80 W (zone 17T) by translation, the grid at the
    /// project's origin.
    void SetUp() override {
        ProjectTestBase::SetUp();
        const fs::path qrb = Container("grid.qrb");
        {
            Orlo::Testing::FixtureProject fixture({.gpsSystem = true});
            gridId_ = fixture.gridId;
            lineSetId_ = fixture.lineSetId;
            gridLines_ = fixture.gridLines;
            // A grid collection is one lineset of its grid file, as the grid import makes it, and its lines
            // carry the names they have there.
            Orlo::Testing::GridFileOptions options;
            options.lines = Orlo::Testing::FixtureProject::kGridLines;
            options.traces = static_cast<int>(Orlo::Testing::FixtureProject::kGridTraces);
            options.samples = static_cast<int>(Orlo::Testing::FixtureProject::kSamples);
            options.lineSpacing = Orlo::Testing::FixtureProject::kGridSpacing;
            options.lineLength = (options.traces - 1) * Orlo::Testing::FixtureProject::kStep;
            options.alongY = false;
            options.lineSets = {"Grid1"};
            Orlo::Testing::WriteSyntheticGrid(fixture.WorkFolder() / "Grid1" / "Grid1.jql", options);
            for (std::size_t i = 0; i < gridLines_.size(); ++i) {
                DB::CDBGprLine line(fixture.Db(), gridLines_[i]);
                line.Name(fs::path("Line" + std::to_string(i + 1)));
                line.Write();
            }
            Orlo::Testing::PackFixtureProject(fixture, qrb);
        }
        project_ = NewProject();
        ASSERT_TRUE(project_->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
        jql_ = project_->WorkDir() / "Grid1" / "Grid1.jql";
        fs::permissions(jql_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

        utm_ = Cs2csUtm(-80, 42, 17);
        const std::pair<int, char> zone{17, 'T'};
        project_->SetGlobalCoordinateSystem(
            SCoordinateRelationship(S2DPoint(utm_.first, utm_.second), S2DPoint(0, 0),
                                    S2DPoint(utm_.first + 10, utm_.second + 10), S2DPoint(10, 10), 0,
                                    Orlo::ICoordinateRelationship::eSecondaryDestination),
            &zone);
        grid_ = project_->Collection(gridId_);
        grid_->SetRelationshipToProject(SCoordinateRelationship(), kM);
        grid_->Write();
    }

    std::shared_ptr<Orlo::Project> project_;
    std::shared_ptr<DB::CDBCollection> grid_;
    fs::path jql_;
    std::pair<double, double> utm_;
    int32_t gridId_ = 0;
    int32_t lineSetId_ = 0;
    std::vector<int32_t> gridLines_;
};

TEST_F(ProjectGridFile, UpdateWritesEachLinesEndsAndTheGridsTieToGps) {
    ASSERT_TRUE(project_->UpdateCollectionJQL(grid_));
    EXPECT_EQ(RunCommand("xmllint --noout " + Quoted(jql_) + " && echo ok"), "ok\n");
    // Writable again, as the next update and the export need it.
    EXPECT_NE(fs::status(jql_).permissions() & fs::perms::owner_write, fs::perms::none);

    // Each line's start and end are the first and last of its "Straight" rows.
    const fs::path db = project_->WorkDir() / "interp.sdb";
    for (std::size_t i = 0; i < gridLines_.size(); ++i) {
        const std::string name = "Line" + std::to_string(i + 1);
        SCOPED_TRACE(name);
        std::istringstream rows(RunCommand(
            "sqlite3 -separator ' ' " + Quoted(db) +
            " \"SELECT p.x, p.y FROM line_position p JOIN position_set s USING (position_set_id) WHERE "
            "s.gpr_line_id = " +
            std::to_string(gridLines_[i]) +
            " AND s.name = 'Straight' ORDER BY p.trace, p.line_position_id;\""));
        std::vector<std::pair<double, double>> straight;
        for (double x, y; rows >> x >> y;) straight.emplace_back(x, y);
        ASSERT_GE(straight.size(), 2u);
        const std::string file = "//Line[@name='" + name + "']/DataFile[@ext='HD+DT1']";
        EXPECT_EQ(XPathNumber(jql_, "count(" + file + "/Position)"), 2);
        for (const auto& [index, row] : {std::pair{1, straight.front()}, std::pair{2, straight.back()}}) {
            const std::string position = file + "/Position[" + std::to_string(index) + "]";
            // The rows hold what the import stored in single precision.
            EXPECT_NEAR(XPathNumber(jql_, "number(" + position + "/@X)"), row.first, 1e-6);
            EXPECT_NEAR(XPathNumber(jql_, "number(" + position + "/@Y)"), row.second, 1e-6);
            EXPECT_EQ(XPathNumber(jql_, "number(" + position + "/@normalized_file_pos)"), index - 1);
        }
    }

    // The tie: grid points (0, 0) and (0, 10) in latitude and longitude, as cs2cs has them.
    Orlo::QrbJql120 document;
    ASSERT_EQ(document.Load(jql_), 1);
    SCoordinateRelationship tie;
    ASSERT_TRUE(document.GetGpsToDataRelationship(tie));
    const auto [lon0, lat0] = Cs2csLatLong(utm_.first, utm_.second, 17);
    const auto [lon1, lat1] = Cs2csLatLong(utm_.first, utm_.second + 10, 17);
    EXPECT_NEAR(tie.primary_source.x, lon0, 1e-7);
    EXPECT_NEAR(tie.primary_source.y, lat0, 1e-7);
    EXPECT_NEAR(tie.secondary_source.x, lon1, 1e-7);
    EXPECT_NEAR(tie.secondary_source.y, lat1, 1e-7);
    EXPECT_EQ(tie.primary_destination, S2DPoint(0, 0));
    EXPECT_EQ(tie.secondary_destination, S2DPoint(0, 10));

    // The project reads the tie back: grid data to UTM through the file, not through the lines.
    Orlo::Transform::CCoordinateRelationship relationship;
    ASSERT_TRUE(Orlo::ProjectTestAccess::GetDataToGPSRelationship(*project_, grid_, relationship));
    EXPECT_NEAR(relationship.Get().primary_destination.x, utm_.first, 0.02);
    EXPECT_NEAR(relationship.Get().primary_destination.y, utm_.second, 0.02);
    EXPECT_NEAR(relationship.Get().secondary_destination.y, utm_.second + 10, 0.02);
}

TEST_F(ProjectGridFile, AFailedUpdateLeavesTheFileAsItWas) {
    const std::string before = Sha256(jql_);
    ASSERT_EQ(before.rfind("FAILED", 0), std::string::npos);

    // Not a grid, or no collection at all.
    EXPECT_FALSE(project_->UpdateCollectionJQL(project_->Collection(lineSetId_)));
    EXPECT_FALSE(project_->UpdateCollectionJQL(nullptr));

    // The last line with a single "Straight" position cannot say where it runs: the file keeps its bytes
    // and stays read-only.
    project_->DB()->Exec(
        "DELETE FROM line_position WHERE line_position_id = (SELECT MAX(p.line_position_id) FROM "
        "line_position "
        "p JOIN position_set s USING (position_set_id) WHERE s.name = 'Straight' AND s.gpr_line_id = " +
        std::to_string(gridLines_.back()) + ");");
    EXPECT_FALSE(project_->UpdateCollectionJQL(grid_));
    EXPECT_EQ(Sha256(jql_), before);
    EXPECT_EQ(fs::status(jql_).permissions() & fs::perms::owner_write, fs::perms::none);
    project_->DB()->Exec(
        "INSERT INTO line_position (position_set_id, trace, x, y, z) SELECT position_set_id, 30, 1.45, 1.0, "
        "0 "
        "FROM position_set WHERE name = 'Straight' AND gpr_line_id = " +
        std::to_string(gridLines_.back()) + ";");

    // A save refused by the file system (a folder without its owner's write bit) is reported.
    const fs::path folder = jql_.parent_path();
    const fs::perms kept = fs::status(folder).permissions();
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(project_->UpdateCollectionJQL(grid_));
    fs::permissions(folder, kept);
    EXPECT_EQ(Sha256(jql_), before);
    // With the folder writable again the same update goes through.
    EXPECT_TRUE(project_->UpdateCollectionJQL(grid_));
    EXPECT_NE(Sha256(jql_), before);

    // What stood in the way is told to a caller who asks: no grid, or none of its lines to read.
    std::string why;
    EXPECT_FALSE(project_->UpdateCollectionJQL(nullptr, &why));
    EXPECT_EQ(why, "no grid is selected");
    const std::string updated = Sha256(jql_);
    std::vector<fs::path> headers;
    for (const auto& entry : fs::recursive_directory_iterator(jql_.parent_path()))
        if (entry.path().extension() == ".HD" || entry.path().extension() == ".hd")
            headers.push_back(entry.path());
    ASSERT_FALSE(headers.empty());
    for (const fs::path& header : headers) fs::remove(header);
    why.clear();
    EXPECT_FALSE(project_->UpdateCollectionJQL(grid_, &why));
    EXPECT_EQ(why, "none of the grid's " + std::to_string(gridLines_.size()) +
                       " line(s) could be read; their files are missing or damaged");
    EXPECT_EQ(Sha256(jql_), updated);
}

}  // namespace
}  // namespace ProjectTest
