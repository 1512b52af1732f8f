// Every public header of the library compiles on its own and together with the others.

#include <gtest/gtest.h>

#include "collection.h"
#include "colour.h"
#include "coordinate_system.h"
#include "database.h"
#include "db_fwd.h"
#include "draw_context.h"
#include "file.h"
#include "gpr_line.h"
#include "interp_database.h"
#include "interpretation.h"
#include "layer.h"
#include "line_settings.h"
#include "position_set.h"
#include "project_settings.h"
#include "record.h"
#include "watcher.h"

TEST(Headers, SavePointGuardRunsNoSql) {
    Orlo::DB::CDatabase db(":memory:", Orlo::DB::DB_OPEN_READ);
    Orlo::DB::SavePointGuard guard("Write", db);
    EXPECT_EQ(guard.Name(), "Write");
    EXPECT_EQ(db.Status(), Orlo::DB::DB_OK);
}
