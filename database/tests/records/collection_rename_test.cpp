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

/// A grid Grid1 with its grid file, backup and colour file, and the lineset Coll with a line.
struct GridFixture : WorkFolder {
    // Members are initialised in declaration order after the WorkFolder base, so the database and
    // work folder exist before the collection is added. The constructor body runs last and can
    // already use the grid's id.
    std::shared_ptr<CDBCollection> grid = AddCollection("Grid1", Orlo::COLLECTION_GRID);
    std::shared_ptr<CDBGprLine> line = AddLine("LINE01");

    GridFixture() {
        // All four files are on disk, but only Grid1.jql and notes.txt get rows below. A rename
        // therefore has to find Grid1.jqlraw and Grid1.CV2 in the folder itself.
        for (const char* name : {"Grid1.jql", "Grid1.jqlraw", "Grid1.CV2", "notes.txt"})
            WriteFileBytes(work / "Grid1" / name, std::string("content of ") + name);
        // This title equals the collection's name, while the next row's title does not. That shows
        // which titles a rename may change.
        CFile(*db, fs::path("Grid1.jql"), FILE_OWNER_COLLECTION, grid->Id(), "Grid1").Write();
        CFile(*db, fs::path("notes.txt"), FILE_OWNER_COLLECTION, grid->Id(), "notes").Write();
    }

    // Joins the three tables that a rename touches into one text. The fixed ordering makes equal
    // contents compare equal, so one comparison before and after proves that no row changed.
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
    // Taken before the rename. The line belongs to the other collection, so the whole table must
    // read the same afterwards.
    const std::string lines = Rows(*f.db, "SELECT * FROM gpr_line;");
    f.grid->Rename(f.work, "Grid2");

    EXPECT_FALSE(fs::exists(f.work / "Grid1"));
    // The three files named after the collection take the new name. The notes file has a name of
    // its own and just moves with the folder.
    for (const char* name : {"Grid2.jql", "Grid2.jqlraw", "Grid2.CV2", "notes.txt"})
        EXPECT_TRUE(fs::exists(f.work / "Grid2" / name)) << name;
    const std::string id = std::to_string(f.grid->Id());
    // Owner type 2 is a collection. The folder's own row comes first with an empty title, then the
    // two rows from the fixture: Grid1.jql becomes Grid2.jql with title Grid2, while notes.txt
    // keeps both its texts.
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
    // A fresh record read by id, so the trace count cannot come from the object loaded before the
    // folder moved.
    CDBGprLine again(*f.db, f.line->Id());
    EXPECT_EQ(again.TraceCount(), 20);
}

TEST(CollectionRename, ClashesBadNamesAndAMissingFolderChangeNothing) {
    GridFixture f;
    const std::string dump = f.Dump();
    // The snapshot covers the outer folder, not just the work folder, so anything that a name such
    // as "../x" created beside the work folder would show up as a difference.
    const std::string tree = Manifest(f.outer.path());

    // The fixture already has a lineset called Coll, so the target name is taken.
    Orlo::CError clash = Raised([&] { f.grid->Rename(f.work, "Coll"); });
    EXPECT_EQ(clash.Code(), -1600);
    EXPECT_EQ(clash.Severity(), 3);
    EXPECT_EQ(std::string(clash.what()), "New collection name already eixts: Coll");
    // Parent steps, separators of both kinds, the empty name, an absolute path and a device name
    // reserved on Windows. The backslash form has to fail too, even where the file system treats a
    // backslash as an ordinary character.
    for (const std::string bad : {"../x", "a/b", "", "..", ".", "..\\x", "/tmp/x", "con"}) {
        Orlo::CError e = Raised([&] { f.grid->Rename(f.work, bad); });
        EXPECT_EQ(e.Code(), -1600) << bad;
    }
    // Compared once after the loop: one refused name that left something behind would be enough to
    // fail here.
    EXPECT_EQ(f.Dump(), dump);
    EXPECT_EQ(Manifest(f.outer.path()), tree);
    EXPECT_EQ(f.grid->Name(), "Grid1");

    // Moves the folder away without touching the database, so the rows now name a folder that does
    // not exist. The tree snapshot is no longer valid from here on, but the row dump still is.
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
    // RAISE(ABORT) makes any update of a collection row fail with this text. Being a TEMP trigger,
    // it belongs to this connection and is not stored in the project file.
    f.db->Exec(
        "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON collection BEGIN SELECT RAISE(ABORT, 'planted "
        "failure'); END;");
    Orlo::CError e = Raised([&] { f.grid->Rename(f.work, "Grid2"); });
    // Dropped before the checks so that the second rename at the end can update the row.
    f.db->Exec("DROP TRIGGER refuse;");
    // The real cause is reported.
    EXPECT_NE(std::string(e.what()).find("planted failure"), std::string::npos) << e.what();
    EXPECT_EQ(f.Dump(), dump);
    EXPECT_EQ(Manifest(f.outer.path()), tree);
    // The record in memory must go back as well. If it kept the new name, it would disagree with
    // its row and its folder, and the retry below would start from a wrong state.
    EXPECT_EQ(f.grid->Name(), "Grid1");
    EXPECT_EQ(f.grid->Folder(), "Grid1");
    EXPECT_EQ(f.grid->CoordinateSystem()->Name(), "Grid1");

    // Renamed after all, once nothing stands in the way.
    f.grid->Rename(f.work, "Grid2");
    EXPECT_TRUE(fs::exists(f.work / "Grid2" / "Grid2.jql"));
}

// --- deletion ---

TEST(CollectionDelete, AFolderOutsideTheWorkFolderIsRefused) {
    WorkFolder f;
    Orlo::Testing::ScratchDir elsewhere{"orlo-x"};
    WriteFileBytes(elsewhere / "x.txt", "not the project's");
    const std::string beside = Manifest(f.outer.path());
    const std::string outside = Manifest(elsewhere.path());
    // The parent folder, an absolute path elsewhere, the work folder itself, and a path that
    // enters Coll and steps back out to the work folder. Deleting any of them would remove more
    // than the collection.
    for (const std::string& folder :
         {std::string(".."), elsewhere.path().string(), std::string("."), std::string("Coll/..")}) {
        // Plants the path directly in the folder row, bypassing the checks made on a typed name.
        f.db->Exec("UPDATE file SET pathname = '" + folder +
                   "' WHERE file_id = " + std::to_string(f.coll->FolderRow()->Id()) + ";");
        // Read after the update, so this record holds the planted path; f.coll was loaded earlier.
        CDBCollection stored(*f.db, f.coll->Id());
        const std::string dump =
            Rows(*f.db, "SELECT * FROM collection;") + Rows(*f.db, "SELECT * FROM file;");
        Orlo::CError e = Raised([&] { stored.Delete(); });
        EXPECT_EQ(e.Code(), -1600) << folder;
        EXPECT_EQ(Rows(*f.db, "SELECT * FROM collection;") + Rows(*f.db, "SELECT * FROM file;"), dump)
            << folder;
    }
    // The outer snapshot includes the work folder, so this also shows that Coll and its files
    // survived all four attempts.
    EXPECT_EQ(Manifest(f.outer.path()), beside);
    EXPECT_EQ(Manifest(elsewhere.path()), outside);
}

TEST(CollectionDelete, LinesFilesFolderAndRowsGoAndNothingElse) {
    GridFixture f;
    auto line2 = f.AddLine("LINE02");
    // Gives the first line a processed file as well, so the deletion has to deal with more than
    // the raw data of a line.
    f.WriteProcessed(f.work / "Coll" / "LINE01" / "p", 5);
    f.line->ProcessLine("LINE01\\p.HD");
    WriteFileBytes(f.work / "Coll" / "notes.txt", "collection notes");
    CFile(*f.db, fs::path("notes.txt"), FILE_OWNER_COLLECTION, f.coll->Id(), "notes").Write();
    const std::string grid = Manifest(f.work / "Grid1");
    const std::string gridRows =
        Rows(*f.db,
             "SELECT * FROM file WHERE owner_type = 2 AND owner_id = " + std::to_string(f.grid->Id()) + ";");
    // The snapshots and ids are collected before the deletion, because the rows they describe are
    // gone afterwards.
    const std::string beside = Manifest(f.outer / "beside");
    const std::string id = std::to_string(f.coll->Id());
    // Joined with a comma so that it can be placed inside the IN (...) lists below.
    const std::string lines = std::to_string(f.line->Id()) + ", " + std::to_string(line2->Id());
    const std::string relationship = std::to_string(f.coll->LocalToProjectTransformationId());

    auto messenger = std::make_shared<Orlo::Testing::RecordingMessenger>();
    f.coll->Delete(messenger);

    EXPECT_FALSE(fs::exists(f.work / "Coll"));
    EXPECT_EQ(Count(*f.db, "SELECT COUNT(*) FROM collection WHERE collection_id = " + id), 0);
    EXPECT_EQ(Count(*f.db, "SELECT COUNT(*) FROM gpr_line WHERE collection_id = " + id), 0);
    // Counts rows owned by the collection (type 2), rows owned by either line (type 1), and any
    // row still naming the folder, whoever owns it.
    EXPECT_EQ(Count(*f.db, "SELECT COUNT(*) FROM file WHERE (owner_type = 2 AND owner_id = " + id +
                               ") OR (owner_type = 1 AND owner_id IN (" + lines + ")) OR pathname = 'Coll';"),
              0);
    EXPECT_EQ(Count(*f.db, "SELECT COUNT(*) FROM position_set WHERE gpr_line_id IN (" + lines + ");"), 0);
    EXPECT_EQ(Count(*f.db, "SELECT COUNT(*) FROM observation WHERE gpr_line_id IN (" + lines + ");"), 0);
    // Looks for positions whose set no longer exists, which would be orphans left by deleting the
    // sets first.
    EXPECT_EQ(Count(*f.db,
                    "SELECT COUNT(*) FROM line_position WHERE position_set_id NOT IN (SELECT "
                    "position_set_id FROM position_set);"),
              0);
    EXPECT_EQ(
        Count(*f.db, "SELECT COUNT(*) FROM coordinate_relationship WHERE coordinate_relationship_id = " +
                         relationship),
        0);
    // 1 is SQLite's NORMAL level, which the connection must have once the deletion is over.
    EXPECT_EQ(Count(*f.db, "PRAGMA synchronous;"), 1);
    // Progress counts the cached lines: none were cached, so the total is 0.
    EXPECT_EQ(messenger->progress.size(), 3u);
    EXPECT_EQ(messenger->progress.back(), std::make_pair(std::uint64_t{1}, std::uint64_t{0}));

    // The other collection and the folders beside the work folder are untouched.
    EXPECT_EQ(Manifest(f.work / "Grid1"), grid);
    EXPECT_EQ(Rows(*f.db, "SELECT * FROM file WHERE owner_type = 2 AND owner_id = " +
                              std::to_string(f.grid->Id()) + ";"),
              gridRows);
    EXPECT_EQ(Manifest(f.outer / "beside"), beside);
}
