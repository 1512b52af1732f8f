/*
 * Runs CInterpDatabaseKeeper against real SQLite files in a scratch folder and checks how it
 * finds, makes, upgrades, refuses and closes a project's database. Helpers first bring a file into
 * the wanted state, a keeper then opens it, and the boxes it shows are collected in the fixture.
 * What was stored is read back over a separate connection after WriteAndClose, so the checks see
 * the file and not the keeper's memory. The last tests cover the user's defaults database,
 * leftovers of an interrupted make, and triggers stored in a project.
 */
#include "apps/line_viewer/core/interp_database_keeper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"
#include "utils/files/saves/save_seams.h"

namespace Trevan {
namespace {

namespace fs = std::filesystem;

constexpr const char* kApp = "VQ_Trevan";
constexpr const char* kVersion = "3.3.0.0";

// Opens with DB_OPEN_READ, which permits changes here: the callers pass ALTER, UPDATE and CREATE
// TRIGGER statements. Release opens with DB_OPEN_READONLY instead.
void Sql(const fs::path& file, const char* statements) {
    Orlo::DB::CDatabase db(file, Orlo::DB::DB_OPEN_READ);
    db.Exec(statements);
    db.Close();
}

/// A project database of the current version made at `file`.
void MakeProject(const fs::path& file, const fs::path& defaults) {
    // Declared before the database it is passed to, so it is destroyed after it.
    std::ostringstream log;
    Orlo::DB::CInterpDatabase db(
        file, defaults, static_cast<Orlo::DB::DbOpenFlags>(Orlo::DB::DB_OPEN_READ | Orlo::DB::DB_OPEN_CREATE),
        log);
    db.Close();
}

int32_t Release(const fs::path& file) {
    Orlo::DB::CDatabase db(file, Orlo::DB::DB_OPEN_READONLY);
    auto stmt = db.Prepare("SELECT release FROM version WHERE app_name = 'VQ_Trevan' AND status = 1;");
    db.Step(stmt);
    // Stays -1 when no value is read, which no real release equals.
    int32_t release = -1;
    db.GetColumn(stmt, &release, "release");
    // The statement goes before the close, since SQLite's plain close refuses while a statement is
    // still open.
    stmt.reset();
    db.Close();
    return release;
}

class InterpDatabaseKeeper : public ::testing::Test {
protected:
    InterpDatabaseKeeper() {
        fs::create_directories(work_);
        fs::create_directories(other_);
    }
    // The returned function writes to this fixture's shown_, so it must not be called after the
    // fixture is gone. It answers OK to every box.
    BoxShower Boxes() {
        return [this](const SBox& box) {
            shown_.push_back(box.text);
            return kBoxOk;
        };
    }
    Orlo::Testing::ScratchDir dir_{"trevan-db"};
    // Points the configuration folder into the scratch folder, so the defaults database is made
    // there and not among the user's own files. It must follow dir_, whose path it uses.
    Orlo::Testing::ScopedEnv config_{"XDG_CONFIG_HOME", dir_ / "config"};
    fs::path work_ = dir_ / "work";
    fs::path other_ = dir_ / "other";
    std::vector<std::string> shown_;
};

TEST_F(InterpDatabaseKeeper, AProjectOneVersionBehindIsUpgradedOnce) {
    const fs::path defaults = CInterpDatabaseKeeper::GetProjectDefaultsDbPath();
    EXPECT_EQ(defaults, dir_ / "config" / "Halvex" / "project_defaults_v3.sqlite");
    MakeProject(work_ / "interp.sdb", defaults);
    // Takes a current file back to release 2: the two columns are dropped, and both the program's
    // active row and the 'database' row get the old number. Changing the number alone would leave
    // columns that an older file lacks.
    Sql(work_ / "interp.sdb",
        "ALTER TABLE gpr_line DROP COLUMN gps_filter_width_m; ALTER TABLE collection DROP COLUMN has_topo; "
        "UPDATE version SET release = 2 WHERE status = 1 OR app_name = 'database';");
    ASSERT_EQ(Release(work_ / "interp.sdb"), 2);

    CInterpDatabaseKeeper keeper(kApp, kVersion, Boxes());
    // The name is asked for in capitals while the file on disk is lower case; the path check below
    // shows that the existing file was used.
    Orlo::DB::CInterpDatabase& db = keeper.OpenInterpDatabase(work_ / "INTERP.SDB");
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_NE(shown_[0].find("Database file upgrade required, attempting to upgrade."), std::string::npos);
    EXPECT_EQ(shown_[1], "Project/settings upgrade succeeded.");
    EXPECT_TRUE(db.Changed());
    EXPECT_EQ(db.DatabasePath(), work_ / "interp.sdb");
    // A second line of the project finds it open.
    EXPECT_EQ(&keeper.OpenInterpDatabase(work_ / "INTERP.SDB"), &db);
    EXPECT_TRUE(keeper.WriteAndClose());
    EXPECT_EQ(Release(work_ / "interp.sdb"), 3);
    // Still the two boxes of the first open: the second open neither upgraded again nor reported
    // anything.
    EXPECT_EQ(shown_.size(), 2u);
    EXPECT_TRUE(fs::exists(work_ / "exceptions.log"));
}

TEST_F(InterpDatabaseKeeper, AnyCaseOfTheNameIsTheProjectsDatabase) {
    const fs::path defaults = CInterpDatabaseKeeper::GetProjectDefaultsDbPath();
    MakeProject(work_ / "INTERP.SDB", defaults);
    CInterpDatabaseKeeper keeper(kApp, kVersion, Boxes());
    EXPECT_EQ(keeper.OpenInterpDatabase(work_ / "INTERP.SDB").DatabasePath(), work_ / "INTERP.SDB");
    EXPECT_TRUE(keeper.WriteAndClose());
    // Asked for in lower case, the keeper must still return to the upper-case file. On a
    // case-sensitive file system a plain open could make a second, empty project database, which
    // the check for interp.sdb below rules out.
    EXPECT_EQ(keeper.OpenInterpDatabase(work_ / "interp.sdb").DatabasePath(), work_ / "INTERP.SDB");
    EXPECT_TRUE(keeper.WriteAndClose());
    EXPECT_FALSE(fs::exists(work_ / "interp.sdb"));
    // With no spelling there, the new one is "interp.sdb".
    EXPECT_EQ(CInterpDatabaseKeeper::ProjectDatabaseFile(other_ / "INTERP.SDB"), other_ / "interp.sdb");
    EXPECT_TRUE(shown_.empty());
}

TEST_F(InterpDatabaseKeeper, AfterCloseTheNextProjectGetsItsOwnDatabase) {
    CInterpDatabaseKeeper keeper(kApp, kVersion, Boxes());
    Orlo::DB::CInterpDatabase& first = keeper.OpenInterpDatabase(work_ / "INTERP.SDB");
    EXPECT_EQ(first.DatabasePath(), work_ / "interp.sdb");
    first.SetDirty(nullptr);
    // The close has to come before the next project's open. Afterwards the keeper holds no
    // database, so the reference `first` is not used past this point.
    ASSERT_TRUE(keeper.WriteAndClose());
    EXPECT_EQ(keeper.GetInterpDatabase(), nullptr);
    Orlo::DB::CInterpDatabase& second = keeper.OpenInterpDatabase(other_ / "INTERP.SDB");
    EXPECT_EQ(second.DatabasePath(), other_ / "interp.sdb");
    EXPECT_TRUE(fs::exists(other_ / "interp.sdb"));
}

TEST_F(InterpDatabaseKeeper, AProjectThatBarsTheProgramIsRefusedWithItsText) {
    const fs::path defaults = CInterpDatabaseKeeper::GetProjectDefaultsDbPath();
    MakeProject(work_ / "interp.sdb", defaults);
    struct Case {
        const char* statement;
        const char* text;
    };
    // The cases run in order on the same file. The first bars the program with a row of status -1;
    // the second deletes that row, so its refusal comes from release 1 alone. Release 2 is
    // upgraded in the test further up, while release 1 gets the added line about no upgrade.
    const Case cases[] = {
        {"INSERT INTO version (app_name, status, version, release, maintenance, build) VALUES ('VQ_Trevan', "
         "-1, 3, 3, 0, 0);",
         "Sorry, this project is not supported by the application."},
        {"DELETE FROM version WHERE status = -1; UPDATE version SET release = 1 WHERE status = 1 OR app_name "
         "= 'database';",
         "Sorry, this project is not supported by the application.\nNo upgrade is currently availble."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Sql(work_ / "interp.sdb", c.statement);
        // Both cases share the fixture's list, so the first one's text must go before the exact
        // comparison below.
        shown_.clear();
        CInterpDatabaseKeeper keeper(kApp, kVersion, Boxes());
        EXPECT_THROW(keeper.OpenInterpDatabase(work_ / "interp.sdb"), Orlo::CError);
        EXPECT_EQ(keeper.GetInterpDatabase(), nullptr);
        // Comparing the whole list also proves that one box was shown, and no upgrade message with
        // it.
        EXPECT_EQ(shown_, std::vector<std::string>{c.text});
    }
}

// The user's defaults database is put in place whole: a start that ends while making it (here its
// rename fails, as a kill before it would leave things) leaves no database at the name, the next start
// makes it whole, and an empty file that an older make left is made whole too.
TEST_F(InterpDatabaseKeeper, TheDefaultsDatabaseIsMadeWholeOrNotAtAll) {
    const fs::path defaults = CInterpDatabaseKeeper::GetProjectDefaultsDbPath();
    {
        // The fault lasts for this block only, so the later rounds save normally.
        Orlo::CScopedSaveFaults fail(1, EIO);
        CInterpDatabaseKeeper keeper(kApp, kVersion, Boxes());
        EXPECT_THROW(keeper.OpenInterpDatabase(work_ / "interp.sdb"), Orlo::CError);
    }
    EXPECT_FALSE(fs::exists(defaults));
    // Apart from the log nothing may stay in the folder, so a temporary left by the failed make
    // would fail the test too.
    for (const auto& entry : fs::directory_iterator(defaults.parent_path()))
        EXPECT_EQ(entry.path().filename(), "exceptions.log");
    for (const bool emptyFileFirst : {false, true}) {
        SCOPED_TRACE(emptyFileFirst);
        // Does nothing in the first round, where no file exists; in the second it removes the
        // database the first round made.
        fs::remove(defaults);
        // The unnamed stream creates the file and closes it at once, leaving zero bytes at the
        // name.
        if (emptyFileFirst) std::ofstream{defaults};
        CInterpDatabaseKeeper keeper(kApp, kVersion, Boxes());
        keeper.OpenInterpDatabase(work_ / "interp.sdb");
        EXPECT_TRUE(keeper.WriteAndClose());
        EXPECT_EQ(Release(defaults), Release(work_ / "interp.sdb"));
        // Needed beside the equality, which would also hold if both reads had failed and returned
        // -1.
        EXPECT_GT(Release(defaults), 0);
    }
    EXPECT_TRUE(shown_.empty());
}

// A make of the defaults database killed on the way leaves its temporary and the journal SQLite made
// beside it; the next start removes both, whether the defaults were made meanwhile or not, and keeps a
// live make's temporary and journal.
TEST_F(InterpDatabaseKeeper, TheNextStartRemovesWhatAKilledMakeOfTheDefaultsLeft) {
    const fs::path defaults = CInterpDatabaseKeeper::GetProjectDefaultsDbPath();
    const fs::path folder = defaults.parent_path();
    // Gives ".project_defaults_v3.sqlite.tmp-Kx81qZ": a dot, the file's name, then ".tmp-" and six
    // characters. The journal's name adds "-journal" to that.
    const std::string temporary = "." + defaults.filename().string() + ".tmp-Kx81qZ";
    // The first round's keeper makes the defaults, so the second round starts with them in place.
    for (const bool made : {false, true}) {
        SCOPED_TRACE(made ? "the defaults made meanwhile" : "no defaults yet");
        // A stream makes no folders, so the configuration folder must exist by now.
        std::ofstream(folder / temporary) << "half a database";
        std::ofstream(folder / (temporary + "-journal")) << "its journal";
        // A journal whose temporary is someone else's live make stays with it.
        const fs::path live = folder / ("." + defaults.filename().string() + ".tmp-Live00");
        std::ofstream(live) << "a live make";
        std::ofstream(folder / (live.filename().string() + "-journal")) << "its journal";
        const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        // The lock is what marks this temporary as in use. A flock belongs to the open file
        // description, so another open of the same file conflicts with it even within this
        // process, and the test needs no second program.
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        {
            CInterpDatabaseKeeper keeper(kApp, kVersion, Boxes());
            keeper.OpenInterpDatabase(work_ / "interp.sdb");
            EXPECT_TRUE(keeper.WriteAndClose());
        }
        EXPECT_TRUE(fs::exists(defaults));
        EXPECT_FALSE(fs::exists(folder / temporary));
        EXPECT_FALSE(fs::exists(folder / (temporary + "-journal")));
        EXPECT_TRUE(fs::exists(live));
        EXPECT_TRUE(fs::exists(folder / (live.filename().string() + "-journal")));
        ::close(held);
        // Removes the live pair so that the next round starts without it.
        fs::remove(live);
        fs::remove(folder / (live.filename().string() + "-journal"));
    }
    EXPECT_TRUE(shown_.empty());
}

// A trigger stored in a project file (here one that empties a table on every insert) never acts on
// what the viewer writes, as for every program that opens a project database; the file keeps it.
TEST_F(InterpDatabaseKeeper, TriggersStoredInTheProjectNeverActOnItsWrites) {
    const fs::path defaults = CInterpDatabaseKeeper::GetProjectDefaultsDbPath();
    MakeProject(work_ / "interp.sdb", defaults);
    // Had the trigger acted, it would have deleted the new row right after its insert, and the
    // count of 'kept' below would be 0.
    Sql(work_ / "interp.sdb",
        "CREATE TRIGGER wipe AFTER INSERT ON collection BEGIN DELETE FROM collection; END;");
    CInterpDatabaseKeeper keeper(kApp, kVersion, Boxes());
    Orlo::DB::CDBCollection(keeper.OpenInterpDatabase(work_ / "interp.sdb"), 1, "kept",
                            Orlo::COLLECTION_LINESET)
        .Write();
    // The collection must reach the file before the separate read-only connection below looks for
    // it.
    ASSERT_TRUE(keeper.WriteAndClose());
    Orlo::DB::CDatabase db(work_ / "interp.sdb", Orlo::DB::DB_OPEN_READONLY);
    auto count = [&db](const char* sql) {
        auto stmt = db.Prepare(sql);
        db.Step(stmt);
        int32_t n = -1;
        db.GetSingleColumn(stmt, &n);
        return n;
    };
    EXPECT_EQ(count("SELECT COUNT(*) FROM collection WHERE name = 'kept';"), 1);
    // The trigger is kept out of action without being dropped, so the project file still holds its
    // one trigger.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger';"), 1);
    db.Close();
    EXPECT_TRUE(shown_.empty());
}

}  // namespace
}  // namespace Trevan
