// A project database opened straight from a project file: whatever the file holds, opening it, changing
// it and saving it must not crash, only the library's CError may leave, and what its schema stores
// (triggers writing to other tables) never acts on our updates.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "database/core/interp_database.h"
#include "testing/fuzz_private_dir.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
namespace fs = std::filesystem;

namespace {

const fs::path& Dir() {
    return Orlo::Testing::FuzzPrivateDir("fuzz_project_db");
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A project database made by the suite, with `sql` run on it through a plain connection.
std::string ProjectWith(const char* sql) {
    const fs::path file = Dir() / "seed.sdb";
    std::error_code ec;
    fs::remove(file, ec);
    std::ostringstream log;
    { CInterpDatabase made(file, Dir() / "GlobalDefaults.sqlite", DB_OPEN_READ | DB_OPEN_CREATE, log); }
    {
        CDatabase db(file, DB_OPEN_READ | DB_OPEN_WRITE);
        db.Exec("PRAGMA journal_mode = DELETE;");
        if (sql) db.Exec(sql);
    }
    std::string bytes = ReadAll(file);
    fs::remove(file, ec);
    return bytes;
}

int32_t Number(CDatabase& db, const char* sql) {
    auto stmt = db.Prepare(sql);
    if (db.Step(stmt) != DB_ROW) return -1;
    int32_t n = -1;
    db.GetSingleColumn(stmt, &n);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Dir();
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        std::ofstream(fs::path(dir) / "seed_project", std::ios::binary) << ProjectWith(nullptr);
        std::ofstream(fs::path(dir) / "seed_trigger", std::ios::binary) << ProjectWith(
            "CREATE TABLE victim (n INTEGER); INSERT INTO victim VALUES (0);"
            "CREATE TRIGGER t AFTER INSERT ON settings BEGIN UPDATE victim SET n = n + 1; END;");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path file = Dir() / "interp.sdb";
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::error_code ec;
        fs::remove(file.string() + suffix, ec);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::ostringstream log;
    const fs::path defaults = Dir() / "GlobalDefaults.sqlite";
    try {
        CInterpDatabase db(file, defaults, DB_OPEN_READ | DB_OPEN_WRITE, log);
        const int32_t before = Number(db, "SELECT n FROM victim");
        db.Exec("INSERT INTO settings (colour_map_name) VALUES ('fuzz');");
        // A stored trigger may have been planted; it must not have run.
        if (Number(db, "SELECT n FROM victim") != before) std::abort();
    } catch (const Orlo::CError&) {
    }
    try {
        CInterpDatabase copy(file, defaults, DB_OPEN_READ | DB_OPEN_WRITE, log, true);
        const int32_t before = Number(copy, "SELECT n FROM victim");
        copy.Exec("INSERT INTO settings (colour_map_name) VALUES ('copy');");
        if (Number(copy, "SELECT n FROM victim") != before) std::abort();
        copy.Close();
    } catch (const Orlo::CError&) {
    }
    return 0;
}
