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

TEST(Headers, SavePointGuardRunsNoSql) {
    Orlo::DB::CDatabase db(":memory:", Orlo::DB::DB_OPEN_READ);
    Orlo::DB::SavePointGuard guard("Write", db);
    EXPECT_EQ(guard.Name(), "Write");
    EXPECT_EQ(db.Status(), Orlo::DB::DB_OK);
}
