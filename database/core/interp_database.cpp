#include "database/core/interp_database.h"
#include "database/core/lookup_indexes.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/saves/atomic_file.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

namespace {

const char* const kSource = "interp_database";

uintmax_t FileSize(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

/// The files SQLite may make beside a file it writes: its rollback journal and, in WAL mode, the log
/// and its index.
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

/// Puts a completely written database file in place of the target in one rename. Journal files left
/// beside the old file belong to it, never to the new one, so they go.
void ReplaceDatabaseFile(const fs::path& written, const fs::path& target) {
    std::error_code ec;
    if (!ReplaceFileWith(written, target, &ec))
        throw CError(DB_ERROR,
                     "Cannot replace " + target.string() + " with " + written.string() + ": " + ec.message(),
                     5, kSource);
    for (const char* suffix : kCompanions) {
        fs::path stale = target;
        stale += suffix;
        fs::remove(stale, ec);
    }
}

/// Removes a leftover scratch file and its companions: regular files and links (the link itself, never
/// what it leads to), so that nothing planted at those fixed names is followed. Anything else stays; `ec`
/// tells what became of the scratch file itself (a companion that stays makes the write fail instead).
void ClearScratch(const fs::path& scratch, std::error_code& ec) {
    auto clear = [](const fs::path& file, std::error_code& error) {
        const fs::file_status status = fs::symlink_status(file, error);
        if (fs::is_regular_file(status) || fs::is_symlink(status)) fs::remove(file, error);
    };
    clear(scratch, ec);
    for (const char* suffix : kCompanions) {
        fs::path file = scratch;
        file += suffix;
        std::error_code ignored;
        clear(file, ignored);
    }
}

/// A scratch file beside the target; a leftover of an interrupted run is removed first, with its
/// journal. Anything else at that name (a folder) makes the operation fail before the target is touched.
fs::path ScratchBeside(const fs::path& target, const char* suffix) {
    fs::path scratch = target;
    scratch += suffix;
    std::error_code ec;
    ClearScratch(scratch, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw CError(DB_ERROR, "Cannot clear " + scratch.string() + ": " + ec.message(), 5, kSource);
    return scratch;
}

/// A run that failed (a full disk, a kill of the copy) leaves neither its file nor its journal behind.
void RemoveScratch(const fs::path& scratch) {
    std::error_code ec;
    ClearScratch(scratch, ec);
}

/// Writes a consistent copy of the connection's main database into a new file.
void VacuumInto(CDatabase& db, const fs::path& file) {
    auto stmt = db.Prepare("VACUUM main INTO ?1;");
    db.Bind(stmt, 1, file.string());
    db.Step(stmt);
    db.Finalize(stmt);
}

/// Runs the schema script and then the defaults script as one unit: a database is either made whole or
/// left empty, so that the next open makes it again instead of trusting half a schema.
void MakeSchema(CDatabase& db, const fs::path& schema, const fs::path& defaults) {
    CSavePoint make(db, "make_schema");
    db.RunQueryFile(schema);
    db.RunQueryFile(defaults);
    make.Release();
}

/// Removes what killed saves of `target` left beside it: their temporaries (".NAME.tmp-XXXXXX") that no
/// live process holds, and the journals SQLite made beside a temporary that is gone (its name with
/// "-journal", "-wal" or "-shm"). A temporary still held is a live save's, and keeps its journal.
void RemoveDeadScratchOf(const fs::path& target) {
    RemoveStaleTemporaries(target);
    const std::string prefix = "." + target.filename().string() + ".tmp-";
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    std::vector<fs::path> orphans;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size() + 6);
        if (std::none_of(std::begin(kCompanions), std::end(kCompanions),
                         [&rest](const char* suffix) { return rest == suffix; }))
            continue;
        std::error_code gone;
        const fs::path temporary = folder / name.substr(0, prefix.size() + 6);
        if (fs::symlink_status(temporary, gone).type() == fs::file_type::not_found &&
            fs::symlink_status(it->path(), gone).type() == fs::file_type::regular)
            orphans.push_back(it->path());
    }
    for (const fs::path& orphan : orphans) fs::remove(orphan, ec);
}

/// Makes a database whole before it has its name: the schema and the default rows are written into a
/// temporary file beside `path`, which is then renamed into place. A kill meanwhile leaves at most the
/// temporary (which a later make removes), never a half-made database that every later open would
/// fail on. An empty file at the name (left by an older make) is replaced; a database that another
/// start put in place meanwhile is kept.
void MakeWhole(const fs::path& path, DbOpenFlags flags, const fs::path& schema, const fs::path& defaults) {
    std::error_code ec;
    const bool present = fs::exists(fs::symlink_status(path, ec));
    CAtomicFile file(path, present);
    if (file.Open()) {
        {
            CDatabase made(file.TempPath(), flags | DB_OPEN_CREATE);
            // Nothing to roll back into: a failed make throws the whole file away.
            made.Exec("PRAGMA journal_mode = OFF;");
            MakeSchema(made, schema, defaults);
            made.Close();
        }
        if (file.Commit() || (!present && file.Error() == std::errc::file_exists)) return;
    }
    throw CError(DB_ERROR, "Cannot make " + path.string() + ": " + file.Error().message(), 5, kSource);
}

/// A connection whose handle the online backup takes.
class RawConnection : public CDatabase {
public:
    using CDatabase::CDatabase;
    using CDatabase::Handle;
};

/// Copies every page of one schema of `from` over one schema of `to`: the copy is the other database
/// as a whole, whatever tables, columns, indexes and triggers it holds.
void Backup(sqlite3* to, const char* toName, sqlite3* from, const char* fromName) {
    sqlite3_backup* backup = sqlite3_backup_init(to, toName, from, fromName);
    if (!backup) throw CError(sqlite3_errcode(to), sqlite3_errmsg(to), 5, kSource);
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE) throw CError(step, sqlite3_errstr(step), 5, kSource);
    if (finish != SQLITE_OK) throw CError(finish, sqlite3_errmsg(to), 5, kSource);
}

/// The texts of the column `column` of every row the query gives.
std::vector<std::string> TextColumn(CDatabase& db, const std::string& sql, const char* column,
                                    const std::string& parameter = {}) {
    std::vector<std::string> values;
    auto stmt = db.Prepare(sql);
    if (!parameter.empty()) db.Bind(stmt, 1, parameter);
    for (db.Step(stmt); db.Status() == DB_ROW; db.Step(stmt)) {
        const char* text = nullptr;
        db.GetColumn(stmt, &text, column);
        values.emplace_back(text ? text : "");
    }
    return values;
}

}  // namespace

bool CInterpDatabase::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return CompareIgnoringAsciiCase(a, b) < 0;
}

fs::path CInterpDatabase::RunningProgramFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path();
    fs::path current = fs::current_path(ec);
    if (ec) throw CError(DB_ERROR, "Cannot find the program folder: " + ec.message(), 5, kSource);
    return current;
}

CInterpDatabase::CInterpDatabase(const fs::path& dbPath, const fs::path& defaultsPath, DbOpenFlags flags,
                                 std::ostream& log, bool workingCopy, const char* appName,
                                 const char* appVersion)
    : CDatabase(workingCopy ? fs::path(":memory:") : dbPath, flags, DB_TYPE_SQLITE),
      log_(&log),
      workingCopy_(workingCopy),
      dbPath_(dbPath),
      defaultsPath_(defaultsPath),
      flags_(flags),
      programFolder_(RunningProgramFolder()) {
    // The suite's schema has no triggers: one in a project file came with the file.
    RefuseStoredTriggers();
    if (workingCopy_) {
        BuildWorkingCopy();
    } else if (FileSize(dbPath_) == 0) {
        MakeSchema(*this, programFolder_ / "create_interp.sql", programFolder_ / "interp_defaults.sql");
    }

    Exec("PRAGMA journal_mode = WAL;");
    Exec("PRAGMA wal_autocheckpoint = 0;");
    Exec("PRAGMA synchronous = OFF;");
    int chunk = 1048576;
    try {
        FileControl("main", 6 /* chunk size */, &chunk);
    } catch (const CError&) {
        // A file layer without chunked growth (the in-memory copy) is not an error.
    }

    // The defaults database is made whole when new (it is the user's, shared by every project), then
    // opened on a connection of its own, kept open until the checks are done. What a make of it that was
    // killed left beside it goes first, whether or not another start made it since.
    RemoveDeadScratchOf(defaultsPath_);
    if (FileSize(defaultsPath_) == 0)
        MakeWhole(defaultsPath_, flags, programFolder_ / "create_globals.sql",
                  programFolder_ / "global_defaults.sql");
    CDatabase defaults(defaultsPath_, flags | DB_OPEN_CREATE);
    AttachDefaults();

    if (appName && appVersion) {
        SVersion version;
        GetVersionFromString(appVersion, version);
        for (const char* schema : {"main", "global_defaults"}) {
            switch (AppCompatible(schema, appName, version, nullptr)) {
                case APP_COMPATIBLE:
                    break;
                case APP_BLACKLISTED:
                    throw CError(-103, "Version of application is blacklisted in this database.", 5, kSource);
                case APP_TOO_OLD:
                    throw CError(-101, "Application version lower than that supported by database", 5,
                                 kSource);
                case APP_NOT_LISTED:
                    throw CError(-101, "Application not in our database version list", 5, kSource);
                default:
                    throw CError(-102,
                                 std::string(schema) == "main" ? dbPath_.string() : defaultsPath_.string(), 4,
                                 kSource);
            }
        }
        appName_ = appName;
    }
    const char* versionApp = appName && appVersion ? appName : "database";
    GetVersionInfo(versionApp, versions_[0], "main");
    GetVersionInfo(versionApp, versions_[1], "global_defaults");
}

void CInterpDatabase::AttachDefaults() {
    auto stmt = Prepare("ATTACH DATABASE ?1 AS global_defaults;");
    Bind(stmt, 1, defaultsPath_.string());
    Step(stmt);
    Finalize(stmt);
}

void CInterpDatabase::BuildWorkingCopy() {
    if (FileSize(dbPath_) == 0) {
        MakeSchema(*this, programFolder_ / "create_interp.sql", programFolder_ / "interp_defaults.sql");
        return;
    }
    // The whole file, so that a save writes back everything it held, what this program does not know
    // included; then what our schema has and the file lacks.
    {
        RawConnection file(dbPath_, DB_OPEN_READONLY);
        Backup(Handle(), "main", file.Handle(), "main");
    }
    AddMissingSchema();
}

void CInterpDatabase::AddMissingSchema() {
    // Our schema with its default rows, made apart and brought in as the schema "factory".
    RawConnection made(":memory:", DB_OPEN_READ);
    MakeSchema(made, programFolder_ / "create_interp.sql", programFolder_ / "interp_defaults.sql");
    Exec("ATTACH DATABASE ':memory:' AS factory;");
    try {
        Backup(Handle(), "factory", made.Handle(), "main");
        CSavePoint add(*this, "add_schema");
        const std::string ourTables =
            "SELECT name FROM factory.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
            "ESCAPE '\\'";
        const std::vector<std::string> missing = TextColumn(
            *this,
            ourTables +
                " AND NOT EXISTS (SELECT 1 FROM main.sqlite_master AS m WHERE m.type = 'table' AND "
                "m.name = factory.sqlite_master.name COLLATE NOCASE) ORDER BY name;",
            "name");
        const std::set<std::string, NoCaseLess> added(missing.begin(), missing.end());
        for (const std::string& table : missing) {
            // The statements come from our own script, as stored by SQLite.
            for (const std::string& sql : TextColumn(
                     *this, "SELECT sql FROM factory.sqlite_master WHERE type = 'table' AND name = ?1;",
                     "sql", table))
                Exec(sql);
            const std::string quoted = QuoteIdentifier(table);
            Exec("INSERT INTO main." + quoted + " SELECT * FROM factory." + quoted + ";");
            for (const std::string& sql : TextColumn(*this,
                                                     "SELECT sql FROM factory.sqlite_master WHERE type = "
                                                     "'index' AND sql IS NOT NULL AND tbl_name = ?1 AND name "
                                                     "COLLATE NOCASE NOT IN (SELECT name FROM "
                                                     "main.sqlite_master);",
                                                     "sql", table))
                Exec(sql);
        }
        for (const std::string& table : TextColumn(*this, ourTables + " ORDER BY name;", "name")) {
            if (added.count(table)) continue;
            std::set<std::string, NoCaseLess> present;
            for (std::string& name :
                 TextColumn(*this, "SELECT name FROM pragma_table_info(?1, 'main');", "name", table))
                present.insert(std::move(name));
            auto columns = Prepare("SELECT name, type, dflt_value FROM pragma_table_info(?1, 'factory');");
            Bind(columns, 1, table);
            std::vector<std::pair<std::string, std::string>> lacking;
            for (Step(columns); Status() == DB_ROW; Step(columns)) {
                const char* name = nullptr;
                const char* type = nullptr;
                const char* fallback = nullptr;
                GetColumn(columns, &name, 0);
                GetColumn(columns, &type, 1);
                GetColumn(columns, &fallback, 2);
                if (!name || present.count(name)) continue;
                std::string definition = type ? type : "";
                if (fallback) definition += std::string(" DEFAULT ") + fallback;
                lacking.emplace_back(name, definition);
            }
            columns.reset();
            for (const auto& [name, definition] : lacking)
                SafeAddColumn(table.c_str(), name.c_str(), definition.c_str());
        }
        add.Release();
    } catch (...) {
        try {
            Exec("DETACH DATABASE factory;");
        } catch (const CError&) {
        }
        throw;
    }
    Exec("DETACH DATABASE factory;");
}

void CInterpDatabase::Close() {
    if (IsClosed()) return;
    if (workingCopy_) SaveTables();
    CDatabase::Close();
}

void CInterpDatabase::ReOpen() {
    CDatabase::ReOpen();
    RefuseStoredTriggers();  // a setting of the connection, which reopening replaced
    // A working copy lives in memory: reopening it means reading the saved file again.
    if (workingCopy_) BuildWorkingCopy();
    AttachDefaults();
}

void CInterpDatabase::SaveTables() {
    if (!workingCopy_) return;
    // The old file stays untouched until the complete new one is on disk.
    const fs::path scratch = ScratchBeside(dbPath_, "-save");
    try {
        VacuumInto(*this, scratch);
        ReplaceDatabaseFile(scratch, dbPath_);
    } catch (...) {
        RemoveScratch(scratch);
        throw;
    }
}

void CInterpDatabase::CopyTables(const fs::path& otherDb) {
    auto attach = Prepare("ATTACH DATABASE ?1 AS disk_file;");
    Bind(attach, 1, otherDb.string());
    Step(attach);
    Finalize(attach);

    auto detach = [this] { Exec("DETACH DATABASE disk_file;"); };
    try {
        CSavePoint copy(*this, "copy_tables");
        std::vector<std::string> tables;
        {
            auto list = Prepare(
                "SELECT d.name, m.name FROM disk_file.sqlite_master AS d "
                "JOIN main.sqlite_master AS m ON m.type = 'table' AND m.name = d.name COLLATE NOCASE "
                "WHERE d.type = 'table' AND d.name NOT LIKE 'sqlite\\_%' ESCAPE '\\';");
            for (Step(list); Status() == DB_ROW; Step(list)) {
                const char* ours = nullptr;
                GetColumn(list, &ours, 1);
                if (ours) tables.emplace_back(ours);
            }
        }
        for (const std::string& table : tables) {
            std::set<std::string, NoCaseLess> ourColumns;
            {
                auto cols = Prepare("SELECT name FROM pragma_table_info(?1, 'main');");
                Bind(cols, 1, table);
                for (Step(cols); Status() == DB_ROW; Step(cols)) {
                    const char* name = nullptr;
                    GetColumn(cols, &name, 0);
                    if (name) ourColumns.insert(name);
                }
            }
            std::string columnList;
            {
                auto cols = Prepare("SELECT name FROM pragma_table_info(?1, 'disk_file');");
                Bind(cols, 1, table);
                for (Step(cols); Status() == DB_ROW; Step(cols)) {
                    const char* name = nullptr;
                    GetColumn(cols, &name, 0);
                    if (!name || !ourColumns.count(name)) continue;
                    if (!columnList.empty()) columnList += ", ";
                    columnList += QuoteIdentifier(name);
                }
            }
            const std::string quoted = QuoteIdentifier(table);
            Exec("DELETE FROM main." + quoted + ";");
            if (!columnList.empty())
                Exec("INSERT INTO main." + quoted + " (" + columnList + ") SELECT " + columnList +
                     " FROM disk_file." + quoted + ";");
        }
        copy.Release();
    } catch (...) {
        try {
            detach();
        } catch (const CError&) {
        }
        throw;
    }
    detach();
}

void CInterpDatabase::PerformUpgrade(const fs::path& dbPath, const fs::path& script) {
    // The script runs on a copy; a script that fails half-way leaves the database as it was.
    const fs::path scratch = ScratchBeside(dbPath, "-upgrade");
    try {
        {
            CDatabase source(dbPath, DB_OPEN_READONLY);
            VacuumInto(source, scratch);
        }
        {
            CDatabase copy(scratch, DB_OPEN_READ);
            copy.RunQueryFile(script);
        }
        ReplaceDatabaseFile(scratch, dbPath);
    } catch (...) {
        RemoveScratch(scratch);
        throw;
    }
}

// --- colour maps and the project's settings row ---

void CInterpDatabase::GetColours() {
    colourMaps_.clear();
    auto stmt = Prepare("SELECT * FROM colour ORDER BY [colour_map_name]");
    while (Step(stmt) == DB_ROW) {
        const char* mapName = nullptr;
        const char* name = nullptr;
        int32_t red = 0, green = 0, blue = 0;
        GetColumn(stmt, &mapName, "colour_map_name");
        GetColumn(stmt, &name, "name");
        GetColumn(stmt, &red, "red");
        GetColumn(stmt, &green, "green");
        GetColumn(stmt, &blue, "blue");
        SColour colour;
        colour.value = static_cast<uint32_t>(red) + 256u * static_cast<uint32_t>(green) +
                       65536u * static_cast<uint32_t>(blue);
        if (name) std::strncpy(colour.name, name, sizeof colour.name - 1);
        std::string key = mapName ? mapName : "";
        if (key.size() > 31) key.resize(31);
        colourMaps_[key].colours.push_back(colour);
    }
}

void CInterpDatabase::GetProjectSettings() {
    auto stmt = Prepare("SELECT * FROM `settings` WHERE project_id = 1");
    if (Step(stmt) != DB_ROW) return;
    const char* name = nullptr;
    int32_t luc = 0;
    GetColumn(stmt, &name, "colour_map_name");
    GetColumn(stmt, &luc, "luc");
    projectColourMap_ = name ? name : "";
    auto it = colourMaps_.find(projectColourMap_);
    if (it != colourMaps_.end()) it->second.luc = luc;
}

void CInterpDatabase::WriteProjectSettings() {
    // Only the project's own colour map and its last-used colour are stored: the settings row holds one
    // map, and writing every map in turn would leave whichever sorts last in its place.
    auto it = colourMaps_.find(projectColourMap_);
    if (it == colourMaps_.end()) return;
    auto stmt = Prepare("UPDATE settings SET colour_map_name = ?1, luc = ?2 WHERE project_id = 1;");
    Bind(stmt, 1, it->first);
    Bind(stmt, 2, static_cast<int32_t>(it->second.luc));
    Step(stmt);
}

namespace {
template <typename Map>
auto FindMap(Map& maps, const char* name) {
    auto it = maps.find(name ? name : "");
    if (it == maps.end()) it = maps.find("default");
    return it;
}
}  // namespace

uint32_t CInterpDatabase::NextColourPreview(const char* mapName) const {
    auto it = FindMap(colourMaps_, mapName);
    if (it == colourMaps_.end() || it->second.colours.empty()) return 0;
    const auto& map = it->second;
    return map.colours[static_cast<size_t>(map.luc + 1) % map.colours.size()].value;
}

uint32_t CInterpDatabase::NextColour(const char* mapName) {
    auto it = FindMap(colourMaps_, mapName);
    if (it == colourMaps_.end() || it->second.colours.empty()) return 0;
    auto& map = it->second;
    map.luc = static_cast<int>(static_cast<size_t>(map.luc + 1) % map.colours.size());
    return map.colours[static_cast<size_t>(map.luc)].value;
}

bool CInterpDatabase::ColourIncrement(uint32_t& colour, const char* mapName) {
    auto it = FindMap(colourMaps_, mapName);
    if (it == colourMaps_.end() || it->second.colours.empty()) return false;
    auto& map = it->second;
    const size_t next = static_cast<size_t>(map.luc + 1) % map.colours.size();
    if (map.colours[next].value != colour) return false;
    map.luc = static_cast<int>(next);
    return true;
}

int CInterpDatabase::GetLucIdx(const char* mapName) const {
    auto it = colourMaps_.find(mapName ? mapName : "");
    return it == colourMaps_.end() ? -1 : it->second.luc;
}

// --- attachment and position-file queries ---

// 1 for a file of the user's own, 0 for the line data, header, position and grid files the program keeps.
#define ORLO_USER_ATTACHMENT_FLAG                                                                      \
    "CAST(CASE WHEN (LOWER(SUBSTR(pathname, -4)) IN ('.hd2', '.dt1', '.dt2', '.ini', '.gp2', '.top', " \
    "'.jql') OR LOWER(SUBSTR(pathname, -3)) = '.hd' OR LOWER(SUBSTR(pathname, -6)) = '.hdraw' OR "     \
    "LOWER(SUBSTR(pathname, -7)) = '.dt1raw' )THEN 0 ELSE 1 END AS bit)"

const char* const CInterpDatabase::_user_attachment_query =
    "SELECT *, " ORLO_USER_ATTACHMENT_FLAG
    " AS attachment FROM file WHERE "
    "owner_type = ?1 AND owner_id = ?2 AND attachment = 1;";
const char* const CInterpDatabase::_all_attachment_query =
    "SELECT *, CAST(CASE WHEN (LOWER(SUBSTR(pathname, -4)) IN ('.hd2', '.dt1', '.dt2') OR "
    "LOWER(SUBSTR(pathname, -3)) = '.hd' OR LOWER(SUBSTR(pathname, -6)) = '.hdraw' OR "
    "LOWER(SUBSTR(pathname, -7)) = '.dt1raw' )THEN 0 ELSE 1 END AS bit) AS attachment FROM file WHERE "
    "owner_type = ?1 AND owner_id = ?2 AND attachment = 1;";
const char* const CInterpDatabase::_position_file_query =
    "SELECT *, CAST(CASE WHEN (LOWER(SUBSTR(pathname, -4)) IN ('.gp2', '.top', '.jql')) THEN 1 ELSE 0 END AS "
    "bit) AS position_file FROM file WHERE owner_type = ?1 AND owner_id = ?2 AND position_file = 1;";

StmtPtr CInterpDatabase::RelatedFileQuery(const char* sql, int32_t ownerType, int32_t ownerId) {
    auto stmt = Prepare(sql);
    Bind(stmt, 1, ownerType);
    Bind(stmt, 2, ownerId);
    Step(stmt);
    return stmt;
}

StmtPtr CInterpDatabase::AttachmentQuery(int32_t ownerType, int32_t ownerId) {
    return RelatedFileQuery(_user_attachment_query, ownerType, ownerId);
}
StmtPtr CInterpDatabase::AllAttachmentQuery(int32_t ownerType, int32_t ownerId) {
    return RelatedFileQuery(_all_attachment_query, ownerType, ownerId);
}
StmtPtr CInterpDatabase::PositionFileQuery(int32_t ownerType, int32_t ownerId) {
    return RelatedFileQuery(_position_file_query, ownerType, ownerId);
}

std::unordered_map<int32_t, CInterpDatabase::SOwnerFiles> CInterpDatabase::OwnerFiles(int32_t ownerType) {
    std::unordered_map<int32_t, SOwnerFiles> owners;
    auto stmt = Prepare("SELECT owner_id, SUM(" ORLO_USER_ATTACHMENT_FLAG
                        "), MAX(LOWER(SUBSTR(pathname, -4)) = '.gps') FROM file WHERE owner_type = ?1 "
                        "GROUP BY owner_id;");
    Bind(stmt, 1, ownerType);
    for (Step(stmt); Status() == DB_ROW; Step(stmt)) {
        int32_t owner = 0, attachments = 0, gps = 0;
        GetColumn(stmt, &owner, 0);
        GetColumn(stmt, &attachments, 1);
        GetColumn(stmt, &gps, 2);
        owners[owner] = {attachments, gps != 0};
    }
    return owners;
}

bool CInterpDatabase::HasAttachment(int32_t ownerType, int32_t ownerId) {
    auto stmt = AttachmentQuery(ownerType, ownerId);
    if (Status() != DB_ROW) return false;
    if (ownerType != FILE_OWNER_COLLECTION) return true;
    // A collection's own folder row is one of its files; only a second row is an attachment.
    return Step(stmt) == DB_ROW;
}

bool CInterpDatabase::HasObservation() {
    auto stmt = Prepare("SELECT * FROM observation");
    return Step(stmt) == DB_ROW;
}

void AddLineLookupIndexes(CDatabase& db, std::ostream& log) {
    // An index changes no row and no table: programs of every version read the file alike, with or
    // without it, so it needs no new version. Each is made only where its table has its columns.
    struct SIndex {
        const char* name;
        const char* table;
        std::vector<const char*> columns;
    };
    static const SIndex kIndexes[] = {
        {"file_pathname", "file", {"pathname"}},
        {"gpr_line_collection_file", "gpr_line", {"collection_id", "gpr_file_id"}},
    };
    for (const SIndex& index : kIndexes) {
        try {
            const std::vector<std::string> present =
                TextColumn(db, "SELECT name FROM pragma_table_info(?1, 'main');", "name", index.table);
            std::string columns;
            bool complete = true;
            for (const char* column : index.columns) {
                complete =
                    complete && std::any_of(present.begin(), present.end(), [&](const std::string& name) {
                        return CompareIgnoringAsciiCase(name, column) == 0;
                    });
                columns += (columns.empty() ? "" : ", ") + std::string(column);
            }
            if (!complete) continue;
            // The names are our own constants, never read from the file.
            db.Exec(std::string("CREATE INDEX IF NOT EXISTS main.") + index.name + " ON " + index.table +
                    " (" + columns + ");");
        } catch (const CError& e) {
            // The look-ups still work without it, only slower: the file is used as it is.
            log << "The index " << index.name << " could not be made: " << e.what() << '\n';
        }
    }
}

}  // namespace Orlo::DB
