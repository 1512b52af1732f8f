// A project database comes from a project file, which anyone may have made: what its schema stores
// (triggers, views) must not act when the suite opens, changes and saves it.
#include <gtest/gtest.h>

#include <sstream>

#include "database/core/interp_database.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using Orlo::Testing::ScratchDir;
namespace fs = std::filesystem;

namespace {

int32_t Number(CDatabase& db, const std::string& sql) {
    auto stmt = db.Prepare(sql);
    db.Step(stmt);
    int32_t n = -1;
    db.GetSingleColumn(stmt, &n);
    return n;
}

}  // namespace

// A project database, opened straight from its file, as a working copy, or reopened, never runs the
// triggers its file brought along; the working copy's save keeps them as they were.
TEST(StoredSchema, TriggersInAProjectFileNeverRunOnOurUpdates) {
    ScratchDir dir{"orlo-trigger"};
    const fs::path file = dir / "interp.sdb";
    const fs::path defaults = dir / "GlobalDefaults.sqlite";
    std::ostringstream log;
    { CInterpDatabase made(file, defaults, DB_OPEN_READ | DB_OPEN_CREATE, log); }
    {
        // The planted part: a table of the attacker's and triggers on ours that write to it.
        CDatabase raw(file, DB_OPEN_READ | DB_OPEN_WRITE);
        raw.Exec(
            "CREATE TABLE victim (n INTEGER); INSERT INTO victim VALUES (0);"
            "CREATE TRIGGER on_insert AFTER INSERT ON settings BEGIN UPDATE victim SET n = n + 1; END;"
            "CREATE TRIGGER on_update AFTER UPDATE ON settings BEGIN UPDATE victim SET n = n + 10; END;"
            "CREATE TRIGGER on_delete AFTER DELETE ON settings BEGIN UPDATE victim SET n = n + 100; END;");
    }
    const char* touch =
        "INSERT INTO settings (colour_map_name) VALUES ('a'); UPDATE settings SET colour_map_name = 'b';"
        "DELETE FROM settings;";
    {
        CInterpDatabase db(file, defaults, DB_OPEN_READ | DB_OPEN_WRITE, log);
        db.Exec(touch);
        EXPECT_EQ(Number(db, "SELECT n FROM victim"), 0);
        db.Close();
        db.ReOpen();
        db.Exec(touch);
        EXPECT_EQ(Number(db, "SELECT n FROM victim"), 0);
    }
    {
        CInterpDatabase copy(file, defaults, DB_OPEN_READ | DB_OPEN_WRITE, log, true);
        copy.Exec(touch);
        EXPECT_EQ(Number(copy, "SELECT n FROM victim"), 0);
        copy.Close();
        copy.ReOpen();
        copy.Exec(touch);
        EXPECT_EQ(Number(copy, "SELECT n FROM victim"), 0);
    }
    CDatabase saved(file, DB_OPEN_READONLY);
    EXPECT_EQ(Number(saved, "SELECT n FROM victim"), 0);
    EXPECT_EQ(Number(saved, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), 3);
}

// Defensive mode: a stored schema cannot be rewritten through the connection.
TEST(StoredSchema, ConnectionsAreDefensive) {
    CDatabase db(":memory:", DB_OPEN_READ);
    db.Exec("CREATE TABLE t (a INTEGER);");
    EXPECT_THROW(db.Exec("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'x';"), Orlo::CError);
}
