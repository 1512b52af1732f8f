// The project database's log: a checkpoint folds what other connections committed into the file, so that
// the file alone holds it; a read left open on a connection keeps it on the database as it was, and is
// named; a database left with its log by a program that died is folded and its side files go.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/core/interp_database_log.h"
#include "database/tests/project_fixture.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
namespace fs = std::filesystem;

namespace {

const char* const kCount = "SELECT COUNT(*) FROM collection WHERE name = 'other';";

fs::path Side(const fs::path& db, const char* suffix) {
    fs::path side = db;
    side += suffix;
    return side;
}

/// Another program's commit: a connection of its own adds a row and goes, leaving it in the log while
/// `keeper` stays open.
void CommitElsewhere(const fs::path& db) {
    CDatabase other(db, DB_OPEN_READ);
    other.Exec("INSERT INTO collection (name) VALUES ('other');");
    other.Close();
}

/// The database file copied alone (without its log), as a reader of the file alone sees it.
int RowsInCopy(const fs::path& db, const fs::path& folder) {
    const fs::path copy = folder / "copy.sdb";
    fs::copy_file(db, copy, fs::copy_options::overwrite_existing);
    CDatabase reader(copy, DB_OPEN_READONLY);
    return Count(reader, kCount);
}

TEST(InterpDatabaseLog, ACheckpointPutsAnotherProgramsCommitInTheFileAlone) {
    TestProject project;
    auto keeper = project.Open();
    CommitElsewhere(project.db);
    const Orlo::Testing::ScratchDir copies{"orlo-log-copy"};
    ASSERT_EQ(RowsInCopy(project.db, copies.path()), 0) << "the commit is in the log only";
    ASSERT_EQ(Count(*keeper, kCount), 1);

    // Folded on a connection of its own while this one stays open (and idle): the log is emptied.
    CheckpointDatabaseFile(project.db);
    EXPECT_EQ(RowsInCopy(project.db, copies.path()), 1);
    EXPECT_EQ(fs::file_size(Side(project.db, "-wal")), 0u);
    // The last connection to close takes the emptied log and its index along.
    keeper->Close();
    EXPECT_FALSE(fs::exists(Side(project.db, "-wal")));
    EXPECT_FALSE(fs::exists(Side(project.db, "-shm")));
}

TEST(InterpDatabaseLog, AReadLeftOpenHidesLaterCommitsBlocksTheCheckpointAndIsNamed) {
    TestProject project;
    auto keeper = project.Open();
    EXPECT_EQ(OpenReads(*keeper), std::vector<std::string>{});
    {
        const std::string sql = "SELECT name FROM collection;";
        keeper->Exec("INSERT INTO collection (name) VALUES ('first');");
        auto held = keeper->Prepare(sql);
        ASSERT_EQ(keeper->Step(held), DB_ROW);
        EXPECT_EQ(OpenReads(*keeper), std::vector<std::string>{sql});
        CommitElsewhere(project.db);
        EXPECT_EQ(Count(*keeper, kCount), 0) << "the open read keeps the database as it was";
        EXPECT_THROW(CheckpointDatabaseFile(project.db), Orlo::CError)
            << "the checkpoint passed an open read";
    }
    // The handle gone, the statement is reset: the connection sees the commit, and the checkpoint passes.
    EXPECT_EQ(OpenReads(*keeper), std::vector<std::string>{});
    EXPECT_EQ(Count(*keeper, kCount), 1);
    EXPECT_NO_THROW(CheckpointDatabaseFile(project.db));
    EXPECT_EQ(RowsInCopy(project.db, project.dir.path()), 1);
}

TEST(InterpDatabaseLog, ADatabaseLeftWithItsLogIsFoldedAndItsSideFilesGo) {
    TestProject project;
    const Orlo::Testing::ScratchDir left{"orlo-log-left"};
    const fs::path db = left / "interp.sdb";
    {
        // What a program killed while it had the database open leaves: the file, its log and its index.
        auto keeper = project.Open();
        CommitElsewhere(project.db);
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::copy_file(Side(project.db, suffix), Side(db, suffix));
    }
    ASSERT_EQ(RowsInCopy(db, project.dir.path()), 0);
    CheckpointDatabaseFile(db);
    EXPECT_FALSE(fs::exists(Side(db, "-wal")));
    EXPECT_FALSE(fs::exists(Side(db, "-shm")));
    EXPECT_EQ(RowsInCopy(db, project.dir.path()), 1);
    // Nothing to do for a file without a log, nor for a missing one.
    EXPECT_NO_THROW(CheckpointDatabaseFile(db));
    EXPECT_NO_THROW(CheckpointDatabaseFile(left / "missing.sdb"));
    EXPECT_FALSE(fs::exists(left / "missing.sdb"));
}

}  // namespace
