#include "database/core/interp_database_log.h"

#include <sqlite3.h>

#include <system_error>

#include "database/core/database.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

namespace {

constexpr const char* kSource = "interp_database_log";

/// A checkpoint that empties the log; true when it moved the whole log (or the database has none).
bool TruncateLog(CDatabase& db) {
    auto stmt = db.Prepare("PRAGMA main.wal_checkpoint(TRUNCATE);");
    if (db.Step(stmt) != DB_ROW) return true;
    int32_t busy = 0;
    db.GetSingleColumn(stmt, &busy);
    return busy == 0;
}

}  // namespace

void CheckpointDatabaseFile(const fs::path& dbPath) {
    std::error_code ec;
    fs::path log = dbPath;
    log += "-wal";
    if (!fs::is_regular_file(fs::symlink_status(dbPath, ec)) || !fs::exists(fs::symlink_status(log, ec)))
        return;
    CDatabase db(dbPath, DB_OPEN_READ);
    if (!TruncateLog(db))
        throw CError(DB_ERROR,
                     "The log of " + dbPath.string() + " could not be folded into it: it is in use.", 5,
                     kSource);
    // Closing the last connection removes the emptied log and its index.
    db.Close();
}

std::vector<std::string> OpenReads(CDatabase& db) {
    std::vector<std::string> reads;
    if (db.IsClosed()) return reads;
    // The connection's handle is for the database classes only; this reaches it as one of them would.
    struct Reach : CDatabase {
        static sqlite3* Of(CDatabase& d) { return (d.*(&Reach::Handle))(); }
    };
    sqlite3* handle = Reach::Of(db);
    if (!handle) return reads;
    for (sqlite3_stmt* stmt = sqlite3_next_stmt(handle, nullptr); stmt;
         stmt = sqlite3_next_stmt(handle, stmt))
        if (sqlite3_stmt_busy(stmt)) reads.emplace_back(sqlite3_sql(stmt) ? sqlite3_sql(stmt) : "");
    if (!sqlite3_get_autocommit(handle)) reads.emplace_back("an open transaction");
    return reads;
}

}  // namespace Orlo::DB
