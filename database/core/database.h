#pragma once
// The library's only access to SQLite: one connection, prepared statements held through shared handles,
// bound parameters, column reads by index and by name, scripts, file control and version rows.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "utils/core/orlo_error.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;

namespace Orlo::DB {

/// Result codes: SQLite's codes unchanged, plus -1 for failures outside SQLite.
enum EDbCode : int32_t {
    DB_ERROR = -1,
    DB_OK = 0,
    DB_ROW = 100,
    DB_DONE = 101,
};

/// Open-mode bits of a connection.
enum DbOpenFlags : int32_t {
    DB_OPEN_NONE = 0x00,
    DB_OPEN_READONLY = 0x01,
    DB_OPEN_READ = 0x02,
    DB_OPEN_WRITE = 0x04,
    DB_OPEN_CREATE = 0x08,
    DB_OPEN_REPLACE = 0x10,
};
inline DbOpenFlags operator|(DbOpenFlags a, DbOpenFlags b) {
    return static_cast<DbOpenFlags>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

/// Database kinds; SQLite is the only one implemented.
enum db_type : int32_t { DB_TYPE_NONE = 0, DB_TYPE_SQLITE = 1 };

/// A version as four 16-bit parts; written as text "version.release.maintenance.build".
struct SVersion {
    uint16_t build = 0;
    uint16_t maintenance = 0;
    uint16_t release = 0;
    uint16_t version = 0;
};

/// One SQLite connection pointer.
struct SQL_Db {
    sqlite3* db = nullptr;
};

class CDatabase;
/// A processed copy of a line that a report reads in the line's place.
struct SLineReportSource;

/// One prepared statement, owned only through `std::shared_ptr<SQL_Stmt>`. It finalizes its statement
/// when the last handle goes, unless its connection was closed first: closing the connection finalizes
/// every statement of it and empties their handles, so no statement is finalized twice.
class SQL_Stmt {
public:
    SQL_Stmt() = default;
    ~SQL_Stmt();
    SQL_Stmt(const SQL_Stmt&) = delete;
    SQL_Stmt& operator=(const SQL_Stmt&) = delete;

    /// True while the handle holds a statement.
    bool used() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    friend class CDatabase;
    struct Registry;
    struct Columns;
    sqlite3_stmt* stmt_ = nullptr;
    bool done_ = false;  // stepped to its end: further steps answer DB_DONE instead of starting again
    std::weak_ptr<Registry> registry_;
    /// The columns found by name so far, made on the first look-up.
    std::unique_ptr<Columns> columns_;
};

using StmtPtr = std::shared_ptr<SQL_Stmt>;

/// Removes a database file that failed to be written, with the journal and log files SQLite keeps
/// beside it ("-journal", "-wal", "-shm"); links and folders of those names stay. Never throws.
void RemoveDatabaseFile(const std::filesystem::path& file);

/// An SQLite connection. Every failure raises `Orlo::CError` and is also kept as the status code.
/// Not copyable: the object owns its connection and closes it once.
class CDatabase {
public:
    CDatabase(const std::filesystem::path& path, DbOpenFlags flags, db_type kind = DB_TYPE_SQLITE);
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;
    virtual ~CDatabase();

    /// Opens the connection. Every connection runs in SQLite's defensive mode with the schema
    /// untrusted (functions with side effects never run from a stored view or trigger).
    void Open(const std::filesystem::path& path, DbOpenFlags flags, db_type kind);
    /// Turns off the triggers of every database of the connection, attached ones included. The suite's
    /// schema has none, so a trigger in a project file came with the file and must not act on our
    /// updates: the project database (opened directly, or its working copy) calls this on every connection
    /// it opens.
    void RefuseStoredTriggers();
    /// Opens the kept path again with the kept flags; callers close first.
    void ReOpen();
    /// Finalizes every statement of the connection and closes it; does nothing when closed.
    void Close();
    /// Finalizes every statement still open on the connection and empties their handles.
    void FinalizeAll();

    bool operator==(const CDatabase& other) const { return handle_.db == other.handle_.db; }
    bool operator!=(const CDatabase& other) const { return !(*this == other); }
    bool equal(const CDatabase& other) const { return *this == other; }

    int32_t Status() const;
    bool IsClosed() const { return closed_; }
    /// The last inserted row id, cut to 32 bits; -1 without a connection of the SQLite kind.
    int32_t LastRowId() const;

    /// Runs every statement of the text.
    int32_t Exec(const char* sql);
    int32_t Exec(const std::string& sql) { return Exec(sql.c_str()); }
    /// Runs a whole SQL script file with one Exec.
    int RunQueryFile(const std::filesystem::path& path);
    /// Prepares the first statement of the text. A statement of the same text whose handles have all
    /// gone is handed out again, reset and with its parameters cleared, as a fresh one would be (records
    /// run the same few queries for every row, and preparing is the larger part of a short query's
    /// cost); a statement still held is never handed out twice.
    StmtPtr Prepare(const char* sql);
    StmtPtr Prepare(const std::string& sql) { return Prepare(sql.c_str()); }
    /// The row of `table` whose `<table>_id` is id; stepped once (test Status() for DB_ROW). The table
    /// name must be a plain identifier of the schema.
    virtual StmtPtr Find(const char* table, int32_t id);

    // Bound text and bytes are copied by SQLite, so they need not outlive the call. A null text or
    // byte pointer binds nothing: the parameter keeps its value (NULL in a fresh statement).
    int32_t Bind(const StmtPtr& stmt, int index, const void* bytes, int count);
    int32_t Bind(const StmtPtr& stmt, int index, double value);
    int32_t Bind(const StmtPtr& stmt, int index, int32_t value);
    int32_t Bind(const StmtPtr& stmt, int index, int64_t value);
    int32_t Bind(const StmtPtr& stmt, int index, const char* text);
    int32_t Bind(const StmtPtr& stmt, int index, const std::string& text) {
        return Bind(stmt, index, text.c_str());
    }
    /// Binds SQL NULL.
    int32_t BindNull(const StmtPtr& stmt, int index);

    /// Steps once; DB_ROW, DB_DONE and DB_OK are not errors.
    int32_t Step(const StmtPtr& stmt);
    /// Resets a statement for another run, keeping its bindings.
    int32_t Reset(const StmtPtr& stmt);
    /// Finalizes the statement and empties its handle.
    int32_t Finalize(const StmtPtr& stmt);

    int ColumnCount(const StmtPtr& stmt);
    int ColumnType(const StmtPtr& stmt, const char* column);
    int ColumnBytes(const StmtPtr& stmt, const char* column);
    std::string ColumnName(const StmtPtr& stmt, int index);

    // Column reads by name: the first column whose name (prefixed "table." when a table is given)
    // matches without regard to ASCII case.
    int32_t GetColumn(const StmtPtr& stmt, int32_t* value, const char* column, const char* table = nullptr);
    int32_t GetColumn(const StmtPtr& stmt, int64_t* value, const char* column, const char* table = nullptr);
    int32_t GetColumn(const StmtPtr& stmt, double* value, const char* column, const char* table = nullptr);
    /// The text stays owned by the statement until the next step; NULL gives a null pointer.
    int32_t GetColumn(const StmtPtr& stmt, const char** value, const char* column,
                      const char* table = nullptr);
    /// Column 0 of the current row (COUNT queries).
    int32_t GetSingleColumn(const StmtPtr& stmt, int32_t* value);

    /// Prints the rows from the current one on to `out`, "|" after every column and a line end after
    /// every row.
    void ShowRows(const StmtPtr& stmt, std::ostream& out);
    /// Reads version, release, maintenance and build of the current row when Status() is DB_ROW.
    int32_t ReadVersion(const StmtPtr& stmt, SVersion& version);
    int32_t FileControl(const char* database, int request, void* argument);
    /// SQLite's lock level of the database named by the path's text (0 when SQLite does not tell).
    int IsLocked(const std::filesystem::path& path);

    /// Keeps a failure that could not be thrown where it happened (a rollback or a write-back run by a
    /// destructor) until the owner takes it; the first one kept stays, later ones are dropped.
    void KeepDeferredError(const CError& error);
    /// The failure kept by KeepDeferredError, handed out once.
    std::optional<CError> TakeDeferredError();

    /// The processed copy that a report running on this connection has put in the place of the line
    /// with that row id, or null. Every record of the line made on this connection meanwhile (the
    /// project's point report makes its own) reads its data from it.
    std::shared_ptr<const SLineReportSource> LineReportSource(int32_t line) const;
    /// Puts `source` (null: none) in the place of the line's data; the one it replaces.
    std::shared_ptr<const SLineReportSource> ExchangeLineReportSource(
        int32_t line, std::shared_ptr<const SLineReportSource> source);

    /// The sort key of the natural line order: the text before its first digit, then the number at
    /// that digit right-aligned in ten characters.
    static std::string AlphaNumKey(const char* text);
    /// The text before its first decimal digit (the whole text without digits).
    static std::string AlphaPart(const char* text);
    /// The number whose digits start at the first digit; 0 without digits, saturated at INT32_MAX.
    static int32_t NumPart(const char* text);

protected:
    int ColumnType(const StmtPtr& stmt, int index);
    int ColumnBytes(const StmtPtr& stmt, int index);
    int32_t GetColumn(const StmtPtr& stmt, const void** value, int index);
    int32_t GetColumn(const StmtPtr& stmt, double* value, int index);
    int32_t GetColumn(const StmtPtr& stmt, int64_t* value, int index);
    int32_t GetColumn(const StmtPtr& stmt, int32_t* value, int index);
    int32_t GetColumn(const StmtPtr& stmt, const char** value, int index);
    /// Index of the first column matching the name, -1 when none. Each name is matched once per
    /// statement (again after SQLite prepares it anew for a changed schema).
    int FindColumn(const StmtPtr& stmt, const char* column, const char* table);

    sqlite3* Handle() const { return handle_.db; }
    /// Raises the connection's current SQLite error with severity 5.
    [[noreturn]] void Raise(int code, const char* source) const;

private:
    static void DBAlphaNumSort(sqlite3_context* context, int argc, sqlite3_value** argv);
    void RequireDriver(const char* source, const char* message = "No database driver.");
    /// Every Bind: checks the connection, runs the SQLite bind call on the raw statement and raises
    /// its failure, as ReadColumn does for the column reads.
    template <typename BindCall>
    int32_t BindWith(const StmtPtr& stmt, BindCall bind);
    sqlite3_stmt* Raw(const StmtPtr& stmt) const;
    /// A handle that gives the statement back to the pool under `text` when it goes (while the
    /// connection is open and the pool has room); otherwise the statement is finalized.
    StmtPtr Lend(std::unique_ptr<SQL_Stmt> stmt, std::string text);
    /// An idle statement of that text from the pool, or null.
    StmtPtr Reuse(const char* sql);

    SQL_Db handle_;
    int32_t status_ = DB_OK;
    bool closed_ = true;
    std::filesystem::path path_;
    DbOpenFlags flags_ = DB_OPEN_NONE;
    db_type kind_ = DB_TYPE_SQLITE;
    std::shared_ptr<SQL_Stmt::Registry> registry_;
    std::optional<CError> deferred_;
    std::map<int32_t, std::shared_ptr<const SLineReportSource>> report_sources_;
    struct StatementPool;
    /// Idle statements kept for reuse, by text; null while the connection is closed.
    std::shared_ptr<StatementPool> pool_;
};

/// A savepoint on the connection for the life of the object: `Release` keeps the work, leaving without it
/// (an exception) rolls everything back. Savepoints nest, inside or outside a transaction.
class CSavePoint {
public:
    /// `name` must be a plain identifier.
    CSavePoint(CDatabase& db, const char* name);
    CSavePoint(const CSavePoint&) = delete;
    CSavePoint& operator=(const CSavePoint&) = delete;
    ~CSavePoint();
    void Release();

private:
    CDatabase& db_;
    std::string name_;
    bool open_ = true;
};

/// Quotes an identifier for SQL ("name" with inner quotes doubled).
std::string QuoteIdentifier(const std::string& name);
/// True for a plain SQL identifier: letters, digits and underscores, not starting with a digit.
bool IsPlainIdentifier(const std::string& name);

}  // namespace Orlo::DB
