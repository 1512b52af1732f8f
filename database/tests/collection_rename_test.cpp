// Renaming and deleting a collection: the folder, a grid's files and the rows move or go together, a
// failure puts them back with its real cause, and no stored or typed name reaches outside the work folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "database/records/coordinate_system.h"
#include "database/tests/line_process_test.h"
#include "database/tests/project_fixture.h"
#include "testing/recording_messenger.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;
using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::Testing::WriteFileBytes;

namespace {

// Runs f and hands back a copy of its CError, so that a test can check code, severity and text
// together. If nothing is thrown, the test is marked failed but continues with an error of code 0;
// exceptions of other types pass through.
template <typename F>
Orlo::CError Raised(F&& f) {
    try {
        f();
    } catch (const Orlo::CError& e) {
        return e;
    }
    ADD_FAILURE() << "no CError raised";
    return Orlo::CError(0, "", 0, "");
}

/// A grid Grid1 with its grid file, backup and colour file, and the lineset Coll with a line.
struct GridFixture : WorkFolder {
    // Member initialisers run after the WorkFolder base and before the constructor body, so the
    // grid already has its id when the file rows below are written for it.
    std::shared_ptr<CDBCollection> grid = AddCollection("Grid1", Orlo::COLLECTION_GRID);
    std::shared_ptr<CDBGprLine> line = AddLine("LINE01");

    GridFixture() {
        // Four files go on disk but only two get rows below. Grid1.jqlraw and Grid1.CV2 are known
        // by name alone, so a rename that followed just the rows would miss them.
        for (const char* name : {"Grid1.jql", "Grid1.jqlraw", "Grid1.CV2", "notes.txt"})
            WriteFileBytes(work / "Grid1" / name, std::string("content of ") + name);
        CFile(*db, fs::path("Grid1.jql"), FILE_OWNER_COLLECTION, grid->Id(), "Grid1").Write();
        CFile(*db, fs::path("notes.txt"), FILE_OWNER_COLLECTION, grid->Id(), "notes").Write();
    }

    // The three tables as one text; taken before and after a call, equal texts show that no row
    // changed. The ordering keeps the comparison independent of the order in which rows are
    // returned.
    std::string Dump() {
        return Rows(*db, "SELECT * FROM collection ORDER BY collection_id;") +
               Rows(*db, "SELECT * FROM file ORDER BY file_id;") +
               Rows(*db, "SELECT * FROM coordinate_relationship ORDER BY 1;");
    }
};

}  // namespace

// --- renaming ---

TEST(CollectionRename, AGridTakesItsFilesAndRowsAlong) {
    GridFixture f;
    const std::string lines = Rows(*f.db, "SELECT * FROM gpr_line;");
    f.grid->Rename(f.work, "Grid2");

    EXPECT_FALSE(fs::exists(f.work / "Grid1"));
    for (const char* name : {"Grid2.jql", "Grid2.jqlraw", "Grid2.CV2", "notes.txt"})
        EXPECT_TRUE(fs::exists(f.work / "Grid2" / name)) << name;
    const std::string id = std::to_string(f.grid->Id());
    // The first row is the collection's folder, with an empty title. The grid file changes both
    // pathname and title, while notes.txt, which does not carry the grid's name, keeps both.
    EXPECT_EQ(Rows(*f.db, "SELECT pathname, title FROM file WHERE owner_type = 2 AND owner_id = " + id +
                              " ORDER BY file_id;"),
              "Grid2||\nGrid2.jql|Grid2|\nnotes.txt|notes|\n");
    EXPECT_EQ(Rows(*f.db, "SELECT name FROM collection WHERE collection_id = " + id), "Grid2|\n");
    EXPECT_EQ(f.grid->Name(), "Grid2");
    EXPECT_EQ(f.grid->Folder(), "Grid2");
    EXPECT_EQ(f.grid->CoordinateSystem()->Name(), "Grid2");
    EXPECT_EQ(Rows(*f.db, "SELECT * FROM gpr_line;"), lines);

    // A lineset: its line keeps its rows (they are relative to the folder) and reads its header there.
    const std::string tree = Manifest(f.work / "Coll");
    f.coll->Rename(f.work, "Site 2");
    EXPECT_EQ(Manifest(f.work / "Site 2"), tree);
    EXPECT_EQ(Rows(*f.db, "SELECT * FROM gpr_line;"), lines);
    CDBGprLine again(*f.db, f.line->Id());
    EXPECT_EQ(again.TraceCount(), 20);
}

TEST(CollectionRename, ClashesBadNamesAndAMissingFolderChangeNothing) {
    GridFixture f;
    const std::string dump = f.Dump();
    const std::string tree = Manifest(f.outer.path());

    // Coll is the fixture's lineset, so its name is already taken.
    Orlo::CError clash = Raised([&] { f.grid->Rename(f.work, "Coll"); });
    EXPECT_EQ(clash.Code(), -1600);
    EXPECT_EQ(clash.Severity(), 3);
    EXPECT_EQ(std::string(clash.what()), "New collection name already eixts: Coll");
    // Parent steps, separators of both kinds, an empty name, an absolute path and a device name
    // reserved on Windows.
    for (const std::string bad : {"../x", "a/b", "", "..", ".", "..\\x", "/tmp/x", "con"}) {
        Orlo::CError e = Raised([&] { f.grid->Rename(f.work, bad); });
        EXPECT_EQ(e.Code(), -1600) << bad;
    }
    EXPECT_EQ(f.Dump(), dump);
    EXPECT_EQ(Manifest(f.outer.path()), tree);
    EXPECT_EQ(f.grid->Name(), "Grid1");

    // The folder is moved away only after the tree comparison above, which it would upset. The
    // rows still name Grid1, so the rename has a record but nothing to move.
    fs::rename(f.work / "Grid1", f.outer / "gone");
    Orlo::CError missing = Raised([&] { f.grid->Rename(f.work, "Grid3"); });
    EXPECT_EQ(std::string(missing.what()), "Collection folder does not exist - internal consistency error: " +
                                               (f.work / "Grid1").string());
    EXPECT_FALSE(fs::exists(f.work / "Grid3"));
    EXPECT_EQ(f.Dump(), dump);
}

TEST(CollectionRename, AFailureAfterTheMovePutsFolderFilesAndRowsBack) {
    GridFixture f;
    const std::string dump = f.Dump();
    const std::string tree = Manifest(f.outer.path());
    AllowPlantedTriggers(*f.db);
    // The trigger refuses the update that would store the new name. In SQLite, ABORT undoes only
    // the failing statement, so earlier changes in the same transaction stay until the rename
    // itself takes them back.
    f.db->Exec(
        "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON collection BEGIN SELECT RAISE(ABORT, 'planted "
        "failure'); END;");
    Orlo::CError e = Raised([&] { f.grid->Rename(f.work, "Grid2"); });
    // Dropped at once, since it would also refuse the second rename below.
    f.db->Exec("DROP TRIGGER refuse;");
    // The real cause is reported.
    EXPECT_NE(std::string(e.what()).find("planted failure"), std::string::npos) << e.what();
    EXPECT_EQ(f.Dump(), dump);
    EXPECT_EQ(Manifest(f.outer.path()), tree);
    // The object in memory has to return to the old name as well, or it would disagree with the
    // restored rows and folder.
    EXPECT_EQ(f.grid->Name(), "Grid1");
    EXPECT_EQ(f.grid->Folder(), "Grid1");
    EXPECT_EQ(f.grid->CoordinateSystem()->Name(), "Grid1");

    // Renamed after all, once nothing stands in the way.
    f.grid->Rename(f.work, "Grid2");
    // A Grid2 folder or row left over from the failed attempt would have made this second rename
    // clash.
    EXPECT_TRUE(fs::exists(f.work / "Grid2" / "Grid2.jql"));
}
