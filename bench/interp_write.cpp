// Writing one interpretation with its observations: 1,000 and 2,000 polyline observations of 50 vertices
// each (2,000 make 100,000 vertices) on one line, written into the project file in one transaction
// through the interpretation record (its savepoint, each observation's own savepoint, shape, line and
// row, then the bounds) and, on the same data in the same run, through bare prepared INSERTs of the same
// rows. Counters: x_bare (record / bare, target at most 3) and x_half (2,000 / 1,000 observations, near
// 2 when the time grows linearly). The ratios use the best CPU time of the writing thread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/records/gpr_line.h"
#include "database/records/line_settings.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic_line.h"
#include "utils/files/orlo_file.h"

using namespace Orlo::DB;
namespace fs = std::filesystem;

namespace {

// Both ways write this many vertices per observation, and the row check multiplies by it: 1,000
// observations must leave 50,000 vertex rows.
constexpr int kVertices = 50;
enum Way { BARE = 0, RECORDS = 1 };

/// An empty project with the lineset "Coll" and its line "LINE01", copied afresh for every write.
struct Folder {
    // Stays the first member: the paths below are built from it, and members initialise in order
    // of declaration.
    Orlo::Testing::ScratchDir dir{"orlo-bench-interp-write"};
    fs::path empty = dir / "empty.sdb";
    fs::path db = dir / "interp.sdb";
    fs::path defaults = dir / "GlobalDefaults.sqlite";
    std::ostringstream log;
    // Row id of the line in the template file; it holds in every copy, so both ways refer to the
    // same line.
    int32_t lineId = 0;
    Folder() {
        Orlo::change_directory here(dir.path());
        CInterpDatabase made(empty, defaults, DB_OPEN_READ | DB_OPEN_CREATE, log);
        // The second INSERT takes its file_id from the row the first has just added, so their
        // order matters.
        made.Exec(
            "INSERT INTO file (owner_type, owner_id, pathname) VALUES (2, 1, 'Coll');"
            "INSERT INTO collection (collection_id, project_id, name, type, file_id) "
            "VALUES (1, 1, 'Coll', 1, last_insert_rowid());");
        fs::create_directories(dir / "Coll" / "LINE01");
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 200;
        o.samples = 16;
        o.layers = 0;
        o.hyperbolas = 0;
        Orlo::Testing::WriteSyntheticLine(dir / "Coll" / "LINE01" / "LINE01", o);
        lineId = CDBGprLine(made, 1, "LINE01\\LINE01.HD").Id();
        // Closed before OpenFresh copies the file, so that each copy starts from a finished
        // database.
        made.Close();
    }
};

Folder& TheFolder() {
    // Built at the first call, which falls into the uncounted warm-up write, and kept until the
    // program ends.
    static Folder folder;
    return folder;
}

std::unique_ptr<CInterpDatabase> OpenFresh() {
    Folder& f = TheFolder();
    // Replaces the file of the previous write, so rows never pile up between runs. The previous
    // connection is gone by then, as WriteOnce owns it and drops it on return.
    fs::copy_file(f.empty, f.db, fs::copy_options::overwrite_existing);
    return std::make_unique<CInterpDatabase>(f.db, f.defaults, DB_OPEN_READ | DB_OPEN_WRITE, f.log, false);
}

/// Vertex v of observation s: a horizon wandering along the line.
Orlo::S3DPoint Point(int s, int v) {
    // Depends on s and v alone, so both ways store the same data. Observation 14, vertex 8 gives x
    // = 1 + 1.4 + 8 = 10.4 and z = 20 + 1.5 + 1 = 22.5.
    return {1.0 + s * 0.1 + v, 0.0, 20.0 + (v % 7) * 1.5 + s % 13};
}

// Inserts parents before children, since each child row needs the id of its parent. It opens no
// transaction itself; WriteOnce has begun one.
void WriteBare(CInterpDatabase& db, int observations, int32_t typeId, int32_t lineId) {
    auto interp = db.Prepare(
        "INSERT INTO interpretation (interpretation_id, shape_type_id, layer, name, description, "
        "active_line_settings_id, inactive_line_settings_id, display, report, user_edit) VALUES (NULL, ?2, "
        "?3, "
        "?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    // Parameters left unbound, here ?3, ?5 and ?8 to ?10, go in as NULL.
    db.Bind(interp, 2, typeId);
    db.Bind(interp, 4, "Horizon");
    db.Bind(interp, 6, int32_t{1});
    db.Bind(interp, 7, int32_t{0});
    db.Step(interp);
    // Read at once, because the next INSERT on this connection changes the last row id.
    const int32_t interpId = db.LastRowId();
    auto shape = db.Prepare("INSERT INTO shape (shape_type_id) VALUES (?1);");
    auto vertex = db.Prepare(
        "INSERT INTO vertice (vertice_id, shape_id, x, y, z, sequence) VALUES (NULL, ?2, ?3, ?4, ?5, ?6);");
    auto observation = db.Prepare(
        "INSERT INTO observation (observation_id, interpretation_id, title, comment, shape_id, gps_id, "
        "gpr_line_id, trace_num, sample_num) VALUES (NULL, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    for (int s = 0; s < observations; ++s) {
        db.Bind(shape, 1, typeId);
        db.Step(shape);
        // SQLite takes new bindings only on a statement that has been reset, so every Step in the
        // loops is followed by a Reset.
        db.Reset(shape);
        const int32_t shapeId = db.LastRowId();
        for (int v = 0; v < kVertices; ++v) {
            const Orlo::S3DPoint p = Point(s, v);
            db.Bind(vertex, 2, shapeId);
            db.Bind(vertex, 3, p.x);
            db.Bind(vertex, 4, p.y);
            db.Bind(vertex, 5, p.z);
            db.Bind(vertex, 6, v);
            db.Step(vertex);
            db.Reset(vertex);
        }
        db.Bind(observation, 2, interpId);
        db.Bind(observation, 3, "o");
        db.Bind(observation, 5, shapeId);
        db.Bind(observation, 6, int32_t{0});
        db.Bind(observation, 7, lineId);
        db.Bind(observation, 8, 1.0);
        db.Bind(observation, 9, 0.0);
        db.Step(observation);
        db.Reset(observation);
    }
    // One UPDATE after all observations matches the record's final bounds step. The values are
    // plain zeros: the bare way pays for the statement, not for working out extents.
    auto bounds = db.Prepare(
        "UPDATE interpretation SET bound_min_x = ?2, bound_max_x = ?3, bound_min_y = ?4, bound_max_y = ?5, "
        "bound_min_z = ?6, bound_max_z = ?7 WHERE interpretation_id = ?1");
    db.Bind(bounds, 1, interpId);
    for (int i = 2; i <= 7; ++i) db.Bind(bounds, i, 0.0);
    db.Step(bounds);
}

// Called before the clocks start, so building the objects does not count towards the records time.
std::shared_ptr<CInterpretation> MakeInterp(CInterpDatabase& db, int observations, int32_t lineId) {
    auto interp = std::make_shared<CInterpretation>(db, "Horizon", "");
    interp->SetShapeType("Polyline", false);
    interp->SetLineSettings(SLineSettings{}, nullptr, false);
    std::vector<Orlo::S3DPoint> points(kVertices);
    std::vector<Orlo::S3DPoint*> pointers;
    // The pointers stay valid because points is never resized; each observation refills the same
    // 50 points before its shape is built.
    for (auto& p : points) pointers.push_back(&p);
    for (int s = 0; s < observations; ++s) {
        for (int v = 0; v < kVertices; ++v) points[static_cast<size_t>(v)] = Point(s, v);
        // Handed over as a raw pointer and not deleted here; WriteOnce calls DeleteAllObservations
        // once the timing is over.
        auto* o = new CObservation(db);
        o->SetLine(lineId);
        o->SetTitle("o", nullptr);
        o->SetShape(CShape(db, "Polyline", pointers));
        interp->AddObservation(o, false);
    }
    return interp;
}

// Counts user and system time of the calling thread only; work done on another thread would not
// show.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Outlives a single benchmark row, so that a later row can look up the time of half its size.
std::map<int, double>& BestRecords() {
    static std::map<int, double> best;
    return best;
}

/// Writes into a fresh file in one transaction; returns the CPU seconds and the vertex rows written.
std::pair<double, int32_t> WriteOnce(Way way, int observations, double& wallSeconds) {
    // Declared before db, so the database is closed before the former folder is restored.
    Orlo::change_directory here(TheFolder().dir.path());
    auto db = OpenFresh();
    const int32_t typeId = CShapeType(*db, "Polyline").Id();
    const int32_t lineId = TheFolder().lineId;
    std::shared_ptr<CInterpretation> interp;
    if (way == RECORDS) interp = MakeInterp(*db, observations, lineId);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadSeconds();
    // Inside this transaction the record's savepoints are nested; without it, releasing each
    // outermost savepoint would commit by itself. COMMIT lies within the timing, so its file
    // writes count.
    db->Exec("BEGIN;");
    if (way == BARE)
        WriteBare(*db, observations, typeId, lineId);
    else
        interp->Write(false);
    db->Exec("COMMIT;");
    const double cpu = ThreadSeconds() - cpuStart;
    wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (interp) interp->DeleteAllObservations();
    // The join counts only vertices whose shape an observation refers to, so a shape left without
    // its observation makes the total fall short.
    auto count = db->Prepare(
        "SELECT COUNT(*) FROM vertice, observation WHERE vertice.shape_id = observation.shape_id");
    db->Step(count);
    int32_t rows = 0;
    db->GetSingleColumn(count, &rows);
    return {cpu, rows};
}

void BM_WriteInterpretation(benchmark::State& state) {
    const int observations = static_cast<int>(state.range(0));
    double wall = 0;
    WriteOnce(BARE, observations, wall);  // warms the allocator and the file cache, not counted
    WriteOnce(RECORDS, observations, wall);
    double bestBare = 1e300, bestRecords = 1e300;
    bool rowsRight = true;
    for (auto _ : state) {
        const auto [bare, bareRows] = WriteOnce(BARE, observations, wall);
        const auto [records, recordRows] = WriteOnce(RECORDS, observations, wall);
        // The second WriteOnce has overwritten the bare way's wall time, so this reports the
        // records.
        state.SetIterationTime(wall);
        bestBare = std::min(bestBare, bare);
        bestRecords = std::min(bestRecords, records);
        rowsRight =
            rowsRight && bareRows == observations * kVertices && recordRows == observations * kVertices;
    }
    if (!rowsRight) state.SkipWithError("wrong number of vertex rows");
    // Stored for the row of twice the size: 2,000 finds 1,000, while 1,000 looks for 500, finds
    // nothing and shows no x_half.
    BestRecords()[observations] = bestRecords;
    state.counters["bare_cpu_ms"] = bestBare * 1e3;
    state.counters["records_cpu_ms"] = bestRecords * 1e3;
    state.counters["x_bare"] = bestRecords / bestBare;
    auto half = BestRecords().find(observations / 2);
    if (half != BestRecords().end()) state.counters["x_half"] = bestRecords / half->second;
    // Items are vertices of one way: 5 iterations of 2,000 observations count as 500,000.
    state.SetItemsProcessed(state.iterations() * observations * kVertices);
}

}  // namespace

// 1,000 observations before 2,000, so that the larger row can give the growth ratio.
BENCHMARK(BM_WriteInterpretation)
    ->ArgName("observations")
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
