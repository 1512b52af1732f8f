// The connection: opening modes, statements and their lifetime, column reads, scripts, the natural
// sort function.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>

#include "database/core/database.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using Orlo::CError;
using Orlo::Testing::ScratchDir;
namespace fs = std::filesystem;

namespace {

template <typename F>
CError Raised(F f) {
    try {
        f();
    } catch (const CError& e) {
        return e;
    }
    ADD_FAILURE() << "no CError raised";
    return CError(0, "", 0, "");
}

/// The one integer that `sql` selects.
int32_t Count(CDatabase& db, const std::string& sql) {
    auto stmt = db.Prepare(sql);
    db.Step(stmt);
    int32_t n = -1;
    db.GetSingleColumn(stmt, &n);
    return n;
}

/// Opens the protected column reads by index for the tests.
class TestDb : public CDatabase {
public:
    using CDatabase::CDatabase;
    using CDatabase::ColumnType;
};

}  // namespace

TEST(Database, OpenModes) {
    ScratchDir dir;
    const auto file = dir / "a.sdb";
    {
        CError e = Raised([&] { CDatabase db(file, DB_OPEN_READ | DB_OPEN_WRITE); });
        EXPECT_EQ(e.Code(), SQLITE_CANTOPEN);
        EXPECT_NE(std::string(e.what()).find(" file: " + file.string()), std::string::npos) << e.what();
        EXPECT_EQ(e.Severity(), 5);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    {
        CDatabase db(file, DB_OPEN_READ | DB_OPEN_CREATE);
        EXPECT_FALSE(db.IsClosed());
        db.Exec("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1);");
    }
    {
        CDatabase db(file, DB_OPEN_CREATE | DB_OPEN_REPLACE);  // the old content is gone
        auto stmt = db.Prepare("SELECT name FROM sqlite_master");
        EXPECT_EQ(db.Step(stmt), DB_DONE);
    }
    {
        CError e = Raised([&] { CDatabase db(file, DB_OPEN_READ, static_cast<db_type>(2)); });
        EXPECT_EQ(e.Code(), -1);
        EXPECT_STREQ(e.what(), "Unimplemented database type.");
    }
}

TEST(Database, UnimplementedKindLeavesNoDriver) {
    CDatabase db(":memory:", DB_OPEN_READ);
    EXPECT_THROW(db.Open(":memory:", DB_OPEN_READ, static_cast<db_type>(2)), CError);
    EXPECT_EQ(db.Status(), -1);
    CError e = Raised([&] { db.Prepare("SELECT 1"); });
    EXPECT_STREQ(e.what(), "No database driver.");
    EXPECT_EQ(e.Code(), -1);
}

TEST(Database, StepsBindsAndReadsColumns) {
    TestDb db(":memory:", DB_OPEN_READ);
    db.Exec("CREATE TABLE layer (layer_id INTEGER PRIMARY KEY, name TEXT UNIQUE, v REAL);");
    auto ins = db.Prepare("INSERT INTO layer (layer_id, name, v) VALUES (NULL, ?1, ?2)");
    EXPECT_EQ(db.Bind(ins, 1, "a"), DB_OK);
    EXPECT_EQ(db.Bind(ins, 2, 2.5), DB_OK);
    EXPECT_EQ(db.Step(ins), DB_DONE);
    EXPECT_EQ(db.LastRowId(), 1);

    // A null text binds nothing: the fresh parameter reads as NULL.
    auto ins2 = db.Prepare("INSERT INTO layer (name) VALUES (?1)");
    EXPECT_EQ(db.Bind(ins2, 1, static_cast<const char*>(nullptr)), DB_OK);
    db.Step(ins2);

    // A constraint violation raises SQLite's code with severity 5.
    auto dup = db.Prepare("INSERT INTO layer (name) VALUES ('a')");
    CError e = Raised([&] { db.Step(dup); });
    EXPECT_EQ(e.Code(), SQLITE_CONSTRAINT);
    EXPECT_EQ(e.Severity(), 5);

    auto sel = db.Prepare("SELECT layer.name, layer_id, v FROM layer ORDER BY layer_id");
    ASSERT_EQ(db.Step(sel), DB_ROW);
    const char* name = nullptr;
    int32_t id = 0;
    double v = 0;
    EXPECT_EQ(db.GetColumn(sel, &name, "NAME"), DB_ROW);
    EXPECT_STREQ(name, "a");
    EXPECT_EQ(db.GetColumn(sel, &id, "Layer_Id"), DB_ROW);
    EXPECT_EQ(id, 1);
    db.GetColumn(sel, &v, "v");
    EXPECT_DOUBLE_EQ(v, 2.5);
    EXPECT_EQ(db.ColumnType(sel, "layer_id"), SQLITE_INTEGER);
    CError missing = Raised([&] { db.GetColumn(sel, &id, "nothing"); });
    EXPECT_STREQ(missing.what(), "No such collumn referenced in query");
    EXPECT_EQ(missing.Code(), -1);
    EXPECT_EQ(missing.Severity(), 3);
    EXPECT_STREQ(Raised([&] { db.ColumnType(sel, "nothing"); }).what(),
                 "No matching column in call to ColumnType");
    EXPECT_STREQ(Raised([&] { db.ColumnBytes(sel, "nothing"); }).what(),
                 "No matching column in call to ColumnBytes.");

    ASSERT_EQ(db.Step(sel), DB_ROW);
    db.GetColumn(sel, &name, "name");
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(db.Step(sel), DB_DONE);
    EXPECT_EQ(db.Step(sel), DB_DONE);  // no more rows raises nothing

    SVersion version{7, 7, 7, 7};
    EXPECT_EQ(db.ReadVersion(sel, version), DB_DONE);
    EXPECT_EQ(version.version, 7);
}

TEST(Database, ColumnByTableQualifiedName) {
    CDatabase db(":memory:", DB_OPEN_READ);
    auto stmt = db.Prepare("SELECT 5 AS \"layer.name\", 6 AS name");
    db.Step(stmt);
    int32_t v = 0;
    db.GetColumn(stmt, &v, "name", "layer");
    EXPECT_EQ(v, 5);
    db.GetColumn(stmt, &v, "name", "");
    EXPECT_EQ(v, 6);
}

// A statement matches each name once; after a schema change SQLite prepares it anew and the names are
// matched again against the columns it has then, case still ignored.
TEST(Database, ColumnsFoundByNameFollowTheStatementsColumns) {
    CDatabase db(":memory:", DB_OPEN_READ);
    db.Exec("CREATE TABLE t (a INTEGER, b INTEGER); INSERT INTO t VALUES (1, 2);");
    auto stmt = db.Prepare("SELECT * FROM t");
    const auto read = [&](const char* name) {
        int32_t v = 0;
        db.GetColumn(stmt, &v, name);
        return v;
    };
    ASSERT_EQ(db.Step(stmt), DB_ROW);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(read("b"), 2);
        EXPECT_EQ(read("A"), 1);
        EXPECT_EQ(read("a"), 1);
        EXPECT_EQ(read("B"), 2);
        EXPECT_THROW(read("c"), CError);
    }
    db.Reset(stmt);

    db.Exec(
        "DROP TABLE t; CREATE TABLE t (c INTEGER, b INTEGER, a INTEGER); INSERT INTO t VALUES (3, 4, 5);");
    ASSERT_EQ(db.Step(stmt), DB_ROW);
    EXPECT_EQ(read("a"), 5);
    EXPECT_EQ(read("B"), 4);
    EXPECT_EQ(read("c"), 3);
}

TEST(Database, StatementsOutlivingCloseAreFinalizedOnce) {
    StmtPtr kept;
    {
        CDatabase db(":memory:", DB_OPEN_READ);
        kept = db.Prepare("SELECT 1");
        auto other = db.Prepare("SELECT 2");
        EXPECT_EQ(db.Finalize(other), DB_OK);
        EXPECT_FALSE(other->used());
        db.Close();
        EXPECT_TRUE(db.IsClosed());
        EXPECT_FALSE(kept->used());
        db.Close();  // a second close does nothing
        db.ReOpen();
        EXPECT_FALSE(db.IsClosed());
        auto again = db.Prepare("SELECT 3");
        EXPECT_EQ(db.Step(again), DB_ROW);
        db.ReOpen();  // on an open connection: the old one is closed, not orphaned
        EXPECT_FALSE(again->used());
    }
    kept.reset();  // no double finalisation (ASan would catch it)
}

TEST(Database, RunQueryFile) {
    ScratchDir dir;
    CDatabase db(":memory:", DB_OPEN_READ);
    CError e = Raised([&] { db.RunQueryFile(dir / "missing.sql"); });
    EXPECT_EQ(e.Code(), -1);
    EXPECT_EQ(std::string(e.what()), "Error opening file: " + (dir / "missing.sql").string());
    EXPECT_EQ(db.Status(), -1);

    std::ofstream(dir / "two.sql")
        << "-- first works\nCREATE TABLE a (x);\nINSERT INTO nowhere VALUES (1);\n";
    EXPECT_THROW(db.RunQueryFile(dir / "two.sql"), CError);
    auto stmt = db.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE name = 'a'");
    db.Step(stmt);
    int32_t count = 0;
    db.GetSingleColumn(stmt, &count);
    EXPECT_EQ(count, 1);
}

TEST(Database, ShowRowsPrintsEachColumnWithBar) {
    CDatabase db(":memory:", DB_OPEN_READ);
    auto stmt = db.Prepare("SELECT 1, 'a' UNION ALL SELECT 2, 'b'");
    db.Step(stmt);
    std::ostringstream out;
    testing::internal::CaptureStdout();
    db.ShowRows(stmt, out);
    EXPECT_EQ(out.str(), "1|a|\n2|b|\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the library itself prints nothing
}

TEST(Database, FileControlUnknownRequestIsNotRaised) {
    CDatabase db(":memory:", DB_OPEN_READ);
    int value = 0;
    EXPECT_NE(db.FileControl("main", 9999, &value), DB_OK);
    EXPECT_EQ(db.IsLocked(":memory:"), 0);
}

TEST(Database, NaturalSortKey) {
    struct Case {
        const char* text;
        const char* key;
    } cases[] = {
        {"LINE2.DT1", "LINE         2"}, {"LINE12.DT1", "LINE        12"}, {"ABC", "ABC         0"},
        {"123", "       123"},           {"X99999999999", "X2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CDatabase::AlphaNumKey(c.text), c.key);
    }
    EXPECT_EQ(CDatabase::AlphaNumKey("LINE10"), CDatabase::AlphaNumKey("LINE10A"));

    CDatabase db(":memory:", DB_OPEN_READ);
    db.Exec("CREATE TABLE f (p TEXT); INSERT INTO f VALUES ('LINE10'), ('LINE2'), ('LINE1'), (NULL);");
    auto stmt = db.Prepare("SELECT p FROM f WHERE p IS NOT NULL ORDER BY DBAlphaNumSort(p)");
    std::string order;
    for (db.Step(stmt); db.Status() == DB_ROW; db.Step(stmt)) {
        const char* p = nullptr;
        db.GetColumn(stmt, &p, "p");
        order += std::string(p) + " ";
    }
    EXPECT_EQ(order, "LINE1 LINE2 LINE10 ");
    auto null = db.Prepare("SELECT DBAlphaNumSort(NULL) IS NULL");
    db.Step(null);
    int32_t isNull = 0;
    db.GetSingleColumn(null, &isNull);
    EXPECT_EQ(isNull, 1);
}

TEST(Database, FindQuotesAndChecksTheTableName) {
    CDatabase db(":memory:", DB_OPEN_READ);
    db.Exec(
        "CREATE TABLE layer (layer_id INTEGER PRIMARY KEY, name TEXT); INSERT INTO layer VALUES (5, 'x');");
    auto stmt = db.Find("layer", 5);
    EXPECT_EQ(db.Status(), DB_ROW);
    db.Find("layer", 6);
    EXPECT_EQ(db.Status(), DB_DONE);
    EXPECT_THROW(db.Find("layer; DROP TABLE layer", 1), CError);
}

TEST(Database, SavePointKeepsOrRollsBack) {
    CDatabase db(":memory:", DB_OPEN_READ);
    db.Exec("CREATE TABLE t (a INTEGER)");
    {
        CSavePoint kept(db, "kept");
        db.Exec("INSERT INTO t VALUES (1)");
        kept.Release();
    }
    try {
        CSavePoint outer(db, "outer");
        db.Exec("INSERT INTO t VALUES (2)");
        db.Exec("INSERT INTO nowhere VALUES (3)");
        outer.Release();
    } catch (const CError&) {
    }
    {
        auto stmt = db.Prepare("SELECT group_concat(a) AS v FROM t");
        db.Step(stmt);
        const char* v = nullptr;
        db.GetColumn(stmt, &v, "v");
        EXPECT_STREQ(v, "1");
        db.Reset(stmt);
    }
    // With no statement open, nothing but the name check stops an injected statement: a savepoint
    // released by its own name would keep the drop.
    for (const char* name : {"x; DROP TABLE t", "x; DROP TABLE t; RELEASE x"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(CSavePoint(db, name), CError);
        EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 't'"), 1);
    }
    EXPECT_FALSE(db.TakeDeferredError());
}

TEST(Database, QuoteIdentifierDoublesInnerQuotes) {
    EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
    // Names as a foreign file may bring them: each names its own table, and nothing else runs.
    CDatabase db(":memory:", DB_OPEN_READ);
    db.Exec("CREATE TABLE t (a INTEGER)");
    for (const std::string name : {"a\"b", "x\"; DROP TABLE t; --", "\"", "t\" (a); --"}) {
        SCOPED_TRACE(name);
        db.Exec("CREATE TABLE " + QuoteIdentifier(name) + " (a INTEGER); INSERT INTO " +
                QuoteIdentifier(name) + " VALUES (7);");
        auto stmt = db.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE name = ?1");
        db.Bind(stmt, 1, name);
        db.Step(stmt);
        int32_t tables = 0;
        db.GetSingleColumn(stmt, &tables);
        EXPECT_EQ(tables, 1);
        EXPECT_EQ(Count(db, "SELECT a FROM " + QuoteIdentifier(name)), 7);
        EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 't'"), 1);
    }
}

TEST(Database, FailedRollbackInDestructorIsKeptForTheOwner) {
    CDatabase db(":memory:", DB_OPEN_READ);
    testing::internal::CaptureStderr();
    {
        CSavePoint gone(db, "gone");
        db.Exec("RELEASE gone;");  // the destructor's rollback then finds no savepoint
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const auto error = db.TakeDeferredError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code(), SQLITE_ERROR);
    EXPECT_EQ(std::string(error->what()).rfind("Rolling back gone failed: ", 0), 0u) << error->what();
    EXPECT_STREQ(error->Source(), "Orlo::DB::CSavePoint");
    EXPECT_FALSE(db.TakeDeferredError());  // handed out once
}

TEST(Database, ReplacingAnUnremovableFileIsACError) {
    ScratchDir dir;
    fs::create_directories(dir / "full" / "inside");  // a non-empty folder cannot be removed as a file
    try {
        CDatabase db(dir / "full", DB_OPEN_REPLACE);
        FAIL() << "opened over a folder";
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), DB_ERROR);
        EXPECT_STREQ(e.Source(), "Orlo::DB::CDatabase::Open");
    }
}

TEST(Database, StatementReuseLendsOnlyStatementsNoOneHolds) {
    const ScratchDir dir;
    const fs::path file = dir / "reuse.sqlite";
    CDatabase db(file, DB_OPEN_CREATE);
    db.Exec(
        "CREATE TABLE t (t_id INTEGER PRIMARY KEY, v INTEGER); INSERT INTO t VALUES (1, 10), (2, 20), (3, "
        "30);");
    const char* sql = "SELECT v FROM t WHERE t_id >= ?1 ORDER BY t_id";
    // The value of the statement's next row; -1 past the last.
    auto next = [&](const StmtPtr& stmt) {
        int32_t v = -1;
        if (db.Step(stmt) == DB_ROW) db.GetColumn(stmt, &v, "v");
        return v;
    };

    auto first = db.Prepare(sql);
    db.Bind(first, 1, 2);
    EXPECT_EQ(next(first), 20);
    // The same text while the first is held: a statement of its own, stepping on its own.
    auto second = db.Prepare(sql);
    ASSERT_NE(second->get(), first->get());
    db.Bind(second, 1, 1);
    EXPECT_EQ(next(second), 10);
    EXPECT_EQ(next(first), 30);
    EXPECT_EQ(next(second), 20);

    // Let go on a row, both wait reset: no read stays open, so another connection can write.
    const sqlite3_stmt* kept[] = {first->get(), second->get()};
    first.reset();
    second.reset();
    {
        CDatabase other(file, DB_OPEN_WRITE);
        EXPECT_NO_THROW(other.Exec("INSERT INTO t VALUES (4, 40);"));
    }

    // Handed out again as a fresh statement: its parameter unbound (NULL matches no row), then from the
    // first row, seeing the other connection's row.
    auto again = db.Prepare(sql);
    EXPECT_TRUE(again->get() == kept[0] || again->get() == kept[1]);
    EXPECT_EQ(next(again), -1);
    db.Reset(again);
    db.Bind(again, 1, 3);
    EXPECT_EQ(next(again), 30);
    EXPECT_EQ(next(again), 40);
    EXPECT_EQ(next(again), -1);
}

TEST(Database, StatementReuseAcrossCloseFinalizesEachStatementOnce) {
    StmtPtr lent;
    CDatabase db(":memory:", DB_OPEN_READ);
    {
        lent = db.Prepare("SELECT 1");
        db.Prepare("SELECT 2");  // let go at once: kept idle
        db.Close();
        EXPECT_FALSE(lent->used());
        db.ReOpen();
        auto fresh = db.Prepare("SELECT 2");
        ASSERT_EQ(db.Step(fresh), DB_ROW);
        int32_t v = 0;
        db.GetSingleColumn(fresh, &v);
        EXPECT_EQ(v, 2);
    }
    lent.reset();  // finalized by the close, and not again (ASan would catch it)
}

// Every connection reuses its statements, with no scope asked for; a reused statement sees the columns
// its table has now, and one whose table is gone fails, as a new statement would.
TEST(Database, ReusedStatementsFollowTheConnectionsSchemaChanges) {
    CDatabase db(":memory:", DB_OPEN_READ);
    db.Exec("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1);");
    const char* sql = "SELECT * FROM t";
    const sqlite3_stmt* first = db.Prepare(sql)->get();
    EXPECT_EQ(db.Prepare(sql)->get(), first);

    db.Exec("ALTER TABLE t ADD COLUMN b INTEGER DEFAULT 7;");
    auto widened = db.Prepare(sql);
    ASSERT_EQ(db.Step(widened), DB_ROW);
    EXPECT_EQ(db.ColumnCount(widened), 2);
    int32_t b = 0;
    db.GetColumn(widened, &b, "b");
    EXPECT_EQ(b, 7);
    widened.reset();

    db.Exec("DROP TABLE t;");
    EXPECT_THROW(db.Step(db.Prepare(sql)), CError);
}
