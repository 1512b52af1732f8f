// The interpretation file beside a line: whatever it holds, its import into a fresh copy of a project
// either stores what it reports or nothing at all, never crashes, never recurses without bound, and lets
// only the library's CError or bad_alloc leave. Everything it writes lies in a private folder that goes
// with the process.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "database/core/interp_database.h"
#include "database/records/lines/gpr_line.h"
#include "testing/fuzz_private_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"

using namespace Orlo::DB;
namespace fs = std::filesystem;

namespace {

const fs::path& Dir() {
    return Orlo::Testing::FuzzPrivateDir("fuzz_int_import");
}

int32_t& LineId() {
    static int32_t id = 0;
    return id;
}

int32_t Count(CDatabase& db, const char* sql) {
    auto stmt = db.Prepare(sql);
    int32_t n = -1;
    if (db.Step(stmt) == DB_ROW) db.GetSingleColumn(stmt, &n);
    return n;
}

/// The project every input is imported into: the lineset "Coll" with its line "L" of 30 traces of 64
/// samples.
void MakeProject() {
    Orlo::change_directory here(Dir());
    std::ostringstream log;
    CInterpDatabase made(Dir() / "empty.sdb", Dir() / "GlobalDefaults.sqlite", DB_OPEN_READ | DB_OPEN_CREATE,
                         log);
    made.Exec(
        "INSERT INTO file (owner_type, owner_id, pathname) VALUES (2, 1, 'Coll');"
        "INSERT INTO collection (collection_id, project_id, name, type, file_id) "
        "VALUES (1, 1, 'Coll', 1, last_insert_rowid());");
    fs::create_directories(Dir() / "Coll" / "L");
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 30;
    o.samples = 64;
    o.layers = 0;
    o.hyperbolas = 0;
    Orlo::Testing::WriteSyntheticLine(Dir() / "Coll" / "L" / "L", o);
    LineId() = CDBGprLine(made, 1, "L\\L.HD").Id();
    made.Close();
}

void Seed(const char* dir, const char* name, const std::string& text) {
    std::ofstream(fs::path(dir) / name, std::ios::binary) << text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MakeProject();
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        Seed(
            dir, "seed_items",
            R"([{"fill_color": [255, 128, 0], "interp_type": 1, "name": "Rebar", "observations": [)"
            R"({"sample_number": 12.5, "trace_number": 7}, {"vertices": [{"sample_number": 3, "trace_number": 2},)"
            R"( {"sample_number": 4, "trace_number": 1}]}]},)"
            R"( {"fill_color": [1, 2, 3], "interp_type": 2, "name": "Layer", "observations": [{"vertices": [)"
            R"({"sample_number": 30, "trace_number": 1}, {"sample_number": 31, "trace_number": 29.5}]}]},)"
            R"( {"fill_color": [0, 0, 0], "interp_type": 6, "name": "Fiducial", "observations": [)"
            R"({"sample_number": 0, "trace_number": 4, "name": "F4"}]},)"
            R"( {"fill_color": [0, 0, 0], "interp_type": 3, "name": "Other", "observations": []}])");
        Seed(
            dir, "seed_out_of_range",
            R"({"a": {"fill_color": [9, 9, 9], "interp_type": 1, "name": "P", "observations": [)"
            R"({"sample_number": 1e20, "trace_number": 2.1e9}, {"sample_number": -1, "trace_number": 3},)"
            R"( {"sample_number": 1e999, "trace_number": "nan"}, {"sample_number": "\u0031", "trace_number": 1}]}})");
        Seed(dir, "seed_nested", std::string(70, '[') + std::string(70, ']'));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path project = Dir() / "interp.sdb";
    std::error_code ec;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(project.string() + suffix, ec);
    fs::copy_file(Dir() / "empty.sdb", project, fs::copy_options::overwrite_existing, ec);
    if (ec) return 0;
    std::ofstream(Dir() / "Coll" / "L" / "L.int", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Orlo::change_directory here(Dir());
    std::ostringstream log;
    try {
        CInterpDatabase db(project, Dir() / "GlobalDefaults.sqlite", DB_OPEN_READ | DB_OPEN_WRITE, log);
        db.LoadGlobalData();
        CDBGprLine line(db, LineId());
        const SInterpFileImport result = line.ImportInterpFile();
        // All of the file or nothing: what is stored is what the result reports.
        const int32_t stored = Count(db, "SELECT COUNT(*) FROM observation");
        if (stored != (result.imported ? result.observations : 0)) std::abort();
    } catch (const Orlo::CError&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
