/*
 * Wraps one SQLite connection: it opens and restricts it, then prepares, binds, steps and reads
 * statements, throwing CError on most failures and keeping the latest result code in status_. The
 * registry lists the live statements so that Close can finalize them and empty their handles,
 * while the pool keeps released statements by text for the next Prepare of the same text. Open
 * makes both anew and Close drops them; handles refer to them only weakly, so a handle may outlive
 * its connection. Reading a row takes a Step first, then GetColumn by index or by a name that
 * FindColumn resolves.
 */
#include "database/core/database.h"

#include <sqlite3.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <ostream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/core/work_probe.h"

namespace Orlo::DB {

// The statements prepared on one connection. Closing the connection finalizes them all and empties
// their handles; a handle released later then has nothing left to finalize.
struct SQL_Stmt::Registry {
    // Plain pointers without ownership: a statement has to take itself out before it is destroyed,
    // or FinalizeAll would write through a dangling pointer.
    std::set<SQL_Stmt*> statements;
};

// The names looked up on one statement, as spelled, each with the index it found (-1: none). Records ask
// for the same few names in the same order on every row, so a search starts after the name found last.
// SQLite prepares a statement anew when the schema changes, and the columns of "SELECT *" may change with
// it: the names are then matched again.
struct SQL_Stmt::Columns {
    // SQLite's count of re-preparations starts at 0, so -1 never matches and the first lookup
    // records the real count.
    int prepared = -1;
    std::vector<std::pair<std::string, int>> found;
    std::size_t next = 0;
};

SQL_Stmt::~SQL_Stmt() {
    // An empty handle has nothing to finalize, and whoever emptied it has already seen to its
    // registry entry.
    if (!stmt_) return;
    if (auto registry = registry_.lock()) registry->statements.erase(this);
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

// Statements whose last handle went while reuse was on, reset and unbound, by their text. A statement
// comes back here only from the deleter of the one handle that took it out.
struct CDatabase::StatementPool {
    // Several statements of one text can be idle at once, when their handles were out together.
    // The transparent comparison lets Reuse search by a string_view without building a string.
    std::map<std::string, std::vector<std::unique_ptr<SQL_Stmt>>, std::less<>> idle;
    std::size_t count = 0;
};

namespace {

/// Idle statements kept at most; past that a released statement is finalized, as without reuse.
constexpr std::size_t kPooledStatements = 256;

// SQLITE_ROW and SQLITE_DONE are how a step reports a row or the end, so they count as success
// beside SQLITE_OK.
bool IsSuccess(int code) {
    return code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE;
}

}  // namespace

// Doubles each quote inside the name, as SQL asks: a"b becomes "a""b", and the inner quote cannot
// end the identifier.
std::string QuoteIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// ASCII digits may not come first, and the empty name is refused. Reading the bytes as unsigned
// keeps std::isalnum within its domain, since a negative char other than EOF would be undefined
// behaviour.
bool IsPlainIdentifier(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '_')) return false;
    return true;
}

CSavePoint::CSavePoint(CDatabase& db, const char* name) : db_(db), name_(name ? name : "") {
    // The name goes into the SQL unquoted, so only a plain identifier may pass; a null name became
    // empty and is refused too. A constructor that throws runs no destructor, so no rollback
    // follows for a savepoint that was never set.
    if (!IsPlainIdentifier(name_))
        throw CError(-1, "Not a savepoint name: " + name_, 5, "Orlo::DB::CSavePoint");
    db_.Exec("SAVEPOINT " + name_ + ";");
}

void CSavePoint::Release() {
    if (!open_) return;
    db_.Exec("RELEASE " + name_ + ";");
    // Cleared only after RELEASE succeeded: if Exec throws, the savepoint still counts as open and
    // the destructor rolls it back.
    open_ = false;
}

CSavePoint::~CSavePoint() {
    if (!open_ || db_.IsClosed()) return;
    try {
        // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; the RELEASE
        // after it takes it off.
        db_.Exec("ROLLBACK TO " + name_ + "; RELEASE " + name_ + ";");
    } catch (const CError& e) {
        // A destructor cannot throw: the connection keeps the failure for its owner.
        db_.KeepDeferredError(CError(e.Code(), "Rolling back " + name_ + " failed: " + e.what(), e.Severity(),
                                     "Orlo::DB::CSavePoint"));
    }
}

CDatabase::CDatabase(const std::filesystem::path& path, DbOpenFlags flags, db_type kind)
    : path_(path), flags_(flags), kind_(kind) {
    Open(path, flags, kind);
}

CDatabase::~CDatabase() {
    Close();
}

void CDatabase::Open(const std::filesystem::path& path, DbOpenFlags flags, db_type kind) {
    if (kind != DB_TYPE_SQLITE) {
        status_ = DB_ERROR;
        kind_ = DB_TYPE_NONE;
        throw CError(-1, "Unimplemented database type.", 5, "Orlo::DB::CDatabase::Open");
    }
    // Opening again on an open object would orphan its connection and the statements on it.
    Close();
    kind_ = kind;
    int sqliteFlags = 0;
    // DB_OPEN_READ alone also asks for a writable connection; a read-only one comes from
    // DB_OPEN_READONLY, which SQLite does not accept together with the read-write flag. Without
    // DB_OPEN_CREATE or DB_OPEN_REPLACE a missing file is an error.
    if (flags & (DB_OPEN_READ | DB_OPEN_WRITE)) sqliteFlags |= SQLITE_OPEN_READWRITE;
    if (flags & DB_OPEN_CREATE) sqliteFlags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (flags & DB_OPEN_REPLACE) {
        sqliteFlags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        std::error_code ec;
        std::filesystem::remove(path, ec);  // a missing file is no error
        if (ec) {
            status_ = DB_ERROR;
            throw CError(-1, "Cannot replace " + path.string() + ": " + ec.message(), 5,
                         "Orlo::DB::CDatabase::Open");
        }
    }
    if (flags & DB_OPEN_READONLY) sqliteFlags |= SQLITE_OPEN_READONLY;

    sqlite3* db = nullptr;
    // sqlite3_open_v2 takes the file name as UTF-8, whatever narrow encoding the platform uses for
    // paths.
    const std::u8string utf8 = path.u8string();
    const std::string name(reinterpret_cast<const char*>(utf8.c_str()), utf8.size());
    const int rc = sqlite3_open_v2(name.c_str(), &db, sqliteFlags, nullptr);
    status_ = rc;
    if (rc != SQLITE_OK) {
        // A failed open usually still returns a connection, which holds the message and must be
        // closed. The text is copied first, because it belongs to that connection.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        message += " file: ";
        message += name;
        if (message.size() > 511) message.resize(511);
        sqlite3_close_v2(db);
        throw CError(rc, message, 5, "Orlo::DB::CDatabase::Open");
    }
    // Whatever a stored schema holds may not corrupt the file or reach outside it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // The suite's databases hold no views, so one came with the file: a view in place of a table we read
    // may run without end (a recursive query that never stops). Every use of one fails instead.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // The object takes the connection over only now; a throw further up leaves it without one,
    // since Close has already let go of the previous connection.
    handle_.db = db;
    closed_ = false;
    // A fresh registry and pool for each connection: handles from an earlier one point weakly to
    // the old pair and cannot enter statements into these.
    registry_ = std::make_shared<SQL_Stmt::Registry>();
    pool_ = std::make_shared<StatementPool>();
    // Makes the natural sort key callable from SQL. Being declared deterministic, equal input must
    // give equal keys, which SQLite may rely on to save calls.
    sqlite3_create_function_v2(db, "DBAlphaNumSort", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               &CDatabase::DBAlphaNumSort, nullptr, nullptr, nullptr);
}

void CDatabase::RefuseStoredTriggers() {
    // The setting belongs to the connection, so it has to be made again after each Open; without a
    // connection the call does nothing.
    if (handle_.db) sqlite3_db_config(handle_.db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
}

void RemoveDatabaseFile(const std::filesystem::path& file) {
    // The suffix is appended to the whole name, so x.sdb also removes x.sdb-wal. Links and folders
    // stay because symlink_status does not follow links, and errors are passed over: a caller that
    // needs the files gone has to check.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::filesystem::path companion = file;
        companion += suffix;
        std::error_code ec;
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(companion, ec)))
            std::filesystem::remove(companion, ec);
    }
}

void CDatabase::ReOpen() {
    Open(path_, flags_, kind_);
}

void CDatabase::Close() {
    if (closed_ || !handle_.db) return;
    // Must come before the close: with statements outstanding, sqlite3_close_v2 only marks the
    // connection and keeps it alive until the last of them is finalized.
    FinalizeAll();
    status_ = sqlite3_close_v2(handle_.db);
    handle_.db = nullptr;
    // Dropping the registry and pool expires the weak pointers in handles still out, so releasing
    // one later neither looks for an entry nor returns to a pool.
    registry_.reset();
    pool_.reset();
    closed_ = true;
}

void CDatabase::FinalizeAll() {
    if (kind_ != DB_TYPE_SQLITE || !handle_.db) return;
    // Idle statements go first: destroying them finalizes them and takes them out of the registry,
    // so the loop below meets just those whose handles are still out.
    if (pool_) {
        pool_->idle.clear();
        pool_->count = 0;
    }
    if (registry_) {
        for (SQL_Stmt* s : registry_->statements) {
            sqlite3_finalize(s->stmt_);
            // The caller's handle stays valid as an object but is now empty: Step on it throws,
            // and its destructor does nothing.
            s->stmt_ = nullptr;
        }
        registry_->statements.clear();
    }
    while (sqlite3_stmt* stray = sqlite3_next_stmt(handle_.db, nullptr)) sqlite3_finalize(stray);
}

int32_t CDatabase::Status() const {
    return kind_ == DB_TYPE_SQLITE ? status_ : DB_ERROR;
}

int32_t CDatabase::LastRowId() const {
    if (kind_ != DB_TYPE_SQLITE || !handle_.db) return DB_ERROR;
    // Zero until a row has been inserted on this connection. The 64-bit rowid is narrowed, so ids
    // have to fit in 32 bits.
    return static_cast<int32_t>(sqlite3_last_insert_rowid(handle_.db));
}

void CDatabase::Raise(int code, const char* source) const {
    // The message is that of the connection's latest call, so no other SQLite call may come
    // between the failure and Raise.
    throw CError(code, handle_.db ? sqlite3_errmsg(handle_.db) : sqlite3_errstr(code), 5, source);
}

void CDatabase::RequireDriver(const char* source, const char* message) {
    if (kind_ == DB_TYPE_SQLITE && handle_.db) return;
    status_ = DB_ERROR;
    throw CError(-1, message, 5, source);
}

sqlite3_stmt* CDatabase::Raw(const StmtPtr& stmt) const {
    // A null or emptied handle yields a null statement, which sqlite3_reset accepts as nothing to
    // do and sqlite3_column_count answers with 0.
    return stmt ? stmt->stmt_ : nullptr;
}

int32_t CDatabase::Exec(const char* sql) {
    if (kind_ != DB_TYPE_SQLITE || !handle_.db) {
        status_ = DB_ERROR;
        throw CError(-1, "No database driver", 3, "Orlo::DB::CDatabase::Exec");
    }
    NoteWork(EWork::kStatement);
    char* error = nullptr;
    // Runs each statement of the text in turn, which the savepoint rollback relies on, and stops
    // at the first that fails; what ran before it stays in effect unless a transaction covers it.
    // With no callback, result rows are dropped.
    status_ = sqlite3_exec(handle_.db, sql, nullptr, nullptr, &error);
    if (status_ != SQLITE_OK) {
        // SQLite allocated the message, so it is copied before it is freed and before the throw.
        std::string message = error ? error : sqlite3_errstr(status_);
        sqlite3_free(error);
        throw CError(status_, message, 5, "Orlo::DB::CDatabase::Exec");
    }
    return status_;
}

int CDatabase::RunQueryFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        status_ = DB_ERROR;
        throw CError(-1, "Error opening file: " + path.string(), 5, "database");
    }
    std::ostringstream text;
    // An empty file only sets the stream's fail bit; the text stays empty and there is no
    // statement to run.
    text << in.rdbuf();
    return Exec(text.str());
}

StmtPtr CDatabase::Prepare(const char* sql) {
    RequireDriver("Orlo::DB::CDatabase::Prepare");
    NoteWork(EWork::kStatement);
    // With a pool, the handle's deleter gives the statement back for reuse; without one, the plain
    // shared handle below finalizes it when its last copy goes.
    if (pool_ && sql) {
        if (StmtPtr reused = Reuse(sql)) return reused;
        auto stmt = std::make_unique<SQL_Stmt>();
        // Only the first statement of the text is compiled, because the pointer to the rest is
        // passed as null.
        status_ = sqlite3_prepare_v2(handle_.db, sql, -1, &stmt->stmt_, nullptr);
        if (status_ != SQLITE_OK) Raise(status_, "Orlo::DB::CDatabase::Prepare");
        // Empty text or a mere comment compiles to no statement without an error. Such a handle is
        // neither registered nor pooled, and Step on it throws.
        if (!stmt->stmt_) return StmtPtr(std::move(stmt));
        stmt->registry_ = registry_;
        registry_->statements.insert(stmt.get());
        return Lend(std::move(stmt), sql);
    }
    auto stmt = std::make_shared<SQL_Stmt>();
    status_ = sqlite3_prepare_v2(handle_.db, sql, -1, &stmt->stmt_, nullptr);
    if (status_ != SQLITE_OK) Raise(status_, "Orlo::DB::CDatabase::Prepare");
    if (stmt->stmt_) {
        stmt->registry_ = registry_;
        registry_->statements.insert(stmt.get());
    }
    return stmt;
}

StmtPtr CDatabase::Lend(std::unique_ptr<SQL_Stmt> stmt, std::string text) {
    // Held weakly, so that a handle still out after Close does not keep the pool alive.
    std::weak_ptr<StatementPool> pool = pool_;
    return StmtPtr(stmt.release(), [pool = std::move(pool), text = std::move(text)](SQL_Stmt* released) {
        // Ownership is taken at once, so every way out that does not pool the statement finalizes
        // it and removes its registry entry.
        std::unique_ptr<SQL_Stmt> owned(released);
        const std::shared_ptr<StatementPool> kept = pool.lock();
        // The connection was closed (finalizing the statement), or the pool is full.
        if (!kept || !owned->stmt_ || kept->count >= kPooledStatements) return;
        // A statement left on a row would keep its read open: it waits as a new one would, reset and
        // without bindings.
        sqlite3_reset(owned->stmt_);
        // A reset alone keeps the bound values; the next user could otherwise run with a parameter
        // it forgot to bind, and copied texts and blobs would stay in memory.
        sqlite3_clear_bindings(owned->stmt_);
        owned->done_ = false;
        try {
            kept->idle[text].push_back(std::move(owned));
            // Counted only after the insertion succeeded, so the count does not include a
            // statement that was dropped.
            ++kept->count;
        } catch (const std::bad_alloc&) {
            // Not kept: the statement is finalized as without reuse.
        }
    });
}

StmtPtr CDatabase::Reuse(const char* sql) {
    const auto found = pool_->idle.find(std::string_view(sql));
    if (found == pool_->idle.end()) return nullptr;
    // The statement released last is taken first. From here this function owns it, so the early
    // return below finalizes an outdated one and Prepare compiles the text again.
    std::unique_ptr<SQL_Stmt> stmt = std::move(found->second.back());
    found->second.pop_back();
    --pool_->count;
    // Empty lists are removed because the lookup above takes the last element of a found list
    // unchecked.
    if (found->second.empty()) pool_->idle.erase(found);
    // A statement this connection has marked as outdated by a change of its schema is prepared afresh.
    if (!stmt->used() || sqlite3_expired(stmt->stmt_)) return nullptr;
    status_ = SQLITE_OK;
    // The same object gets a new handle and deleter for its next round, and its cached column
    // names stay with it.
    return Lend(std::move(stmt), sql);
}

StmtPtr CDatabase::Find(const char* table, int32_t id) {
    // A table name cannot be bound as a parameter, so it is checked before it becomes part of the
    // text.
    if (!table || !IsPlainIdentifier(table)) {
        status_ = DB_ERROR;
        throw CError(-1, std::string("Not a table of the schema: ") + (table ? table : ""), 5,
                     "Orlo::DB::CDatabase::Find");
    }
    // The id is bound, so that one text serves every row of the table.
    const std::string sql = "SELECT * FROM " + QuoteIdentifier(table) + " WHERE " +
                            QuoteIdentifier(std::string(table) + "_id") + " = ?1";
    // For table "line" and id 7 the text is SELECT * FROM "line" WHERE "line_id" = ?1, with 7
    // bound to it.
    auto stmt = Prepare(sql);
    Bind(stmt, 1, id);
    // The handle is returned already stepped: Status() is DB_ROW when the row exists and DB_DONE
    // when it does not, so callers look at it before reading columns.
    Step(stmt);
    return stmt;
}

// Common path of the Bind overloads: checks the connection, makes the call and throws on failure.
// SQLite refuses to bind to a statement that was stepped and not reset, so Reset comes before new
// values.
template <typename BindCall>
int32_t CDatabase::BindWith(const StmtPtr& stmt, BindCall bind) {
    RequireDriver("Orlo::DB::CDatabase::Bind");
    status_ = bind(Raw(stmt));
    if (status_ != SQLITE_OK) Raise(status_, "Orlo::DB::CDatabase::Bind");
    return status_;
}

int32_t CDatabase::Bind(const StmtPtr& stmt, int index, const void* bytes, int count) {
    // A null pointer binds nothing: the parameter keeps its earlier value and the previous status
    // is returned. BindNull is the way to store NULL.
    if (!bytes) return Status();
    return BindWith(
        stmt, [&](sqlite3_stmt* s) { return sqlite3_bind_blob(s, index, bytes, count, SQLITE_TRANSIENT); });
}

int32_t CDatabase::Bind(const StmtPtr& stmt, int index, double value) {
    return BindWith(stmt, [&](sqlite3_stmt* s) { return sqlite3_bind_double(s, index, value); });
}

int32_t CDatabase::Bind(const StmtPtr& stmt, int index, int32_t value) {
    return BindWith(stmt, [&](sqlite3_stmt* s) { return sqlite3_bind_int(s, index, value); });
}

int32_t CDatabase::Bind(const StmtPtr& stmt, int index, int64_t value) {
    return BindWith(stmt, [&](sqlite3_stmt* s) { return sqlite3_bind_int64(s, index, value); });
}

int32_t CDatabase::Bind(const StmtPtr& stmt, int index, const char* text) {
    // As with blobs, null text leaves the parameter alone. Other text is read up to its ending
    // zero and copied by SQLite, so the caller's buffer may go right after the call.
    if (!text) return Status();
    return BindWith(stmt,
                    [&](sqlite3_stmt* s) { return sqlite3_bind_text(s, index, text, -1, SQLITE_TRANSIENT); });
}

int32_t CDatabase::BindNull(const StmtPtr& stmt, int index) {
    return BindWith(stmt, [&](sqlite3_stmt* s) { return sqlite3_bind_null(s, index); });
}

int32_t CDatabase::Step(const StmtPtr& stmt) {
    RequireDriver("Orlo::DB::CDatabase::Step");
    NoteWork(EWork::kStatement);
    if (!Raw(stmt)) {
        status_ = SQLITE_MISUSE;
        throw CError(status_, "Step on an empty statement handle", 5, "Orlo::DB::CDatabase::Step");
    }
    // SQLite would start a finished statement over, running an INSERT a second time; here it keeps
    // answering DB_DONE until Reset.
    if (stmt->done_) return status_ = DB_DONE;
    status_ = sqlite3_step(Raw(stmt));
    if (status_ == DB_DONE) stmt->done_ = true;
    if (!IsSuccess(status_)) Raise(status_, "Orlo::DB::CDatabase::Step");
    return status_;
}

int32_t CDatabase::Reset(const StmtPtr& stmt) {
    RequireDriver("Orlo::DB::CDatabase::Reset");
    // Cleared before the call, because sqlite3_reset reports the error of the last failed step
    // again: the throw below can follow although the statement is reset. Bindings are kept.
    if (stmt) stmt->done_ = false;
    status_ = sqlite3_reset(Raw(stmt));
    if (status_ != SQLITE_OK) Raise(status_, "Orlo::DB::CDatabase::Reset");
    return status_;
}

int32_t CDatabase::Finalize(const StmtPtr& stmt) {
    RequireDriver("Orlo::DB::CDatabase::Finalize", "No database driver");
    if (!stmt || !stmt->stmt_) return status_ = SQLITE_OK;
    // Removed and emptied before a possible throw, so neither FinalizeAll nor the handle's
    // destructor finalizes it a second time; the pool's deleter drops an empty statement as well.
    if (registry_) registry_->statements.erase(stmt.get());
    status_ = sqlite3_finalize(stmt->stmt_);
    stmt->stmt_ = nullptr;
    if (status_ != SQLITE_OK) Raise(status_, "Orlo::DB::CDatabase::Finalize");
    return status_;
}

int CDatabase::ColumnCount(const StmtPtr& stmt) {
    RequireDriver("Orlo::DB::CDatabase::ColumnCount");
    return sqlite3_column_count(Raw(stmt));
}

// Resolves a result column's name to its index, or -1, through a cache on the statement, so that
// SQLite's names are compared only the first time a name is sought.
int CDatabase::FindColumn(const StmtPtr& stmt, const char* column, const char* table) {
    const int count = ColumnCount(stmt);
    // Records read every column by name for every row: the name sought is put together without the heap.
    constexpr std::size_t kLongest = 511;
    char buffer[kLongest];
    std::size_t used = 0;
    const auto append = [&](const char* text) {
        // Stops at 511 bytes: a longer name is cut without an error and compared by its beginning.
        for (; text && *text && used < kLongest; ++text) buffer[used++] = *text;
    };
    // With a table the name sought is "table.column", so the query has to give its result columns
    // such names for a match.
    if (table && *table) {
        append(table);
        append(".");
    }
    append(column);
    const std::string_view sought(buffer, used);
    sqlite3_stmt* raw = Raw(stmt);
    if (!raw) return -1;

    if (!stmt->columns_) stmt->columns_ = std::make_unique<SQL_Stmt::Columns>();
    SQL_Stmt::Columns& columns = *stmt->columns_;
    // The last argument 0 reads the counter without resetting it, so a later change still shows as
    // a difference.
    const int prepared = sqlite3_stmt_status(raw, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (prepared != columns.prepared) {
        columns.found.clear();
        columns.next = 0;
        columns.prepared = prepared;
    }
    const std::size_t known = columns.found.size();
    // Starts at the name after the last hit and wraps round: with three names known and next at 2,
    // the order is 2, 0, 1. With none known the loop does not run, so the remainder is never taken
    // by zero.
    for (std::size_t n = 0; n < known; ++n) {
        const std::size_t at = (columns.next + n) % known;
        // Compared exactly as spelled; another casing of the same column gets an entry of its own
        // with the same index.
        if (columns.found[at].first == sought) {
            columns.next = at + 1;
            return columns.found[at].second;
        }
    }
    int index = -1;
    // The first match wins when several result columns share a name.
    for (int i = 0; i < count && index < 0; ++i) {
        const char* name = sqlite3_column_name(raw, i);
        if (name && EqualsIgnoringAsciiCase(name, sought)) index = i;
    }
    // A miss is stored too, as -1, so asking for an absent column on every row does not search all
    // the columns again.
    columns.found.emplace_back(std::string(sought), index);
    columns.next = known + 1;
    return index;
}

int CDatabase::ColumnType(const StmtPtr& stmt, int index) {
    // The type code replaces the last result in status_, so Status() must be read before this call
    // if the outcome of a Step still matters.
    status_ = sqlite3_column_type(Raw(stmt), index);
    return status_;
}

int CDatabase::ColumnType(const StmtPtr& stmt, const char* column) {
    const int index = FindColumn(stmt, column, nullptr);
    if (index < 0) {
        status_ = DB_ERROR;
        throw CError(-1, "No matching column in call to ColumnType", 3, "Orlo::DB::CDatabase::ColumnType");
    }
    return ColumnType(stmt, index);
}

int CDatabase::ColumnBytes(const StmtPtr& stmt, int index) {
    // Bytes, not characters, and without a text's ending zero; NULL gives 0. The length also
    // replaces the last result in status_.
    status_ = sqlite3_column_bytes(Raw(stmt), index);
    return status_;
}

int CDatabase::ColumnBytes(const StmtPtr& stmt, const char* column) {
    const int index = FindColumn(stmt, column, nullptr);
    if (index < 0)
        throw CError(status_, "No matching column in call to ColumnBytes.", 3,
                     "Orlo::DB::CDatabase::ColumnBytes");
    return ColumnBytes(stmt, index);
}

std::string CDatabase::ColumnName(const StmtPtr& stmt, int index) {
    RequireDriver("Orlo::DB::CDatabase::ColumnName", "No database driver");
    const char* name = sqlite3_column_name(Raw(stmt), index);
    if (!name) throw CError(status_, sqlite3_errmsg(handle_.db), 5, "Orlo::DB::CDatabase::ColumnName");
    return name;
}

namespace {
// SQLite's column calls return values, not result codes, so failure is read from the connection
// afterwards. Right after a Step that found a row this is SQLITE_ROW, which GetColumn passes on;
// another statement run in between changes it.
template <typename Read>
int32_t ReadColumn(sqlite3* db, int32_t& status, Read read) {
    read();
    status = sqlite3_errcode(db);
    if (!IsSuccess(status)) throw CError(status, sqlite3_errmsg(db), 3, "Orlo::DB::CDatabase::GetColumn");
    return status;
}
}  // namespace

int32_t CDatabase::GetColumn(const StmtPtr& stmt, const void** value, int index) {
    RequireDriver("Orlo::DB::CDatabase::GetColumn", "No database driver");
    // The bytes belong to SQLite and last until the statement is stepped, reset or finalized, or
    // the column is converted. NULL and an empty blob both give a null pointer.
    return ReadColumn(handle_.db, status_, [&] { *value = sqlite3_column_blob(Raw(stmt), index); });
}

int32_t CDatabase::GetColumn(const StmtPtr& stmt, double* value, int index) {
    RequireDriver("Orlo::DB::CDatabase::GetColumn", "No database driver");
    return ReadColumn(handle_.db, status_, [&] { *value = sqlite3_column_double(Raw(stmt), index); });
}

int32_t CDatabase::GetColumn(const StmtPtr& stmt, int64_t* value, int index) {
    RequireDriver("Orlo::DB::CDatabase::GetColumn", "No database driver");
    return ReadColumn(handle_.db, status_, [&] { *value = sqlite3_column_int64(Raw(stmt), index); });
}

// A stored 4278190080 (0xFF000000) arrives as -16777216, the same 32 bits.
int32_t CDatabase::GetColumn(const StmtPtr& stmt, int32_t* value, int index) {
    RequireDriver("Orlo::DB::CDatabase::GetColumn", "No database driver");
    // The low 32 bits of SQLite's 64-bit integer, as the 32-bit reads of stored colours expect.
    return ReadColumn(handle_.db, status_, [&] {
        *value = static_cast<int32_t>(static_cast<uint32_t>(sqlite3_column_int64(Raw(stmt), index)));
    });
}

int32_t CDatabase::GetColumn(const StmtPtr& stmt, const char** value, int index) {
    RequireDriver("Orlo::DB::CDatabase::GetColumn", "No database driver");
    return ReadColumn(handle_.db, status_,
                      [&] { *value = reinterpret_cast<const char*>(sqlite3_column_text(Raw(stmt), index)); });
}

namespace {
[[noreturn]] void NoSuchColumn() {
    throw CError(-1, "No such collumn referenced in query", 3, "Orlo::DB::CDatabase::GetColumn");
}
}  // namespace

// The lookup by name comes first, and a missing column throws before the value is written; the
// read itself is left to the overload by index.
int32_t CDatabase::GetColumn(const StmtPtr& stmt, int32_t* value, const char* column, const char* table) {
    const int index = FindColumn(stmt, column, table);
    if (index < 0) NoSuchColumn();
    return GetColumn(stmt, value, index);
}

int32_t CDatabase::GetColumn(const StmtPtr& stmt, int64_t* value, const char* column, const char* table) {
    const int index = FindColumn(stmt, column, table);
    if (index < 0) NoSuchColumn();
    return GetColumn(stmt, value, index);
}

int32_t CDatabase::GetColumn(const StmtPtr& stmt, double* value, const char* column, const char* table) {
    const int index = FindColumn(stmt, column, table);
    if (index < 0) NoSuchColumn();
    return GetColumn(stmt, value, index);
}

int32_t CDatabase::GetColumn(const StmtPtr& stmt, const char** value, const char* column, const char* table) {
    const int index = FindColumn(stmt, column, table);
    if (index < 0) NoSuchColumn();
    return GetColumn(stmt, value, index);
}

int32_t CDatabase::GetSingleColumn(const StmtPtr& stmt, int32_t* value) {
    return GetColumn(stmt, value, 0);
}

void CDatabase::ShowRows(const StmtPtr& stmt, std::ostream& out) {
    // The current row is printed before the first Step, so the statement has to stand on a row
    // already.
    do {
        const int count = ColumnCount(stmt);
        for (int i = 0; i < count; ++i) {
            switch (sqlite3_column_type(Raw(stmt), i)) {
                case SQLITE_INTEGER: {
                    int32_t v = 0;
                    // Only SQLITE_ROW prints. Integers go through the 32-bit read, so larger ones
                    // show their low 32 bits.
                    if (GetColumn(stmt, &v, i) == DB_ROW) out << v;
                    break;
                }
                case SQLITE_FLOAT: {
                    double v = 0;
                    if (GetColumn(stmt, &v, i) == DB_ROW) out << v;
                    break;
                }
                case SQLITE_TEXT: {
                    const char* v = nullptr;
                    if (GetColumn(stmt, &v, i) == DB_ROW && v) out << v;
                    break;
                }
                default:
                    break;
            }
            // Ends each column, also one that prints nothing such as NULL or a blob: the row 3,
            // NULL, "ab" becomes 3||ab|.
            out << "|";
        }
        out << std::endl;
    } while (Step(stmt) == DB_ROW);
}

int32_t CDatabase::ReadVersion(const StmtPtr& stmt, SVersion& version) {
    // Relies on status_ still being that of the Step on this statement. Without a row the version
    // is left as it was.
    if (Status() != DB_ROW) return Status();
    int32_t v = 0, r = 0, m = 0, b = 0;
    GetColumn(stmt, &v, "version");
    GetColumn(stmt, &r, "release");
    GetColumn(stmt, &m, "maintenance");
    GetColumn(stmt, &b, "build");
    // Assigned only after all four reads, so a missing column throws with the version unchanged.
    // Each number keeps its low 16 bits.
    version.version = static_cast<uint16_t>(v);
    version.release = static_cast<uint16_t>(r);
    version.maintenance = static_cast<uint16_t>(m);
    version.build = static_cast<uint16_t>(b);
    return Status();
}

int32_t CDatabase::FileControl(const char* database, int request, void* argument) {
    RequireDriver("Orlo::DB::CDatabase::FileControl", "No database driver");
    status_ = sqlite3_file_control(handle_.db, database, request, argument);
    // The request's code may come from the file layer with no error recorded on the connection,
    // whose message is then "not an error". Such a code is returned instead of thrown, so callers
    // check the result.
    if (status_ != SQLITE_OK && std::string(sqlite3_errmsg(handle_.db)) != "not an error")
        Raise(status_, "Orlo::DB::CDatabase::FileControl");
    return status_;
}

int CDatabase::IsLocked(const std::filesystem::path& path) {
    int level = 0;
    if (kind_ == DB_TYPE_SQLITE && handle_.db)
        sqlite3_file_control(handle_.db, path.string().c_str(), SQLITE_FCNTL_LOCKSTATE, &level);
    return level;
}

void CDatabase::KeepDeferredError(const CError& error) {
    // The first failure is kept and later ones are dropped until TakeDeferredError empties the
    // place.
    if (!deferred_) deferred_ = error;
}

std::shared_ptr<const SLineReportSource> CDatabase::LineReportSource(int32_t line) const {
    const auto it = report_sources_.find(line);
    return it == report_sources_.end() ? nullptr : it->second;
}

std::shared_ptr<const SLineReportSource> CDatabase::ExchangeLineReportSource(
    int32_t line, std::shared_ptr<const SLineReportSource> source) {
    const auto it = report_sources_.find(line);
    if (it == report_sources_.end()) {
        // A null source for a line without an entry stores nothing, so lookups need not expect
        // null entries from here.
        if (source) report_sources_.emplace(line, std::move(source));
        return nullptr;
    }
    // Taken out before the entry is overwritten or erased. Passing the returned source back in
    // restores the former state, null meaning no entry.
    auto previous = std::move(it->second);
    if (source)
        it->second = std::move(source);
    else
        report_sources_.erase(it);
    return previous;
}

std::optional<CError> CDatabase::TakeDeferredError() {
    std::optional<CError> taken = std::move(deferred_);
    // An optional that was moved from still holds a value; without the reset, KeepDeferredError
    // would refuse the next failure.
    deferred_.reset();
    return taken;
}

std::string CDatabase::AlphaPart(const char* text) {
    return std::string(TextBeforeFirstDigit(text ? text : ""));
}

int32_t CDatabase::NumPart(const char* text) {
    return FirstNumberIn(text ? text : "");
}

std::string CDatabase::AlphaNumKey(const char* text) {
    return FirstNumberNaturalKey(text ? text : "");
}

void CDatabase::DBAlphaNumSort(sqlite3_context* context, int argc, sqlite3_value** argv) {
    // NULL in gives NULL out, so such rows sort as SQL sorts NULL and not as an empty text.
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const std::string key = AlphaNumKey(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    // The key is local to this call, so SQLite is told to make its own copy.
    sqlite3_result_text(context, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace Orlo::DB
