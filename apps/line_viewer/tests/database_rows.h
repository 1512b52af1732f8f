#pragma once
// What the line viewer's tests read back from a project database.

#include <cstdint>
#include <filesystem>
#include <string>

#include "database/core/database.h"

namespace Trevan::Testing {

/// The rows named `name` of a table in a database file, read by a connection of its own.
inline int Rows(const std::filesystem::path& file, const char* table, const char* name) {
    Orlo::DB::CDatabase db(file, Orlo::DB::DB_OPEN_READONLY);
    auto stmt = db.Prepare(std::string("SELECT COUNT(*) AS n FROM ") + table + " WHERE name = ?1;");
    db.Bind(stmt, 1, std::string(name));
    db.Step(stmt);
    int32_t n = -1;
    db.GetColumn(stmt, &n, "n");
    stmt.reset();
    db.Close();
    return n;
}

}  // namespace Trevan::Testing
