// A line's record in the project database and its positions: the line finds its record from its file
// name, hands out its position sets and keeps the "Straight" and GPS positions in step with its header.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/records/position_set.h"
#include "database/tests/project_fixture.h"
#include "project/line_data/gpr_line_data.h"
#include "project/project_db.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/files/orlo_file.h"
#include "utils/gpr/gpr_processing_param.h"

namespace fs = std::filesystem;
using Orlo::GprLineData;
using Orlo::DB::CInterpDatabase;
using Orlo::DB::Testing::Count;
using Orlo::DB::Testing::Rows;
using Orlo::DB::Testing::TestProject;

namespace {

/// Makes the positions update reachable, as the parameter and extent setters reach it.
class Line : public GprLineData {
public:
    Line() : GprLineData(nullptr) {}
    using GprLineData::Reset2PointPositions;
};

/// What the sqlite3 shell prints for a query on the database file.
std::string Shell(const fs::path& db, const std::string& sql) {
    return Orlo::Testing::RunCommand("sqlite3 '" + db.string() + "' \"" + sql + "\"");
}

/// A project database made by the installed scripts, current as the work folder, with one lineset
/// "Lineset1" (collection 1) and the database handed to lines for the test's life.
class LinePositions : public ::testing::Test {
protected:
    LinePositions() {
        db_->Exec(
            "INSERT INTO file (owner_type, owner_id, pathname) VALUES (2, 1, 'Lineset1');"
            "INSERT INTO collection (collection_id, project_id, name, type, file_id) "
            "VALUES (1, 1, 'Lineset1', 1, last_insert_rowid());");
        fs::create_directories(project_.dir / "Lineset1");
    }

    /// Writes <folder>/<stem>.HD and .DT1 (small traces, no radargram to speak of).
    void WriteLine(const std::string& folder, const std::string& stem, uint32_t traces, double start,
                   double step) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = traces;
        o.samples = 16;
        o.layers = 0;
        o.hyperbolas = 0;
        o.startPosition = start;
        o.stepSize = step;
        fs::create_directories(project_.dir / folder);
        Orlo::Testing::WriteSyntheticLine(project_.dir / folder / stem, o);
    }
    std::shared_ptr<Line> Load(const std::string& path) {
        auto line = std::make_shared<Line>();
        EXPECT_EQ(line->Load(path), 0) << path;
        return line;
    }
    /// Rows of every table a line record touches, to show that nothing was written.
    std::string RowCounts() {
        std::string counts;
        for (const char* table : {"collection", "file", "gpr_line", "position_set", "line_position"})
            counts += std::string(table) + "=" +
                      std::to_string(Count(*db_, std::string("SELECT COUNT(*) FROM ") + table + ";")) + " ";
        return counts;
    }
    std::string StraightRows() {
        return Shell(project_.db,
                     "SELECT trace, x, y FROM line_position JOIN position_set USING (position_set_id) "
                     "WHERE position_set.name = 'Straight' ORDER BY trace;");
    }

    TestProject project_;
    std::unique_ptr<CInterpDatabase> db_ = project_.Open();
    Orlo::change_directory here_{project_.dir.path()};
    const Orlo::CScopedProjectDatabaseProvider provider_{[this](const Orlo::Project*) { return db_.get(); }};
};

}  // namespace

TEST_F(LinePositions, NewStartAndStepMoveTheStraightRowsWithoutTouchingTheHeader) {
    WriteLine("Lineset1", "LINE01", 101, 0, 0.1);
    auto line = Load("Lineset1/LINE01.HD");
    // The first look-up makes the record from the header on disk: 0 m to 10 m.
    ASSERT_TRUE(line->Reset2PointPositions());
    EXPECT_EQ(StraightRows(), "1.0|0.0|0.0\n101.0|10.0|0.0\n");
    EXPECT_EQ(Rows(*db_, "SELECT pathname FROM file, gpr_line WHERE file_id = gpr_file_id;"), "LINE01.HD|\n");

    // Start 2 m, step 0.5 m through the parameter setter, as a process sets them.
    Orlo::SGprProcessingParam p = line->GprProcessingParam();
    p.TraceIdxZeroPos_m = 2;
    p.StepSize_m = 0.5;
    line->GprProcessingParam(p);
    EXPECT_EQ(StraightRows(), "1.0|2.0|0.0\n101.0|52.0|0.0\n");
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM gpr_line;"), 1);  // the same record, found again
    // The header file keeps its own values: the line is not saved.
    EXPECT_NE(Orlo::Testing::ReadFileBytes(project_.dir / "Lineset1/LINE01.HD").find("STARTING POSITION"),
              std::string::npos);
    Line reread;
    ASSERT_EQ(reread.Load("Lineset1/LINE01.HD"), 0);
    EXPECT_DOUBLE_EQ(reread.TraceIdxZeroPos_m(), 0);

    // A crop to 51 traces through the extent: the last row follows the trace count.
    Orlo::CExtent extent(line->Extent());
    extent.TraceIdxLast(50);
    ASSERT_TRUE(line->Extent(extent));
    EXPECT_EQ(StraightRows(), "1.0|2.0|0.0\n51.0|27.0|0.0\n");
}

TEST_F(LinePositions, ALineOutsideTheProjectsCollectionsWritesNothing) {
    // A folder the project does not know, whatever its name says about its kind, and names without a
    // line part.
    for (const char* folder : {"Stray", "grids", "grid"}) WriteLine(folder, "LINE02", 11, 0, 0.1);
    WriteLine(".", "LINE03", 11, 0, 0.1);
    const std::string before = RowCounts();
    std::vector<std::shared_ptr<Line>> lines;
    for (const char* path : {"Stray/LINE02.HD", "grids/LINE02.HD", "grid/LINE02.HD", "LINE03.HD"})
        lines.push_back(Load(path));
    lines.push_back(std::make_shared<Line>());  // no file name at all
    for (const auto& line : lines) {
        SCOPED_TRACE(line->Filename());
        EXPECT_FALSE(line->Reset2PointPositions());
        EXPECT_TRUE(line->ResetPositions(3, 2, false));
        EXPECT_TRUE(line->PositionSetBegin() == line->PositionSetEnd());
    }
    EXPECT_EQ(RowCounts(), before);
    EXPECT_EQ(Shell(project_.db, "SELECT COUNT(*) FROM gpr_line WHERE collection_id = 0;"), "0\n");
}

TEST_F(LinePositions, WithoutAProjectDatabaseNothingIsLookedUp) {
    WriteLine("Lineset1", "LINE01", 21, 0, 0.1);
    auto line = Load("Lineset1/LINE01.HD");
    const Orlo::CScopedProjectDatabaseProvider none({});
    EXPECT_FALSE(line->Reset2PointPositions());
    EXPECT_TRUE(line->ResetPositions(3, 2, false));
    EXPECT_TRUE(line->PositionSetBegin() == line->PositionSetEnd());
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM gpr_line;"), 0);
}

TEST_F(LinePositions, PositionSetsAreWalkedAndAChangedSetIsWrittenWhenTheWalkMovesOn) {
    WriteLine("Lineset1", "LINE01", 21, 0, 0.1);
    auto line = Load("Lineset1/LINE01.HD");
    ASSERT_TRUE(line->Reset2PointPositions());  // makes the record with its "Straight" set
    const int32_t lineId = Count(*db_, "SELECT gpr_line_id FROM gpr_line;");
    db_->Exec("INSERT INTO position_set (name, gpr_line_id, type, info) VALUES ('Survey', " +
              std::to_string(lineId) + ", 'GPS', '');");

    std::vector<std::string> names;
    for (auto it = line->PositionSetBegin(), end = line->PositionSetEnd(); it != end; ++it) {
        names.push_back(it->Name() + "/" + it->Type());
        if (it->Name() == "Survey") {
            auto& set = dynamic_cast<Orlo::DB::CPositionSet&>(*it);
            set.Set(lineId, "GPS", "Survey", "changed");
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Straight/2PT", "Survey/GPS"}));
    EXPECT_EQ(Shell(project_.db, "SELECT info FROM position_set WHERE name = 'Survey';"), "changed\n");

    // Copies walk on from where they were made.
    auto it = line->PositionSetBegin();
    auto first = it++;
    EXPECT_EQ(first->Name(), "Straight");
    EXPECT_EQ(it->Name(), "Survey");
    EXPECT_TRUE(++it == line->PositionSetEnd());
}

TEST_F(LinePositions, InsertedTracesRenumberTheGpsRowsAfterTheInsertion) {
    WriteLine("Lineset1", "LINE01", 31, 0, 0.1);
    auto line = Load("Lineset1/LINE01.HD");
    ASSERT_TRUE(line->Reset2PointPositions());
    const std::string lineId = std::to_string(Count(*db_, "SELECT gpr_line_id FROM gpr_line;"));
    db_->Exec(
        "INSERT INTO position_set (name, gpr_line_id, type, info) VALUES ('GPS', " + lineId +
        ", 'GPS', '');"
        "INSERT INTO line_position (position_set_id, trace, x, y, z) SELECT position_set_id, t, t, t, 0 "
        "FROM position_set, (SELECT 10 AS t UNION SELECT 20) WHERE name = 'GPS';");
    // Three traces inserted before the 16th trace (index 15): the fix at trace 20 moves to 23.
    EXPECT_TRUE(line->ResetPositions(15, 3, false));
    EXPECT_EQ(Shell(project_.db,
                    "SELECT trace FROM line_position JOIN position_set USING (position_set_id) "
                    "WHERE position_set.name = 'GPS' ORDER BY trace;"),
              "10.0\n23.0\n");
    // A count that contradicts the flag changes nothing.
    EXPECT_FALSE(line->ResetPositions(15, 3, true));
    EXPECT_FALSE(line->ResetPositions(15, -3, false));
}

TEST_F(LinePositions, ALineInAFolderOfItsCollectionIsOneRecordWhicheverSeparatorItWasStoredWith) {
    WriteLine("Lineset1/LINE05", "LINE05", 11, 1, 0.2);
    auto line = Load("Lineset1/LINE05/LINE05.HD");
    ASSERT_TRUE(line->Reset2PointPositions());
    // New records keep the stored (Windows) form of the path.
    EXPECT_EQ(Shell(project_.db, "SELECT pathname FROM file, gpr_line WHERE file_id = gpr_file_id;"),
              "LINE05\\LINE05.HD\n");
    EXPECT_EQ(StraightRows(), "1.0|1.0|0.0\n11.0|3.0|0.0\n");
    db_->Exec("UPDATE file SET pathname = 'LINE05/LINE05.HD' WHERE owner_type = 1;");
    ASSERT_TRUE(line->Reset2PointPositions());
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM gpr_line;"), 1);
}
