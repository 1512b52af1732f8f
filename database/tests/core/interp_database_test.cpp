// The project database: creation from the scripts, the working copy and its save, copying tables in,
// versions and upgrades.

#include "database/core/interp_database.h"
#include "database/core/lookup_indexes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using Orlo::CError;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
namespace fs = std::filesystem;

namespace {

// The result starts at -1, which no COUNT(*) can give, so a read that leaves it untouched fails
// the comparison. The tests also use it for a single integer column, such as a release or a
// status.
int32_t Count(CDatabase& db, const std::string& sql) {
    auto stmt = db.Prepare(sql);
    db.Step(stmt);
    int32_t n = -1;
    db.GetSingleColumn(stmt, &n);
    return n;
}

// The query must name its column t, because the value is read by that name. The two placeholders
// keep a missing row apart from a row holding NULL, and the text is copied into the returned
// string while the statement is still alive.
std::string Text(CDatabase& db, const std::string& sql) {
    auto stmt = db.Prepare(sql);
    if (db.Step(stmt) != DB_ROW) return "<none>";
    const char* text = nullptr;
    db.GetColumn(stmt, &text, "t");
    return text ? text : "<null>";
}

// The two paths are built from dir, so dir has to stay declared before them. Open reads both paths
// when it is called, so a test may point db or defaults elsewhere before opening. Declare the
// Project before the databases opened from it, so that they are destroyed first.
struct Project {
    ScratchDir dir{"orlo-db"};
    fs::path db = dir / "interp.sdb";
    fs::path defaults = dir / "GlobalDefaults.sqlite";
    std::ostringstream log;

    // A second call builds a new object over the same files, which is how the tests reopen a
    // project. Without app and version even a database recorded at 3.2.0 opens, and
    // UpgradeOfAProjectAndItsDefaults needs that to prepare its files.
    std::unique_ptr<CInterpDatabase> Open(DbOpenFlags flags, bool workingCopy = false,
                                          const char* app = nullptr, const char* version = nullptr) {
        return std::make_unique<CInterpDatabase>(db, defaults, flags, log, workingCopy, app, version);
    }
    // This opens the file itself, not a working copy, so changes reach it without a Close.
    // ConstructorRefusesIncompatibleApplications relies on that when it merely lets the database
    // go out of scope.
    std::unique_ptr<CInterpDatabase> Create() { return Open(DB_OPEN_READ | DB_OPEN_CREATE); }
};

// The check runs one way: each name here must exist in a new project, while further tables in the
// file go unnoticed.
const char* const kTables[] = {"version",       "settings",       "collection",
                               "file",          "gpr_line",       "position_set",
                               "line_position", "layer",          "coordinate_relationship",
                               "line_settings", "interpretation", "observation",
                               "shape",         "shape_type",     "vertice",
                               "template",      "colour",         "velocity"};

}  // namespace

TEST(InterpDatabase, NewProjectHasEveryTableAndTheDefaultRows) {
    Project p;
    {
        auto db = p.Create();
        for (const char* table : kTables) {
            SCOPED_TRACE(table);
            // The main prefix restricts the search to the project file; the attached
            // global_defaults has tables of the same names, such as version and line_settings.
            EXPECT_EQ(
                Count(*db, std::string(
                               "SELECT COUNT(*) FROM main.sqlite_master WHERE type = 'table' AND name = '") +
                               table + "'"),
                1);
        }
        EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM template WHERE template_id IN (15, 16, 18)"), 3);
        EXPECT_GT(Count(*db, "SELECT COUNT(*) FROM colour WHERE colour_map_name = 'default'"), 0);
        EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM settings WHERE project_id = 1"), 1);
        EXPECT_GT(Count(*db, "SELECT COUNT(*) FROM global_defaults.line_settings"), 0);
        EXPECT_GT(Count(*db, "SELECT COUNT(*) FROM global_defaults.version"), 0);
        auto check = db->Prepare("PRAGMA integrity_check");
        db->Step(check);
        const char* ok = nullptr;
        db->GetColumn(check, &ok, "integrity_check");
        EXPECT_STREQ(ok, "ok");
        // Every template's style exists in the defaults.
        EXPECT_EQ(Count(*db,
                        "SELECT COUNT(*) FROM template WHERE active_line_settings_id NOT IN "
                        "(SELECT line_settings_id FROM global_defaults.line_settings)"),
                  0);
        // The first connection has to be gone before the project is opened again below, so that
        // the second one starts from what is in the file.
        db->Close();
    }
    // Opened again as an existing project, the defaults are not added twice.
    auto db = p.Open(DB_OPEN_READ | DB_OPEN_WRITE);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM template WHERE template_id = 15"), 1);
}

TEST(InterpDatabase, ShapeTitlesThatObservationsAskForExist) {
    // Observations build their shapes from these titles; a title without a row gives a shape of no kind.
    const struct {
        const char* title;
        int32_t kind;
        int32_t vertices;
    } cases[] = {{"Fiducial", 4390, 1}, {"Anchor", 5390, 1},     {"Point", 21439984, 1},
                 {"Box", 25058, 2},     {"Polyline", 178476, 0}, {"Annotation", 821121812, 2}};
    Project p;
    auto db = p.Create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The title is bound as a parameter and compared exactly, so the spelling and case in the
        // table above must match the rows of shape_type.
        auto stmt = db->Prepare("SELECT uid_int, nvertices FROM shape_type WHERE title = ?1");
        db->Bind(stmt, 1, c.title);
        // ASSERT ends the test here when the title has no row, since the column reads below would
        // have nothing to read.
        ASSERT_EQ(db->Step(stmt), DB_ROW);
        // The count starts at -1 and not at 0, because 0 is a real answer: Polyline expects it.
        int32_t kind = 0, vertices = -1;
        db->GetColumn(stmt, &kind, "uid_int");
        db->GetColumn(stmt, &vertices, "nvertices");
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(vertices, c.vertices);
    }
}

TEST(InterpDatabase, EmptyFileIsTreatedAsNew) {
    Project p;
    // The temporary stream creates a file of zero bytes. It then exists but has no schema, and the
    // open below does not pass DB_OPEN_CREATE, so the tables must come from the file being
    // recognised as empty.
    std::ofstream(p.db).close();
    auto db = p.Open(DB_OPEN_READ | DB_OPEN_WRITE);
    // The six rows are the titles listed in ShapeTitlesThatObservationsAskForExist.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM shape_type"), 6);
}

TEST(InterpDatabase, PathWithApostropheIsAttached) {
    Project p;
    // An apostrophe ends an SQL string literal, so a path pasted unchanged into an ATTACH
    // statement would break it. The path is changed before Create because that is when it is read.
    p.defaults = p.dir / "it's defaults.sqlite";
    auto db = p.Create();
    EXPECT_GT(Count(*db, "SELECT COUNT(*) FROM global_defaults.version"), 0);
}

TEST(InterpDatabase, WorkingCopyRoundTrip) {
    Project p;
    p.Create()->Close();
    // Taken after Close, so the bytes are those of a finished file; the comparison below would
    // show even a change that leaves all rows equal.
    const std::string before = ReadFileBytes(p.db);
    {
        // Changes without Close never reach the file.
        auto db = p.Open(DB_OPEN_READ | DB_OPEN_WRITE, true);
        db->Exec(
            "INSERT INTO layer (name) VALUES ('discarded'); DELETE FROM template WHERE template_id = 1;");
    }
    EXPECT_EQ(ReadFileBytes(p.db), before);
    {
        auto db = p.Open(DB_OPEN_READ | DB_OPEN_WRITE, true);
        EXPECT_TRUE(db->IsWorkingCopy());
        // The copy holds the file's rows once (no clash with the default rows of the scripts).
        EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM template WHERE template_id = 1"), 1);
        // The deletion is there to show that neither the save, nor ReOpen, nor a later open puts a
        // missing default row back when its table exists.
        db->Exec("INSERT INTO layer (name) VALUES ('kept'); DELETE FROM template WHERE template_id = 2;");
        db->Close();
        // The project library saves by Close and ReOpen: the copy comes back from the file.
        db->ReOpen();
        EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM layer WHERE name = 'kept'"), 1);
        // ReOpen has to attach the defaults again as well as reload the project, or this schema
        // name would be unknown.
        EXPECT_GT(Count(*db, "SELECT COUNT(*) FROM global_defaults.version"), 0);
        // A second edit and Close after ReOpen show that the reloaded copy can still be saved.
        db->Exec("INSERT INTO layer (name) VALUES ('second save')");
        db->Close();
    }
    // Opened without a working copy, so the counts below come from the saved file itself.
    auto db = p.Open(DB_OPEN_READ | DB_OPEN_WRITE);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM layer WHERE name IN ('kept', 'second save')"), 2);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM layer WHERE name = 'discarded'"), 0);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM template WHERE template_id = 2"),
              0);  // deleted defaults stay gone
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM template WHERE template_id = 1"), 1);
    // The save goes through a neighbouring file with the suffix -save, which must be gone once it
    // has taken the project's place.
    EXPECT_FALSE(fs::exists(p.dir / "interp.sdb-save"));
}

TEST(InterpDatabase, FailedSaveKeepsTheOldFile) {
    Project p;
    p.Create()->Close();
    const std::string before = ReadFileBytes(p.db);
    auto db = p.Open(DB_OPEN_READ | DB_OPEN_WRITE, true);
    db->Exec("INSERT INTO layer (name) VALUES ('unsaved')");
    // Something that is not a file sits where the new file would be written.
    fs::create_directories(p.dir / "interp.sdb-save" / "occupied");
    // The save fails while writing its side file, before the project file is touched.
    // FailedReplaceIsCErrorAndLeavesNoScratch covers the later step, where the side file is
    // complete but cannot be moved into place.
    EXPECT_THROW(db->Close(), CError);
    EXPECT_EQ(ReadFileBytes(p.db), before);
    EXPECT_FALSE(db->IsClosed());  // nothing is lost: the working copy is still open
    // With the obstacle gone the same object can be closed again, and the edit made before the
    // failure must still be in it.
    fs::remove_all(p.dir / "interp.sdb-save");
    db->Close();
    auto again = p.Open(DB_OPEN_READ | DB_OPEN_WRITE);
    EXPECT_EQ(Count(*again, "SELECT COUNT(*) FROM layer WHERE name = 'unsaved'"), 1);
}

// A new file that cannot take the old one's place is the library's error, not the file system's.
TEST(InterpDatabase, FailedReplaceIsCErrorAndLeavesNoScratch) {
    Project p;
    p.Create()->Close();
    auto db = p.Open(DB_OPEN_READ | DB_OPEN_WRITE, true);
    // The working copy does not need the file while it is open, so the path can be taken over by a
    // folder before the save.
    fs::remove(p.db);
    fs::create_directories(p.db / "occupied");  // a folder with content cannot be renamed over
    try {
        db->Close();  // a working copy saves when it closes
        // FAIL records the failure and returns without throwing a CError, so the handler below
        // does not mistake it for the expected error.
        FAIL() << "replaced a folder";
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), DB_ERROR);
        EXPECT_STREQ(e.Source(), "interp_database");
    }
    // The folder in the way keeps its content, and the side file that was already written is
    // removed rather than left beside it.
    EXPECT_TRUE(fs::is_directory(p.db / "occupied"));
    EXPECT_FALSE(fs::exists(p.dir / "interp.sdb-save"));
}

TEST(InterpDatabase, CopyTablesIgnoresTablesOutsideTheSchemaAndQuotesNames) {
    Project p;
    const fs::path other = p.dir / "other.sdb";
    {
        // The inner scope closes this database before CopyTables reads the file.
        CDatabase o(other, DB_OPEN_READ | DB_OPEN_CREATE);
        // A doubled quote inside a quoted SQL name stands for one quote, so the first table is
        // really called x"; DROP TABLE file; --. Put between quotes without doubling, that name
        // would end early and the rest would run as SQL. The column odd"col tests the same for
        // columns.
        o.Exec(
            "CREATE TABLE \"x\"\"; DROP TABLE file; --\" (a);"
            "INSERT INTO \"x\"\"; DROP TABLE file; --\" VALUES (1);"
            "CREATE TABLE file (file_id INTEGER PRIMARY KEY, pathname TEXT, \"odd\"\"col\" TEXT);"
            "INSERT INTO file (pathname) VALUES ('LINE01.DT1');"
            "CREATE TABLE \"Layer\" (layer_id INTEGER PRIMARY KEY, name TEXT, unknown TEXT);"
            "INSERT INTO \"Layer\" (name, unknown) VALUES ('from other', 'x');");
    }
    auto db = p.Create();
    db->Exec("INSERT INTO file (pathname) VALUES ('mine')");
    // Copying replaces the rows of a table both databases have: 'mine' is gone afterwards and
    // LINE01.DT1 stands alone. Table names match whatever their case, so "Layer" fills layer, and
    // its column unknown is left out.
    db->CopyTables(other);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM main.sqlite_master WHERE name = 'file'"), 1);
    EXPECT_EQ(Text(*db, "SELECT group_concat(pathname) AS t FROM file"), "LINE01.DT1");
    EXPECT_EQ(Text(*db, "SELECT name AS t FROM layer"), "from other");
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM main.sqlite_master WHERE name LIKE 'x%'"), 0);
    // The source is attached under the name disk_file during the copy, and it must be detached
    // again at the end.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM pragma_database_list WHERE name = 'disk_file'"), 0);
}

TEST(InterpDatabase, VersionAnswers) {
    Project p;
    auto db = p.Create();
    db->Exec(
        "DELETE FROM version;"
        "INSERT INTO version VALUES ('database', 0, 3, 3, 0, 0);"
        "INSERT INTO version VALUES ('Bounded', 0, 3, 0, 0, 0), ('Bounded', 1, 3, 3, 0, 0);"
        "INSERT INTO version VALUES ('Bounded', 2, 4, 1, 0, 9999), ('Bounded', -1, 3, 2, 5, 1);"
        "INSERT INTO version VALUES ('Open', 0, 3, 0, 0, 0);");
    struct Case {
        const char* app;
        const char* version;
        EAppCompat answer;
    } cases[] = {
        {"Bounded", "3.3.0.0000", APP_COMPATIBLE},
        {"Bounded", "3.3.1.0", APP_TOO_NEW},
        {"Bounded", "2.9.9.0", APP_TOO_OLD},
        {"Bounded", "4.1.0.0000", APP_COMPATIBLE},  // build ignored
        {"Bounded", "3.2.5.0000", APP_BLACKLISTED},
        {"Open", "3.0.0.0", APP_NO_UPPER_BOUND},
        {"Stranger", "3.3.0.0", APP_NOT_LISTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.app) + " " + c.version);
        SVersion v, own;
        ASSERT_TRUE(CInterpDatabase::GetVersionFromString(c.version, v));
        EXPECT_EQ(db->AppCompatible("main", c.app, v, &own), c.answer);
        // For an application without rows, own is filled from the 'database' row, here 3.3.0.0.
        if (c.answer == APP_NOT_LISTED) {
            EXPECT_EQ(own.release, 3);
        }
    }
    db->Exec("DELETE FROM version WHERE app_name = 'database'");
    // The ones show whether own is written: without a 'database' row it must come back as zeros,
    // not keep what the caller had in it.
    SVersion v, own{1, 1, 1, 1};
    CInterpDatabase::GetVersionFromString("3.3.0.0", v);
    EXPECT_EQ(db->AppCompatible("main", "Stranger", v, &own), APP_NOT_LISTED);
    EXPECT_EQ(own.version, 0);
    // SQLite cannot bind a schema name as a parameter, so it has to be part of the statement text;
    // a name that is not a plain identifier is refused with an error.
    EXPECT_THROW(db->AppCompatible("main; DROP TABLE file", "x", v, nullptr), CError);
}

TEST(InterpDatabase, VersionText) {
    SVersion v{9, 9, 9, 9};
    EXPECT_TRUE(CInterpDatabase::GetVersionFromString("3.3.0.0000", v));
    EXPECT_EQ(v.version, 3);
    EXPECT_EQ(v.build, 0);
    // The nines reveal which fields the parser writes. From "4..2" come version 4, release 0 for
    // the empty part and maintenance 2; there is no fourth part, so build stays 9. A false result
    // therefore still leaves a partly changed structure.
    SVersion partial{9, 9, 9, 9};
    EXPECT_FALSE(CInterpDatabase::GetVersionFromString("4..2", partial));
    EXPECT_EQ(partial.version, 4);
    EXPECT_EQ(partial.release, 0);
    EXPECT_EQ(partial.maintenance, 2);
    EXPECT_EQ(partial.build, 9);
}

TEST(InterpDatabase, ConstructorRefusesIncompatibleApplications) {
    // All cases open as App 3.3.0.0000. A refused version gives -103; a lowest bound of 3.4 or no
    // row at all gives -101; a missing highest bound or one of 3.2 gives -102. That last code has
    // the lower severity 4, and it is the one the upgrade tests start from.
    struct Case {
        const char* sql;
        int code;
        int severity;
    } cases[] = {
        {"INSERT INTO version VALUES ('App', -1, 3, 3, 0, 0)", -103, 5},
        {"INSERT INTO version VALUES ('App', 0, 3, 4, 0, 0)", -101, 5},
        {"SELECT 1", -101, 5},
        {"INSERT INTO version VALUES ('App', 0, 3, 0, 0, 0)", -102, 4},
        {"INSERT INTO version VALUES ('App', 0, 3, 0, 0, 0), ('App', 1, 3, 2, 0, 0)", -102, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        Project p;
        {
            auto db = p.Create();
            db->Exec(c.sql);
            // The defaults database accepts App from 3.0 to 3.3 in every case, so the refusal can
            // come only from the row added to the project file.
            db->Exec(
                "INSERT INTO global_defaults.version VALUES ('App', 0, 3, 0, 0, 0), ('App', 1, 3, 3, 0, 0)");
        }
        try {
            p.Open(DB_OPEN_READ | DB_OPEN_WRITE, false, "App", "3.3.0.0000");
            // ADD_FAILURE lets the loop go on, so one wrong case does not hide the others.
            ADD_FAILURE() << "opened";
        } catch (const CError& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(e.Severity(), c.severity);
            EXPECT_STREQ(e.Source(), "interp_database");
            if (c.code == -102) {
                // For -102 the message is nothing but the path of the database concerned, so a
                // caller can use it as a path; added wording would break that.
                EXPECT_EQ(std::string(e.what()), p.db.string());
            }
        }
    }
    Project p;
    auto db = p.Create();
    // The old connection is released first because the assignment below builds the new database
    // before it destroys the one db still holds.
    db.reset();
    db = p.Open(DB_OPEN_READ | DB_OPEN_WRITE, false, "VADRO_Project", "3.3.0.0000");
    ASSERT_TRUE(db->AppName());
    EXPECT_EQ(*db->AppName(), "VADRO_Project");
    EXPECT_EQ(db->Version(FROM_PROJECT)->version, 3);
}

TEST(InterpDatabase, SetAppVersionInfoKeepsOneBoundPerStatus) {
    Project p;
    auto db = p.Create();
    SVersion v;
    CInterpDatabase::GetVersionFromString("3.3.0.0", v);
    db->SetAppVersionInfo("main", "X", APP_SET_LOWEST, v);
    db->SetAppVersionInfo("main", "X", APP_SET_HIGHEST, v);  // removes the equal lowest bound
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM version WHERE app_name = 'X'"), 1);
    // Count reads the status itself here: 1 means that the highest bound is the one that was kept.
    EXPECT_EQ(Count(*db, "SELECT status FROM version WHERE app_name = 'X'"), 1);
    CInterpDatabase::GetVersionFromString("3.4.0.0", v);
    db->SetAppVersionInfo("main", "X", APP_SET_HIGHEST, v);
    EXPECT_EQ(Count(*db, "SELECT release FROM version WHERE app_name = 'X' AND status = 1"), 4);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM version WHERE app_name = 'X'"), 1);
    db->SetAppVersionInfo("main", "O'Brien", APP_SET_LOWEST, v);  // bound, not pasted
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM version WHERE app_name = 'O''Brien'"), 1);
}

namespace {
/// A project database as the previous release wrote it: without the 3.3.0 columns, recorded at 3.2.0.
void MakeOldRelease(Project& p) {
    auto db = p.Create();
    // Rows with status 1 are the highest versions accepted, so lowering them to 3.2.0 makes a
    // 3.3.0 application too new and gives -102. The lowest bounds stay as they are. An unqualified
    // version means the table in main, so the defaults database is not aged here.
    db->Exec(
        "ALTER TABLE gpr_line DROP COLUMN gps_filter_width_m;"
        "ALTER TABLE collection DROP COLUMN has_topo;"
        "UPDATE version SET version = 3, release = 2, maintenance = 0 WHERE status = 1 OR app_name = "
        "'database';"
        "INSERT INTO collection (name) VALUES ('Lines');");
    db->Close();
}
}  // namespace

TEST(InterpDatabase, UpgradeByScriptThenOpen) {
    Project p;
    MakeOldRelease(p);
    try {
        p.Open(DB_OPEN_READ | DB_OPEN_WRITE, false, "VADRO_Project", "3.3.0.0000");
        FAIL() << "an old database opened";
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), -102);
    }
    std::string script;
    SVersion dbVersion;
    // The script path and the recorded version are both results of this call. The script is named
    // after the file without its extension, the version it holds and the version asked for, with
    // the build left out: interp, 3_2_0 and 3_3_0.
    ASSERT_TRUE(CInterpDatabase::UpgradePossible(script, p.db, "VADRO_Project", "3.3.0.0000", dbVersion));
    EXPECT_EQ(fs::path(script).filename(), "upgrade_interp-3_2_0-3_3_0.sql");
    EXPECT_EQ(dbVersion.release, 2);
    // Not newer than the recorded version: no upgrade.
    EXPECT_FALSE(CInterpDatabase::UpgradePossible(script, p.db, "VADRO_Project", "3.2.0.0000", dbVersion));
    // The path comes from the first UpgradePossible call, so the refused call in between must
    // leave the string usable. No connection to the project is open at this point.
    CInterpDatabase::PerformUpgrade(p.db, script);
    auto db = p.Open(DB_OPEN_READ | DB_OPEN_WRITE, false, "VADRO_Project", "3.3.0.0000");
    EXPECT_EQ(
        Count(*db, "SELECT COUNT(*) FROM pragma_table_info('gpr_line') WHERE name = 'gps_filter_width_m'"),
        1);
    // A row written before the upgrade must still be there, which tells an upgraded file from a
    // newly created one.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM collection WHERE name = 'Lines'"), 1);
}

TEST(InterpDatabase, FailedUpgradeLeavesTheDatabaseAsItWas) {
    Project p;
    MakeOldRelease(p);
    const std::string before = ReadFileBytes(p.db);
    const fs::path script = p.dir / "broken.sql";
    // The first statement succeeds and the second fails for want of the table, so the failure
    // comes after a change was already made. The stream is a temporary, so the script is flushed
    // and closed before it is run.
    std::ofstream(script)
        << "ALTER TABLE gpr_line ADD COLUMN gps_filter_width_m REAL;\nINSERT INTO nowhere VALUES (1);\n";
    // The file must come back byte for byte, without the column the first statement added, and the
    // side file with the suffix -upgrade must not stay behind.
    EXPECT_THROW(CInterpDatabase::PerformUpgrade(p.db, script), CError);
    EXPECT_EQ(ReadFileBytes(p.db), before);
    EXPECT_FALSE(fs::exists(p.dir / "interp.sdb-upgrade"));
}

TEST(InterpDatabase, SafeAddColumnLooksAtColumnsNotText) {
    Project p;
    auto db = p.Create();
    db->Exec("CREATE TABLE extra (extra_id INTEGER PRIMARY KEY, layer_name TEXT)");
    db->SafeAddColumn("extra", "name", "TEXT");  // "name" is part of "layer_name" but no column
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM pragma_table_info('extra') WHERE name = 'name'"), 1);
    db->SafeAddColumn("extra", "NAME", "TEXT");  // already there: nothing happens
    // The three are extra_id, layer_name and name. SQLite compares column names without regard to
    // case, so adding NAME to the table would be an error if the call did not find name first.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM pragma_table_info('extra')"), 3);
    // A column type cannot be bound as a parameter and goes into the statement text, so a type
    // holding a second statement is refused. A missing table is an error too, not a silent skip.
    EXPECT_THROW(db->SafeAddColumn("extra", "x", "TEXT; DROP TABLE file"), CError);
    EXPECT_THROW(db->SafeAddColumn("missing", "x", "TEXT"), CError);
}

namespace {
/// Opens the colour-map loading and the settings write-back of the caches to the test.
class ColourDb : public CInterpDatabase {
public:
    using CInterpDatabase::CInterpDatabase;
    using CInterpDatabase::GetColours;
    using CInterpDatabase::GetProjectSettings;
    using CInterpDatabase::WriteProjectSettings;
};
}  // namespace

TEST(InterpDatabase, ColourCyclingAndTheProjectsOwnMap) {
    Project p;
    ColourDb db(p.db, p.defaults, DB_OPEN_READ | DB_OPEN_CREATE, p.log);
    // A colour is packed as red + green * 256 + blue * 65536, so the three default colours are 1,
    // 256 and 65536. The stored luc of 2 makes the third of them the last used.
    db.Exec(
        "DELETE FROM colour;"
        "INSERT INTO colour (colour_map_name, name, red, green, blue) VALUES "
        "('default', 'r', 1, 0, 0), ('default', 'g', 0, 1, 0), ('default', 'b', 0, 0, 1),"
        "('zeta', 'z', 9, 9, 9), ('Zeta', 'Z', 8, 8, 8);"
        "UPDATE settings SET colour_map_name = 'default', luc = 2 WHERE project_id = 1;");
    db.GetColours();
    db.GetProjectSettings();
    EXPECT_EQ(db.GetLucIdx("DEFAULT"), 2);
    EXPECT_EQ(db.NextColourPreview("default"), 1u);  // (2 + 1) mod 3 = 0: the first colour
    EXPECT_EQ(db.GetLucIdx("default"), 2);
    EXPECT_EQ(db.NextColour("no such map"), 1u);  // an absent map cycles "default"
    EXPECT_EQ(db.GetLucIdx("default"), 0);
    // 256 is the colour at index 1, just the one that follows index 0, so the call accepts it and
    // moves the index on.
    uint32_t green = 256;
    EXPECT_TRUE(db.ColourIncrement(green, "default"));
    EXPECT_EQ(db.GetLucIdx("default"), 1);
    // After index 1 comes 65536, not 1, so the call refuses and the index stays at 1. The settings
    // written below confirm it with "default:1", and also that cycling zeta left the index of
    // default alone.
    uint32_t red = 1;
    EXPECT_FALSE(db.ColourIncrement(red, "default"));
    EXPECT_EQ(db.NextColour("zeta"),
              9u + 9u * 256 + 9u * 65536);  // maps differing in case are one: Zeta, zeta
    // Saving writes the project's own map, not the one that sorts last.
    db.WriteProjectSettings();
    EXPECT_EQ(Text(db, "SELECT colour_map_name || ':' || luc AS t FROM settings WHERE project_id = 1"),
              "default:1");
    // A map without colours gives no colour instead of dividing by zero.
    db.Exec("DELETE FROM colour");
    // The maps have to be loaded again after the delete, so that NextColour goes by the emptied
    // table.
    db.GetColours();
    EXPECT_EQ(db.NextColour("default"), 0u);
}

TEST(InterpDatabase, MissingDefaultsScriptLeavesNoHalfMadeDatabase) {
    Project p;
    // The defaults database cannot be made here: its path lies under a regular file.
    std::ofstream(p.dir / "plain").close();
    p.defaults = p.dir / "plain" / "defaults.sqlite";
    EXPECT_THROW(p.Create(), CError);
    // The project database was made whole before that, and opens.
    p.defaults = p.dir / "GlobalDefaults.sqlite";
    // Opened without DB_OPEN_CREATE, so the project file has to be there already from the failed
    // attempt.
    auto db = p.Open(DB_OPEN_READ | DB_OPEN_WRITE);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM shape_type"), 6);
}

// --- the working copy holds the whole file ---

TEST(InterpDatabase, WorkingCopyKeepsTablesAndColumnsItDoesNotKnow) {
    Project p;
    {
        auto db = p.Create();
        // The extra table, its index and the extra column are absent from the program's own
        // schema. A copy built from that schema and filled with matching columns would lose all
        // three on the next save.
        db->Exec(
            "CREATE TABLE survey_note (survey_note_id INTEGER PRIMARY KEY, text TEXT);"
            "INSERT INTO survey_note (text) VALUES ('from a newer program');"
            "CREATE INDEX survey_note_text ON survey_note (text);"
            "ALTER TABLE gpr_line ADD COLUMN antenna TEXT;"
            "INSERT INTO gpr_line (gpr_line_id, collection_id, antenna) VALUES (1, 1, '500 MHz');");
        db->Close();
    }
    {
        auto db = p.Open(DB_OPEN_READ | DB_OPEN_WRITE, true);
        EXPECT_EQ(Text(*db, "SELECT antenna AS t FROM gpr_line WHERE gpr_line_id = 1"), "500 MHz");
        // Editing the row that carries the unknown column makes the save write it, and antenna
        // must survive beside the new status.
        db->Exec(
            "UPDATE gpr_line SET status = 3 WHERE gpr_line_id = 1; INSERT INTO layer (name) VALUES "
            "('edit');");
        db->Close();
    }
    // Another reader of the saved file.
    CDatabase file(p.db, DB_OPEN_READONLY);
    // A plain CDatabase reads the file, so what is found here was saved and not added while
    // opening.
    EXPECT_EQ(Text(file, "SELECT text AS t FROM survey_note"), "from a newer program");
    EXPECT_EQ(Text(file, "SELECT antenna || ':' || status AS t FROM gpr_line WHERE gpr_line_id = 1"),
              "500 MHz:3");
    EXPECT_EQ(Count(file, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'survey_note_text'"), 1);
    EXPECT_EQ(Count(file, "SELECT COUNT(*) FROM layer WHERE name = 'edit'"), 1);
}

TEST(InterpDatabase, WorkingCopyAddsWhatTheFileLacks) {
    Project p;
    {
        auto db = p.Create();
        // The rows in collection and gpr_line are inserted after the columns are dropped, so they
        // can show which value an added column gives to rows that already exist.
        db->Exec(
            "DROP TABLE velocity;"
            "DROP INDEX vertice_shape; DROP TABLE vertice;"
            "ALTER TABLE collection DROP COLUMN draw_position_set;"
            "ALTER TABLE gpr_line DROP COLUMN gps_filter_width_m;"
            "INSERT INTO collection (collection_id, name) VALUES (1, 'Lines');"
            "INSERT INTO gpr_line (gpr_line_id, collection_id) VALUES (1, 1);");
        db->Close();
    }
    {
        auto db = p.Open(DB_OPEN_READ | DB_OPEN_WRITE, true);
        // A missing table with its default rows and its index; missing columns with their defaults.
        EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM velocity WHERE module = 'GEO_INTERP'"), 9);
        EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM vertice"), 0);
        // The index vertice_shape comes back together with its missing table. An index missing
        // from a table that exists is not restored by opening, as the next test shows.
        EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'vertice_shape'"), 1);
        EXPECT_EQ(Text(*db, "SELECT draw_position_set AS t FROM collection WHERE collection_id = 1"),
                  "Straight");
        EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM gpr_line WHERE gps_filter_width_m = 0"), 1);
        // Only what lacked was added: the file's own rows stand, no default row came twice.
        EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM shape_type"), 6);
        // The schema used for comparison is attached under the name factory and must be detached
        // before the database is handed out.
        EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM pragma_database_list WHERE name = 'factory'"), 0);
        db->Close();
    }
    CDatabase file(p.db, DB_OPEN_READONLY);
    // The additions were made in the copy, and Close carried them into the file with the default
    // rows still single.
    EXPECT_EQ(Count(file, "SELECT COUNT(*) FROM velocity"), 9);
    EXPECT_EQ(
        Count(file, "SELECT COUNT(*) FROM pragma_table_info('gpr_line') WHERE name = 'gps_filter_width_m'"),
        1);
}

TEST(InterpDatabase, AFileWithoutTheLineLookupIndexesGetsThemAndKeepsItsRows) {
    const std::string indexes =
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN ('file_pathname', "
        "'gpr_line_collection_file')";
    // All version rows are joined into one text, which is compared before and after to show that
    // adding indexes does not change the recorded version.
    const std::string versions =
        "SELECT group_concat(app_name || status || version || release || maintenance || build, ',') AS t "
        "FROM version";
    for (const bool workingCopy : {false, true}) {
        SCOPED_TRACE(workingCopy ? "working copy" : "file");
        Project p;
        {
            auto db = p.Create();
            EXPECT_EQ(Count(*db, indexes), 2);  // a new file has them from the schema
            db->Exec(
                "DROP INDEX file_pathname; DROP INDEX gpr_line_collection_file;"
                "INSERT INTO file (file_id, owner_type, owner_id, pathname) VALUES (7, 1, 1, 'A\\A.HD');"
                "INSERT INTO gpr_line (gpr_line_id, collection_id, gpr_file_id) VALUES (1, 1, 7);");
            db->Close();
        }
        std::string before;
        {
            CDatabase file(p.db, DB_OPEN_READONLY);
            before = Text(file, versions);
            // A file opened for reading alone is used as it is.
            std::ostringstream log;
            // An index cannot be created through a read-only connection. The call must put up with
            // that: it throws nothing, leaves the file without the indexes and writes a message to
            // the log.
            EXPECT_NO_THROW(AddLineLookupIndexes(file, log));
            EXPECT_EQ(Count(file, indexes), 0);
            EXPECT_NE(log.str(), "");
        }
        {
            auto db = p.Open(DB_OPEN_READ | DB_OPEN_WRITE, workingCopy);
            EXPECT_EQ(Count(*db, indexes), 0);  // opening alone changes nothing
            AddLineLookupIndexes(*db, p.log);
            EXPECT_EQ(Count(*db, indexes), 2);
            // For the working copy the new indexes exist in the copy alone until Close saves them;
            // the checks below read the file.
            db->Close();
        }
        CDatabase file(p.db, DB_OPEN_READONLY);
        EXPECT_EQ(Count(file, indexes), 2);
        EXPECT_EQ(Text(file, versions), before);
        EXPECT_EQ(Count(file, "SELECT gpr_line_id FROM gpr_line WHERE gpr_file_id = 7"), 1);
    }
}

TEST(InterpDatabase, LineLookupIndexesLeaveAFileWithoutTheirColumnsOrWithAnIndexOfTheirNameAsItIs) {
    Project p;
    {
        auto db = p.Create();
        // SQLite refuses to drop a column that an index uses, so both gpr_line indexes go before
        // collection_id does. The replaced file_pathname has an additional column, by which it can
        // be told from the one the call would make.
        db->Exec(
            "DROP INDEX file_pathname; CREATE INDEX file_pathname ON file (pathname, owner_type);"
            "DROP INDEX gpr_line_collection; DROP INDEX gpr_line_collection_file;"
            "ALTER TABLE gpr_line DROP COLUMN collection_id;");
        db->Close();
    }
    auto db = p.Open(DB_OPEN_READ | DB_OPEN_WRITE);
    // A log of its own keeps out whatever opening the project may have written to p.log.
    std::ostringstream log;
    AddLineLookupIndexes(*db, log);
    EXPECT_EQ(Text(*db, "SELECT sql AS t FROM sqlite_master WHERE name = 'file_pathname'"),
              "CREATE INDEX file_pathname ON file (pathname, owner_type)");
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'gpr_line_collection_file'"), 0);
    // Leaving out an index here is silent, unlike the read-only case above, which must log
    // something.
    EXPECT_EQ(log.str(), "");
}

TEST(InterpDatabase, WorkingCopyOfAFileWithAnotherPageSizeLeavesTheFileAlone) {
    Project p;
    {
        CDatabase other(p.db, DB_OPEN_READ | DB_OPEN_CREATE);
        other.Exec(
            "PRAGMA page_size = 1024; CREATE TABLE layer (layer_id INTEGER PRIMARY KEY, name TEXT);"
            "INSERT INTO layer (name) VALUES ('small pages');");
    }
    const std::string before = ReadFileBytes(p.db);
    {
        auto db = p.Open(DB_OPEN_READ | DB_OPEN_WRITE, true);
        EXPECT_EQ(Text(*db, "SELECT name AS t FROM layer"), "small pages");
        // The missing tables were added to the copy. Since the scope ends without Close, none of
        // them may reach the file, whose bytes are compared next.
        EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM shape_type"), 6);  // the whole schema was added
    }
    EXPECT_EQ(ReadFileBytes(p.db), before);
    // Reading the source must not leave SQLite's companion files beside it either.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(p.dir / (std::string("interp.sdb") + suffix))) << suffix;
}

TEST(InterpDatabase, WorkingCopyOfAFileThatIsNoDatabaseFails) {
    Project p;
    std::ofstream(p.db) << "This is not a database file, but it is long enough to look like one at first.";
    // An empty file counts as a new project, but content without the SQLite header must raise an
    // error and not be replaced by a fresh database.
    EXPECT_THROW(p.Open(DB_OPEN_READ | DB_OPEN_WRITE, true), CError);
}

TEST(InterpDatabase, UpgradeOfAProjectAndItsDefaults) {
    for (const char* defaultsName : {"project_defaults_v3.sqlite", "GlobalDefaults.sqlite"}) {
        SCOPED_TRACE(defaultsName);
        Project p;
        // The name of the defaults file decides which script is looked for, so both names need a
        // script of their own.
        p.defaults = p.dir / defaultsName;
        MakeOldRelease(p);
        {
            // Opened without an application name, because the project is already aged and a named
            // application would be refused. This ages the defaults as well.
            auto db = p.Open(DB_OPEN_READ | DB_OPEN_WRITE);
            db->Exec(
                "UPDATE global_defaults.version SET version = 3, release = 2, maintenance = 0 WHERE status = "
                "1 "
                "OR app_name = 'database';");
        }
        try {
            p.Open(DB_OPEN_READ | DB_OPEN_WRITE, false, "VQ_Trevan", "3.3.0.0000");
            FAIL() << "a 3.2.0 pair opened";
        } catch (const CError& e) {
            EXPECT_EQ(e.Code(), -102);
        }
        // The two files are upgraded separately, each with the script found for its own name;
        // PerformUpgrade on the project does not take the defaults along.
        for (const fs::path& file : {p.db, p.defaults}) {
            std::string script;
            SVersion from;
            ASSERT_TRUE(CInterpDatabase::UpgradePossible(script, file, "VQ_Trevan", "3.3.0.0000", from));
            EXPECT_EQ(fs::path(script).filename().string(),
                      "upgrade_" + file.stem().string() + "-3_2_0-3_3_0.sql");
            EXPECT_EQ(from.release, 2);
            CInterpDatabase::PerformUpgrade(file, script);
        }
        auto db = p.Open(DB_OPEN_READ | DB_OPEN_WRITE, false, "VQ_Trevan", "3.3.0.0000");
        for (const char* schema : {"main", "global_defaults"})
            EXPECT_EQ(Count(*db, std::string("SELECT release FROM ") + schema +
                                     ".version WHERE app_name = 'database' AND status = 0"),
                      3)
                << schema;
        // The defaults kept their rows.
        EXPECT_GT(Count(*db, "SELECT COUNT(*) FROM global_defaults.line_settings"), 0);
    }
}

TEST(InterpDatabase, UpgradeScriptIsFoundWhateverTheCaseOfTheFileName) {
    Project p;
    p.defaults = p.dir / "globaldefaults.sqlite";
    {
        auto db = p.Create();
        // Setting the release alone turns 3.3.0 into 3.2.0. The project file keeps its version, as
        // the defaults are the only file upgraded here.
        db->Exec("UPDATE global_defaults.version SET release = 2 WHERE status = 1 OR app_name = 'database';");
    }
    std::string script;
    SVersion from;
    ASSERT_TRUE(CInterpDatabase::UpgradePossible(script, p.defaults, "VADRO_Project", "3.3.0.0000", from));
    // The file is globaldefaults but the script is spelled GlobalDefaults, so the returned path
    // must carry the script's real spelling to open on a file system that tells case apart.
    EXPECT_EQ(fs::path(script).filename(), "upgrade_GlobalDefaults-3_2_0-3_3_0.sql");
}

TEST(InterpDatabase, SafeAddColumnTakesQuotedDefaultsOnly) {
    Project p;
    auto db = p.Create();
    // The existing row matters: SQLite gives the default of an added column to rows already
    // present, so kind can be read without another insert.
    db->Exec("CREATE TABLE extra (extra_id INTEGER PRIMARY KEY); INSERT INTO extra DEFAULT VALUES;");
    db->SafeAddColumn("extra", "kind", "TEXT DEFAULT 'it''s'");
    EXPECT_EQ(Text(*db, "SELECT kind AS t FROM extra"), "it's");
    // The three types fail for different reasons: text that goes on after the closing quote, a
    // quote that is not closed, and a semicolon outside quotes. A doubled quote, as in 'it''s', is
    // still accepted.
    for (const char* type : {"TEXT DEFAULT 'x'); DROP TABLE file; --", "TEXT DEFAULT 'open", "TEXT; --'x'"}) {
        SCOPED_TRACE(type);
        EXPECT_THROW(db->SafeAddColumn("extra", "other", type), CError);
    }
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'file'"), 1);
    // extra_id and kind are the two columns, so no refused call added other before it threw.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM pragma_table_info('extra')"), 2);
}

// The project manager keeps the file open while a viewer works on a copy: what the open connection wrote
// is still in the file's write-ahead log, and the copy holds it.
TEST(InterpDatabase, WorkingCopySeesWhatAnOpenConnectionWrote) {
    Project p;
    // This connection has to stay open to the end, because closing the last connection makes
    // SQLite move its write-ahead log into the file and delete it.
    auto open = p.Create();
    open->Exec("INSERT INTO layer (name) VALUES ('not yet checkpointed')");
    // Without the log file the test would prove nothing, as the row could then be read from the
    // main file alone.
    ASSERT_TRUE(fs::exists(p.dir / "interp.sdb-wal"));
    auto copy = p.Open(DB_OPEN_READ | DB_OPEN_WRITE, true);
    EXPECT_EQ(Count(*copy, "SELECT COUNT(*) FROM layer WHERE name = 'not yet checkpointed'"), 1);
    open->Exec("INSERT INTO layer (name) VALUES ('after the copy')");  // the copy took no lock with it
    // The copy is a snapshot taken when it was opened, so later writes to the file do not show up
    // in it.
    EXPECT_EQ(Count(*copy, "SELECT COUNT(*) FROM layer WHERE name = 'after the copy'"), 0);
}
