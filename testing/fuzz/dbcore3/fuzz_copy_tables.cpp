// Copying the tables of a database file that came from someone else (an imported older project) into
// the project database: whatever the file holds, nothing crashes and our schema stays whole.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "database/core/interp_database.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
namespace fs = std::filesystem;

namespace {

// One database, built with our own schema, takes in the tables of each input file in turn, and
// after each attempt the schema is checked for three tables. Inputs are written beside it as
// other.sdb, and the copy may succeed or be refused, but the check runs either way. The database
// lives as long as the process, so what one input leaves in it is still there for the next. The
// log is declared before the database that is given it, so it is destroyed after it.
struct Target {
    fs::path dir = fs::temp_directory_path() / ("orlo-fuzz-copy-" + std::to_string(getpid()));
    std::ostringstream log;
    std::unique_ptr<CInterpDatabase> db;

    Target() {
        fs::create_directories(dir);
        db = std::make_unique<CInterpDatabase>(dir / "interp.sdb", dir / "defaults.sqlite",
                                               DB_OPEN_READ | DB_OPEN_CREATE, log, true);
    }
    ~Target() {
        // The database must be closed before its folder is removed under it. The error code keeps
        // the removal from throwing out of a destructor.
        db.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Target& TheTarget() {
    static Target target;
    return target;
}

// Builds a seed from nothing: a leftover file would make the CREATE TABLE statements fail. The
// journal mode is set before the statements so that their content ends up in the one file, with no
// write-ahead log beside it.
void WriteSeed(const fs::path& file, const char* sql) {
    std::error_code ec;
    fs::remove(file, ec);
    CDatabase db(file, DB_OPEN_READ | DB_OPEN_CREATE);
    db.Exec("PRAGMA journal_mode = DELETE;");
    db.Exec(sql);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("ORLO_FUZZ_SEED_DIR");
    if (!folder) return 0;
    WriteSeed(fs::path(folder) / "seed_files.sdb",
              "CREATE TABLE file (file_id INTEGER PRIMARY KEY, owner_type INTEGER, owner_id INTEGER, "
              "pathname TEXT);"
              "INSERT INTO file VALUES (1, 1, 1, 'LINE01.DT1'), (2, 2, 1, 'Grid A');");
    // Doubled quotes stand for one quote inside an SQL name, so the table is really called x";
    // DROP TABLE file; -- and a column has a similar name. If a copy put such a name between
    // quotes without doubling them again, the name would end early and the rest would run as SQL,
    // dropping our file table.
    WriteSeed(fs::path(folder) / "seed_hostile.sdb",
              "CREATE TABLE \"x\"\"; DROP TABLE file; --\" (a);"
              "CREATE TABLE layer (layer_id INTEGER PRIMARY KEY, \"name\"\"; DROP TABLE file; --\" TEXT, "
              "name TEXT);"
              "INSERT INTO layer (name) VALUES ('a');");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Target& target = TheTarget();
    const fs::path other = target.dir / "other.sdb";
    {
        // The inner block closes the stream, so all bytes are on disk before the copy opens the
        // file. Truncation keeps the tail of a longer earlier input out.
        std::ofstream out(other, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        target.db->CopyTables(other);
    } catch (const std::bad_alloc&) {
    } catch (const Orlo::CError&) {
        // A file that is no database, or a broken one, is refused.
    }
    // The main prefix limits the count to our own database, leaving out attached ones. Should no
    // row be read, the count stays 0 and aborts as well.
    auto stmt = target.db->Prepare(
        "SELECT COUNT(*) FROM main.sqlite_master WHERE type = 'table' AND name IN ('file', 'layer', "
        "'version')");
    target.db->Step(stmt);
    int32_t tables = 0;
    target.db->GetSingleColumn(stmt, &tables);
    if (tables != 3) std::abort();
    return 0;
}
