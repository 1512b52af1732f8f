#pragma once
// A project database made from the installed scripts in a scratch folder, and small query helpers, for
// the tests of the records.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include <sqlite3.h>

#include "database/core/interp_database.h"
#include "testing/scratch_dir.h"

namespace Orlo::DB::Testing {

struct TestProject {
    Orlo::Testing::ScratchDir dir{"orlo-interp"};
    std::filesystem::path db = dir / "interp.sdb";
    std::filesystem::path defaults = dir / "GlobalDefaults.sqlite";
    std::ostringstream log;

    std::unique_ptr<CInterpDatabase> Open(bool workingCopy = false) {
        return std::make_unique<CInterpDatabase>(db, defaults, DB_OPEN_READ | DB_OPEN_CREATE, log,
                                                 workingCopy);
    }
};

/// A project database refuses the triggers stored in its file; a test that plants a fault as a trigger
/// of its own turns them back on for its connection first.
inline void AllowPlantedTriggers(CDatabase& db) {
    // The connection handle is for the database classes only; a test reaches it as one of them would.
    struct Reach : CDatabase {
        static sqlite3* Of(CDatabase& d) { return (d.*(&Reach::Handle))(); }
    };
    sqlite3_db_config(Reach::Of(db), SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
}

/// The first column of the first row as an integer; -1 without a row.
inline int32_t Count(CDatabase& db, const std::string& sql) {
    auto stmt = db.Prepare(sql);
    if (db.Step(stmt) != DB_ROW) return -1;
    int32_t n = -1;
    db.GetSingleColumn(stmt, &n);
    return n;
}

/// The rows of a query, each "a|b|c" and a line end, as the sqlite3 shell lists them.
inline std::string Rows(CDatabase& db, const std::string& sql) {
    auto stmt = db.Prepare(sql);
    std::ostringstream out;
    if (db.Step(stmt) == DB_ROW) db.ShowRows(stmt, out);
    return out.str();
}

/// A connection of its own on a database file, as another reader of the file sees it.
inline std::string RowsInFile(const std::filesystem::path& file, const std::string& sql) {
    CDatabase other(file, DB_OPEN_READONLY);
    return Rows(other, sql);
}

}  // namespace Orlo::DB::Testing
