// Every public header of the library compiles on its own and together with the others.

#include <gtest/gtest.h>

#include "database/core/database.h"
#include "database/core/db_fwd.h"
#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/core/record.h"
#include "database/core/watcher.h"
#include "database/interp/interpretation.h"
#include "database/interp/savepoint_guard.h"
#include "database/interp/shapes/colour.h"
#include "database/interp/shapes/draw_context.h"
#include "database/interp/shapes/scale_info.h"
#include "database/interp/shapes/shape.h"
#include "database/interp/shapes/shape_type.h"
#include "database/interp/shapes/vertice.h"
#include "database/interp/template.h"
#include "database/interp/velocity.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/layer.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lines/line_settings.h"
#include "database/records/position_set.h"
#include "database/records/project_settings.h"
#include "utils/core/orlo_error.h"

namespace {
int32_t Rows(Orlo::DB::CDatabase& db) {
    auto stmt = db.Prepare("SELECT COUNT(*) FROM t;");
    db.Step(stmt);
    int32_t rows = 0;
    db.GetSingleColumn(stmt, &rows);
    return rows;
}
}  // namespace

// The guard of a record write is a savepoint named after the write: released, the work stays; left by an
// exception, everything written under it goes, and the rows before it stay.
TEST(Headers, SavePointGuardRollsBackAFailedWrite) {
    Orlo::DB::CDatabase db(":memory:", Orlo::DB::DB_OPEN_READ);
    db.Exec("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (0);");
    try {
        Orlo::DB::SavePointGuard guard("write_t", db);
        EXPECT_EQ(guard.Name(), "write_t");
        EXPECT_EQ(&guard.DB(), &db);
        db.Exec("DELETE FROM t; INSERT INTO t VALUES (1);");
        db.Exec("INSERT INTO nowhere VALUES (2);");  // fails half-way
    } catch (const Orlo::CError&) {
    }
    EXPECT_EQ(Rows(db), 1);
    {
        auto stmt = db.Prepare("SELECT a FROM t;");
        db.Step(stmt);
        int32_t a = -1;
        db.GetSingleColumn(stmt, &a);
        EXPECT_EQ(a, 0);
    }
    EXPECT_THROW(db.Exec("RELEASE write_t;"), Orlo::CError);  // nothing left open

    {
        Orlo::DB::SavePointGuard outer("write_outer", db);
        db.Exec("INSERT INTO t VALUES (3);");
        {
            Orlo::DB::SavePointGuard inner("write_inner", db);
            db.Exec("INSERT INTO t VALUES (4);");
            inner.Release();
        }
        outer.Release();
    }
    {
        // Left without a release and without an exception, the work stays too.
        Orlo::DB::SavePointGuard forgotten("write_t", db);
        db.Exec("INSERT INTO t VALUES (5);");
    }
    EXPECT_EQ(Rows(db), 4);
    EXPECT_FALSE(db.TakeDeferredError());
    EXPECT_THROW(Orlo::DB::SavePointGuard("not a name", db), Orlo::CError);
}
