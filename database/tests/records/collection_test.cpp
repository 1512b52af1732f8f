// Collections: their rows, folder rows and coordinate systems, names and grid files.

#include "database/records/collections/collection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "database/core/file.h"
#include "database/records/coordinate_system.h"
#include "database/tests/project_fixture.h"
#include "utils/core/orlo_error.h"
#include "utils/files/stored_path.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::UNIT_TYPE;
using Orlo::Transform::SCoordinateRelationship;

namespace fs = std::filesystem;

namespace {
const Orlo::Enum<UNIT_TYPE> kM = UNIT_TYPE::METER;

// The arguments are primary source, primary destination, secondary source and secondary
// destination. (0, 0) goes to (100, 200) and (10, 0) to (110, 200), which is a plain shift by
// (100, 200) without rotation.
SCoordinateRelationship Placement() {
    return SCoordinateRelationship({0, 0}, {100, 200}, {10, 0}, {110, 200}, 0,
                                   Orlo::ICoordinateRelationship::eDestinationOrientation);
}
}  // namespace

TEST(Collection, NewGridWrittenOnceOwnsItsFolderRowAndRelationship) {
    TestProject project;
    auto db = project.Open();
    // Passing an fs::path selects the lookup by folder, while a plain string selects the lookup by
    // name. No row matches yet, so this gives a new record with id 0.
    CDBCollection grid(*db, 1, fs::path("Grid1"), Orlo::COLLECTION_GRID);
    EXPECT_EQ(grid.Id(), 0);
    EXPECT_EQ(grid.Name(), "Grid1");
    EXPECT_EQ(grid.Folder(), "Grid1");
    // In memory the path uses the platform's separator; the stored form uses backslashes. Both
    // directions are checked because rows must read the same on each platform.
    EXPECT_EQ(grid.Filename(), Orlo::StoredToNative("Grid1\\Grid1.jql"));
    EXPECT_EQ(Orlo::NativeToStored(grid.Filename()), "Grid1\\Grid1.jql");
    ASSERT_TRUE(grid.CoordinateSystem());
    EXPECT_EQ(grid.CoordinateSystem()->Name(), "Grid1");
    EXPECT_EQ(grid.DrawPositionSet(), "Straight");
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM collection"), 0);  // nothing written yet

    grid.CoordinateSystem()->SetTransformation(Placement(), kM);
    grid.Write();
    const int32_t id = grid.Id();
    ASSERT_NE(id, 0);
    const std::string fileId = std::to_string(grid.FolderRow()->Id());
    // The file row holds the collection's id and the collection row holds the file's id. A single
    // Write has to fill in both references.
    EXPECT_EQ(Rows(*db, "SELECT owner_type, owner_id, pathname FROM file;"),
              "2|" + std::to_string(id) + "|Grid1|\n");
    EXPECT_EQ(Rows(*db, "SELECT file_id, type, name, draw_position_set FROM collection;"),
              fileId + "|2|Grid1|Straight|\n");
    // The relationship names its owner once the collection's id is known.
    EXPECT_EQ(
        Rows(*db, "SELECT coordinate_relationship_id, owner_id, type, name FROM coordinate_relationship;"),
        std::to_string(grid.LocalToProjectTransformationId()) + "|" + std::to_string(id) + "|2|Grid1|\n");
    // One row for each of the four points of the placement.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM vertice"), 4);

    // Written again: the same three rows.
    grid.Write();
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM collection"), 1);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM file"), 1);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM coordinate_relationship"), 1);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM vertice"), 4);

    // Found again by folder and by name, with its placement.
    for (const auto& found :
         {CDBCollection(*db, 1, fs::path("Grid1"), Orlo::COLLECTION_LINESET),
          CDBCollection(*db, 1, "Grid1", Orlo::COLLECTION_LINESET), CDBCollection(*db, id)}) {
        EXPECT_EQ(found.Id(), id);
        // Two of the three lookups asked for a lineset. The kind stored in the row wins over the
        // kind passed in.
        EXPECT_EQ(found.Type(), Orlo::COLLECTION_GRID);
        EXPECT_EQ(found.Folder(), "Grid1");
        ASSERT_TRUE(found.CoordinateSystem());
        EXPECT_EQ(found.CoordinateSystem()->Name(), "Grid1");
        EXPECT_TRUE(found.CoordinateSystem()->TransformDefined());
        // The cast to the base compares the points, angle and kind, leaving names and units out of
        // it.
        EXPECT_EQ(static_cast<const SCoordinateRelationship&>(found.CoordinateSystem()->Stored()),
                  Placement());
    }
}

TEST(Collection, FlagsNamesAndDrawSetReadBack) {
    TestProject project;
    auto db = project.Open();
    CDBCollection lines(*db, 1, "Lines 2", Orlo::COLLECTION_LINESET);
    lines.DrawPositionSet("GPS");
    lines.Write();
    // Sets the flags behind the record's back, so the record read next has to pick them up from
    // the row.
    db->Exec("UPDATE collection SET has_gps = 1, has_topo = 1, has_fids = 1;");

    CDBCollection back(*db, lines.Id());
    EXPECT_TRUE(back.HasTopo());
    EXPECT_TRUE(back.HasFIDs());
    EXPECT_FALSE(back.HasInterps());  // never stored
    EXPECT_EQ(back.DrawPositionSet(), "GPS");
    EXPECT_EQ(back.Filename(), "Lines 2");  // a lineset's file is its folder
    EXPECT_EQ(back.LineCount(), 0);

    // A copy keeps the stored flags, so writing it keeps them too.
    CDBCollection copy(back);
    EXPECT_EQ(copy.Id(), back.Id());
    EXPECT_EQ(copy.FolderRow(), back.FolderRow());
    EXPECT_EQ(copy.CoordinateSystem(), back.CoordinateSystem());
    // The copy has the same id, so this updates the existing row. Flags lost in copying would be
    // written back as cleared.
    copy.Write();
    EXPECT_EQ(Rows(*db, "SELECT has_gps, has_topo, has_fids FROM collection;"), "1|1|1|\n");

    // Renaming the record renames its system; the row follows on the next write.
    back.Name(fs::path("Renamed"));
    // The record and its system share one name, so setting it on the record must reach the system
    // at once, before anything is written.
    EXPECT_EQ(back.CoordinateSystem()->Name(), "Renamed");
    back.Write();
    EXPECT_EQ(Rows(*db, "SELECT name FROM coordinate_relationship;"), "Renamed|\n");
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM collection WHERE name = 'Renamed'"), 1);

    // Has-GPS asks the lines: true once one of them has a "GPS" position set.
    EXPECT_FALSE(back.HasGps());
    // The smallest set of rows that makes a line: a file row and a gpr_line row pointing at it and
    // at the collection.
    db->Exec(
        "INSERT INTO file (file_id, owner_type, owner_id, pathname) VALUES (30, 1, 1, 'LINE01\\LINE01.HD');"
        "INSERT INTO gpr_line (gpr_line_id, collection_id, gpr_file_id) VALUES (1, " +
        std::to_string(back.Id()) + ", 30);");
    // Still false although has_gps was set to 1 above and a line now exists: neither the column
    // nor a line without a position set is enough.
    EXPECT_FALSE(back.HasGps());
    db->Exec(
        "INSERT INTO position_set (position_set_id, name, gpr_line_id, type) VALUES (1, 'GPS', 1, 'GPS');");
    EXPECT_TRUE(back.HasGps());
    EXPECT_EQ(back.ExportFolder(), back.Folder());

    // A record for an id without a row is empty and refuses to write.
    CDBCollection missing(*db, 77);
    EXPECT_EQ(missing.Id(), 0);
    EXPECT_FALSE(missing.CoordinateSystem());
    EXPECT_EQ(missing.Folder(), fs::path());
    // Throwing here keeps an unread record from turning into a blank new row.
    EXPECT_THROW(missing.Write(), Orlo::CError);
}

TEST(Collection, NewCollectionTakesOverTheProjectsFolderRow) {
    TestProject project;
    auto db = project.Open();
    // Owner type 0 marks the folder as the project's own, not yet claimed by a collection.
    db->Exec("INSERT INTO file (file_id, owner_type, owner_id, pathname) VALUES (5, 0, 1, 'SITE');");
    CDBCollection site(*db, 1, fs::path("Site"), Orlo::COLLECTION_LINESET);
    // "SITE" matches "Site", so the lookup ignores case and picks up row 5 instead of preparing a
    // second one.
    EXPECT_EQ(site.FolderRow()->Id(), 5);
    site.Write();
    // Writing changes the owner type from 0 to 2 and replaces the old spelling with the new one,
    // in the same row.
    EXPECT_EQ(Rows(*db, "SELECT file_id, owner_type, pathname FROM file;"), "5|2|Site|\n");
}

TEST(Collection, ComparisonOrderAndIteration) {
    TestProject project;
    auto db = project.Open();
    for (const char* name : {"Line10", "Line2", "Line1"})
        CDBCollection(*db, 1, name, Orlo::COLLECTION_LINESET).Write();

    std::vector<std::string> names;
    // An iterator made with parent id 0 serves as the end marker.
    for (record_iter<CDBCollection> it(*db, 1), end(*db, 0); it != end; ++it)
        names.push_back(it->Name().string());
    // Iteration gives the order of writing, neither alphabetical nor natural order. Callers that
    // need sorted names must sort them with the comparison tested below.
    EXPECT_EQ(names, (std::vector<std::string>{"Line10", "Line2", "Line1"}));

    // Both find the row written above, so they are separate objects with the same id. The two
    // "New" records have no row and differ in kind alone.
    CDBCollection a(*db, 1, "Line2", Orlo::COLLECTION_LINESET);
    CDBCollection b(*db, 1, "Line2", Orlo::COLLECTION_LINESET);
    CDBCollection newGrid(*db, 1, "New", Orlo::COLLECTION_GRID);
    CDBCollection newLines(*db, 1, "New", Orlo::COLLECTION_LINESET);
    CDBCollection other(*db, 1, "Line1", Orlo::COLLECTION_LINESET);
    CDBCollection nameless(*db, 0);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(newGrid == newLines);  // the kind differs
    EXPECT_FALSE(a == other);
    // A record without a name is not equal even to itself, so two failed lookups never count as
    // the same collection.
    EXPECT_FALSE(nameless == nameless);
    EXPECT_TRUE(a < "Line10");  // natural order: 2 before 10
    EXPECT_FALSE(a < "Line1");

    // Assignment takes the other's name and kind but keeps its own row and system object.
    auto system = a.CoordinateSystem();
    a = other;
    EXPECT_EQ(a.Name(), "Line1");
    // b still holds the id that a had before the assignment, so this shows that a did not take
    // over the id of Line1.
    EXPECT_EQ(a.Id(), b.Id());
    EXPECT_EQ(a.CoordinateSystem(), system);
}

TEST(Collection, GridTestAndAxisNames) {
    TestProject project;
    auto db = project.Open();
    // gridFile says whether a .jql file named after the folder is created on disk, and grid is the
    // expected answer.
    struct Case {
        const char* folder;
        Orlo::CollectionType type;
        bool gridFile;
        bool grid;
    } cases[] = {
        {"A", Orlo::COLLECTION_GRID, false, true},
        {"B", Orlo::COLLECTION_LINESET, true, false},  // a recorded kind is never second-guessed
        {"grids", Orlo::COLLECTION_NONE, false, true},
        {"C", Orlo::COLLECTION_NONE, true, true},
        {"D", Orlo::COLLECTION_NONE, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        if (c.gridFile) {
            // Folders are made just for the cases with a grid file. "grids" therefore has nothing
            // on disk, and with no recorded kind its answer must come from the folder name.
            fs::create_directories(project.dir / c.folder);
            std::ofstream(project.dir.path() / c.folder / (std::string(c.folder) + ".jql")) << "<grid/>";
        }
        CDBCollection col(*db, 1, fs::path(c.folder), c.type);
        const fs::path root = project.dir.path();
        // The stored folder is relative, so the project root is passed in to let the check look
        // for the grid file.
        EXPECT_EQ(col.IsGrid(&root), c.grid);
    }

    CDBCollection col(*db, 1, "Plain", Orlo::COLLECTION_LINESET);
    EXPECT_EQ(col.XAxisName(), "X");
    col.CoordinateSystem()->DisplayUnits(UNIT_TYPE::FOOT);
    // The collection builds its axis names from a fixed letter and the display unit, so a name set
    // on the system does not show through.
    col.CoordinateSystem()->XAxisName(std::string("ignored"));
    EXPECT_EQ(col.XAxisName(), "X (ft)");
    EXPECT_EQ(col.YAxisName(), "Y (ft)");
}
