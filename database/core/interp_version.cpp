// Version rows of both databases, the compatibility check, upgrade scripts and added columns.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "database/core/interp_database.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/number_text.h"
#include "utils/files/path_lookup.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

namespace {

/// Schema names are formatted into the statements, so only plain identifiers pass.
std::string Schema(const char* schema) {
    if (!schema || !IsPlainIdentifier(schema))
        throw CError(-1, std::string("Not a schema name: ") + (schema ? schema : ""), 5, "interp_database");
    return schema;
}

}  // namespace

bool CInterpDatabase::GetVersionFromString(const char* text, SVersion& version) {
    if (!text) return false;
    const std::string s = text;
    uint16_t* parts[] = {&version.version, &version.release, &version.maintenance, &version.build};
    size_t pos = 0;
    for (uint16_t* part : parts) {
        if (pos > s.size()) return false;
        const size_t end = std::min(s.find('.', pos), s.size());
        *part = static_cast<uint16_t>(NumberText::ToInteger(std::string_view(s).substr(pos, end - pos)));
        pos = end + 1;
    }
    return true;
}

int CInterpDatabase::CompareVersions(const SVersion& a, SVersion b) {
    const int av[] = {a.version, a.release, a.maintenance};
    const int bv[] = {b.version, b.release, b.maintenance};
    for (int i = 0; i < 3; ++i) {
        if (av[i] < bv[i]) return -1;
        if (av[i] > bv[i]) return 1;
    }
    return 0;
}

// The order of the lookups sets the precedence: a blacklisted version is refused even inside the
// allowed range, and an exact match is accepted even outside it. The bounds come next, and an app
// with no lower bound row ends as not listed.
EAppCompat CInterpDatabase::AppCompatible(const char* schema, const char* app, SVersion version,
                                          SVersion* dbVersion) {
    const std::string rows = "SELECT * FROM " + Schema(schema) + ".version WHERE app_name = ?1 AND status = ";
    // The statement comes back already stepped once, so the loops below test Status() before they
    // step again.
    auto query = [&](const char* status) {
        auto stmt = Prepare(rows + status);
        Bind(stmt, 1, app ? app : "");
        Step(stmt);
        return stmt;
    };
    SVersion row;
    for (auto stmt = query("-1"); Status() == DB_ROW; Step(stmt))
        if (ReadVersion(stmt, row) == DB_ROW && CompareVersions(row, version) == 0) return APP_BLACKLISTED;
    for (auto stmt = query("2"); Status() == DB_ROW; Step(stmt))
        if (ReadVersion(stmt, row) == DB_ROW && CompareVersions(row, version) == 0) return APP_COMPATIBLE;

    // Both bounds are inclusive. With 5.0.0 and 5.4.0 stored, 4.9.9 is too old, 5.4.0 is
    // compatible and 5.4.1 is too new.
    if (auto low = query("0"); Status() == DB_ROW) {
        ReadVersion(low, row);
        if (CompareVersions(version, row) < 0) return APP_TOO_OLD;
        auto high = query("1");
        if (Status() != DB_ROW) return APP_NO_UPPER_BOUND;
        ReadVersion(high, row);
        return CompareVersions(version, row) <= 0 ? APP_COMPATIBLE : APP_TOO_NEW;
    }
    auto own = Prepare("SELECT * FROM " + Schema(schema) + ".version WHERE app_name = 'database'");
    Step(own);
    SVersion database;
    if (Status() == DB_ROW) ReadVersion(own, database);
    // Filled on this path only; the earlier returns leave the caller's value untouched.
    if (dbVersion) *dbVersion = database;
    return APP_NOT_LISTED;
}

// Deletes the row of this app and status before inserting the new one, so a repeated call replaces
// the version instead of adding a row.
void CInterpDatabase::SetAppVersionInfo(const char* schema, const char* app, EAppSetCompat status,
                                        SVersion v) {
    const std::string table = Schema(schema) + ".version";
    auto run = [this](const StmtPtr& stmt) { Step(stmt); };
    {
        auto stmt = Prepare("DELETE FROM " + table + " WHERE [app_name] = ?1 AND [status] = ?2");
        Bind(stmt, 1, app ? app : "");
        Bind(stmt, 2, static_cast<int32_t>(status));
        run(stmt);
    }
    if (status == APP_SET_HIGHEST || status == APP_SET_LOWEST) {
        // The same exact version cannot be both the lowest and the highest bound.
        auto stmt = Prepare("DELETE FROM " + table +
                            " WHERE [app_name] = ?1 AND [status] = ?2 AND version = ?3 AND release = ?4 AND "
                            "maintenance = ?5 AND build = ?6");
        Bind(stmt, 1, app ? app : "");
        Bind(stmt, 2, static_cast<int32_t>(status == APP_SET_HIGHEST ? APP_SET_LOWEST : APP_SET_HIGHEST));
        Bind(stmt, 3, static_cast<int32_t>(v.version));
        Bind(stmt, 4, static_cast<int32_t>(v.release));
        Bind(stmt, 5, static_cast<int32_t>(v.maintenance));
        Bind(stmt, 6, static_cast<int32_t>(v.build));
        run(stmt);
    }
    auto stmt =
        Prepare("INSERT INTO " + table +
                " ([app_name], [status], [version], [release], [maintenance], [build]) VALUES (?1, ?2, ?3, "
                "?4, ?5, ?6)");
    Bind(stmt, 1, app ? app : "");
    Bind(stmt, 2, static_cast<int32_t>(status));
    Bind(stmt, 3, static_cast<int32_t>(v.version));
    Bind(stmt, 4, static_cast<int32_t>(v.release));
    Bind(stmt, 5, static_cast<int32_t>(v.maintenance));
    Bind(stmt, 6, static_cast<int32_t>(v.build));
    run(stmt);
}

void CInterpDatabase::GetVersionInfo(const char* app, SVersion& out, const char* schema) {
    auto stmt = Prepare("SELECT * FROM " + Schema(schema) + ".version WHERE app_name = ?1");
    Bind(stmt, 1, app ? app : "");
    Step(stmt);
    out = SVersion{};
    ReadVersion(stmt, out);
}

// Looks for the file's stored version in three places, each tried when the one before gave no row.
// True means that appVersion is newer and that a matching script exists; dbVersion may be filled
// even when the answer is false.
bool CInterpDatabase::UpgradePossible(std::string& script, const fs::path& dbPath, const char* app,
                                      const char* appVersion, SVersion& dbVersion) {
    SVersion version;
    GetVersionFromString(appVersion, version);
    CDatabase db(dbPath, DB_OPEN_READONLY);
    std::string suffix;
    auto first = [&](const std::string& sql, bool bindVersion) {
        auto stmt = db.Prepare(sql);
        if (sql.find("?1") != std::string::npos) db.Bind(stmt, 1, app ? app : "");
        if (bindVersion) db.Bind(stmt, 2, static_cast<int32_t>(version.version));
        db.Step(stmt);
        return stmt;
    };
    auto stmt = first("SELECT * FROM version WHERE app_name = ?1 AND status = 1", false);
    if (db.Status() != DB_ROW)
        stmt = first(
            "SELECT * FROM version WHERE app_name = ?1 AND (status = 0 OR status = 2) AND version = ?2 "
            "ORDER BY release, maintenance, build DESC",
            true);
    if (db.Status() != DB_ROW) {
        // The last resort is the version of the database itself; the suffix keeps its scripts
        // apart from those named after an app version.
        stmt = first("SELECT * FROM version WHERE app_name = 'database' AND status = 0;", false);
        suffix = "-db";
    }
    if (db.Status() != DB_ROW) return false;
    db.ReadVersion(stmt, dbVersion);
    // The statement belongs to db, so it is released before the connection closes.
    stmt.reset();
    db.Close();
    // Equal versions stop here too, and so does a difference in the build alone.
    if (CompareVersions(version, dbVersion) <= 0) return false;

    char name[256];
    // With a file stem of demo, a stored 4.1.0 and an app version of 5.2.1 the name is
    // upgrade_demo-4_1_0-5_2_1.sql, or upgrade_demo-db-4_1_0-5_2_1.sql after the last lookup.
    // snprintf cuts a name longer than 255 characters.
    std::snprintf(name, sizeof name, "upgrade_%s%s-%d_%d_%d-%d_%d_%d.sql", dbPath.stem().string().c_str(),
                  suffix.c_str(), dbVersion.version, dbVersion.release, dbVersion.maintenance,
                  version.version, version.release, version.maintenance);
    // The stem keeps the case the file has on disk; the script may have been installed in another.
    const auto found = FindExistingPath(RunningProgramFolder() / name);
    if (!found || !FileExists(*found)) return false;
    script = found->string();
    return true;
}

bool CInterpDatabase::FileExists(const fs::path& path) {
    return std::ifstream(path).good();
}

// Can be run again on the same table: a column that is already there, whatever its type, ends the
// call without a change.
void CInterpDatabase::SafeAddColumn(const char* table, const char* column, const char* type) {
    if (!table || !column || !type)
        throw CError(-1, "SafeAddColumn needs a table, a column and a type", 5, "interp_database");
    // The column type is formatted into the statement: only a plain type with an optional size and
    // default passes. A default may be a quoted text: inside quotes anything goes but the quote itself
    // (doubled, it closes and reopens), so the text cannot end the statement or start another.
    bool quoted = false;
    // TEXT DEFAULT 'it''s' passes, as its four quotes leave the flag false; a semicolon outside
    // quotes throws.
    for (const char* p = type; *p; ++p) {
        if (*p == '\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !(std::isalnum(static_cast<unsigned char>(*p)) || std::strchr(" _(),.+-", *p)))
            throw CError(-1, std::string("Not a column type: ") + type, 5, "interp_database");
    }
    if (quoted) throw CError(-1, std::string("Not a column type: ") + type, 5, "interp_database");
    bool tableExists = false;
    {
        auto cols = Prepare("SELECT name FROM pragma_table_info(?1);");
        Bind(cols, 1, table);
        for (Step(cols); Status() == DB_ROW; Step(cols)) {
            tableExists = true;
            const char* name = nullptr;
            GetColumn(cols, &name, 0);
            // SQLite treats column names that differ only in ASCII case as the same, and adding
            // one twice would fail.
            if (name && EqualsIgnoringAsciiCase(name, column)) return;
        }
    }
    if (!tableExists) throw CError(-1, std::string("No such table: ") + table, 5, "interp_database");
    Exec("ALTER TABLE " + QuoteIdentifier(table) + " ADD COLUMN " + QuoteIdentifier(column) + " " + type);
}

}  // namespace Orlo::DB
