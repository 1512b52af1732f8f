// Every public header of the library compiles on its own and together with the others.

#include <gtest/gtest.h>

#include "database/core/database.h"
#include "database/core/db_fwd.h"
#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/core/record.h"
#include "database/core/watcher.h"
#include "database/interp/colour.h"
#include "database/interp/draw_context.h"
#include "database/interp/interpretation.h"
#include "database/records/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/gpr_line.h"
#include "database/records/layer.h"
#include "database/records/line_settings.h"
#include "database/records/position_set.h"
#include "database/records/project_settings.h"
#include "utils/core/orlo_error.h"

// The guard marks a record write by name and runs no SQL: it opens no savepoint or transaction, and
// what was written while it lived stays when it goes.
TEST(Headers, SavePointGuardRunsNoSql) {
    Orlo::DB::CDatabase db(":memory:", Orlo::DB::DB_OPEN_READ);
    db.Exec("CREATE TABLE t (a INTEGER);");
    {
        Orlo::DB::SavePointGuard guard("Write", db);
        EXPECT_EQ(guard.Name(), "Write");
        EXPECT_EQ(&guard.DB(), &db);
        // With a savepoint or transaction open, both of these would succeed.
        EXPECT_THROW(db.Exec("RELEASE Write;"), Orlo::CError);
        EXPECT_THROW(db.Exec("COMMIT;"), Orlo::CError);
        db.Exec("INSERT INTO t VALUES (1);");
    }
    auto stmt = db.Prepare("SELECT COUNT(*) FROM t;");
    db.Step(stmt);
    int32_t rows = 0;
    db.GetSingleColumn(stmt, &rows);
    EXPECT_EQ(rows, 1);  // not rolled back
}
