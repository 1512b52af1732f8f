// Writing interpretation geometry: 1,000 and 2,000 polyline shapes of 50 vertices each, through the shape
// records (each write under its savepoint, every vertex row inserted anew) and, on the same data in the
// same run, through bare prepared INSERTs of the same rows. Once into the in-memory working copy and once
// into the project file in one transaction. Counters: x_bare (records / bare, target at most 2) and
// x_half (2,000 shapes / 1,000 shapes, near 2 when the time grows linearly). The ratios use the best
// CPU time of the writing thread (system time of the file writes included), which a machine busy with
// other work disturbs far less than the wall-clock time the rows show.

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
#include "database/interp/shape.h"
#include "testing/scratch_dir.h"

using namespace Orlo::DB;
namespace fs = std::filesystem;

namespace {

constexpr int kVertices = 50;
enum Mode { WORKING_COPY = 0, FILE_TRANSACTION = 1 };
enum Way { BARE = 0, RECORDS = 1 };

struct Folder {
    Orlo::Testing::ScratchDir dir{"orlo-bench-interp"};
    fs::path empty = dir / "empty.sdb";
    fs::path db = dir / "interp.sdb";
    fs::path defaults = dir / "GlobalDefaults.sqlite";
    std::ostringstream log;
    Folder() {
        CInterpDatabase made(empty, defaults, DB_OPEN_READ | DB_OPEN_CREATE, log);
        made.Close();
    }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

/// A project database with no shapes yet: the working copy of the empty file, or the file itself.
std::unique_ptr<CInterpDatabase> OpenFresh(Mode mode) {
    Folder& f = TheFolder();
    fs::copy_file(f.empty, f.db, fs::copy_options::overwrite_existing);
    return std::make_unique<CInterpDatabase>(f.db, f.defaults, DB_OPEN_READ | DB_OPEN_WRITE, f.log,
                                             mode == WORKING_COPY);
}

/// Vertex v of shape s: a horizon wandering along the line.
Orlo::S3DPoint Point(int s, int v) {
    return {1.0 + s * 10 + v, 0.0, 20.0 + (v % 7) * 1.5 + s % 13};
}

void WriteBare(CInterpDatabase& db, int shapes, int32_t typeId) {
    auto shape = db.Prepare("INSERT INTO shape (shape_type_id) VALUES (?1);");
    auto vertex = db.Prepare(
        "INSERT INTO vertice (vertice_id, shape_id, x, y, z, sequence) VALUES (NULL, ?2, ?3, ?4, ?5, ?6);");
    for (int s = 0; s < shapes; ++s) {
        db.Bind(shape, 1, typeId);
        db.Step(shape);
        db.Reset(shape);
        const int32_t id = db.LastRowId();
        for (int v = 0; v < kVertices; ++v) {
            const Orlo::S3DPoint p = Point(s, v);
            db.Bind(vertex, 2, id);
            db.Bind(vertex, 3, p.x);
            db.Bind(vertex, 4, p.y);
            db.Bind(vertex, 5, p.z);
            db.Bind(vertex, 6, v);
            db.Step(vertex);
            db.Reset(vertex);
        }
    }
}

std::vector<CShape> MakeShapes(CInterpDatabase& db, int shapes) {
    std::vector<CShape> made;
    made.reserve(static_cast<size_t>(shapes));
    std::vector<Orlo::S3DPoint> points(kVertices);
    std::vector<Orlo::S3DPoint*> pointers;
    for (auto& p : points) pointers.push_back(&p);
    for (int s = 0; s < shapes; ++s) {
        for (int v = 0; v < kVertices; ++v) points[static_cast<size_t>(v)] = Point(s, v);
        made.emplace_back(db, "Polyline", pointers);
    }
    return made;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

/// Best records time by mode and shape count, for the growth ratio.
std::map<std::pair<int, int>, double>& BestRecords() {
    static std::map<std::pair<int, int>, double> best;
    return best;
}

/// Writes the shapes into a fresh database; returns the CPU seconds of the writing and the vertex rows
/// written, and gives the wall-clock seconds.
std::pair<double, int32_t> WriteOnce(Way way, Mode mode, int shapes, double& wallSeconds) {
    auto db = OpenFresh(mode);
    const int32_t typeId = CShapeType(*db, "Polyline").Id();
    std::vector<CShape> made;
    if (way == RECORDS) made = MakeShapes(*db, shapes);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadSeconds();
    if (mode == FILE_TRANSACTION) db->Exec("BEGIN;");
    if (way == BARE)
        WriteBare(*db, shapes, typeId);
    else
        for (const CShape& shape : made) shape.Write();
    if (mode == FILE_TRANSACTION) db->Exec("COMMIT;");
    const double cpu = ThreadSeconds() - cpuStart;
    wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto count = db->Prepare("SELECT COUNT(*) FROM vertice");
    db->Step(count);
    int32_t rows = 0;
    db->GetSingleColumn(count, &rows);
    return {cpu, rows};
}

/// One row per mode and size: each iteration writes the shapes both ways, bare first, so that both see
/// the same state of the machine; the row's time is that of the records.
void BM_WriteShapes(benchmark::State& state) {
    const auto mode = static_cast<Mode>(state.range(0));
    const int shapes = static_cast<int>(state.range(1));
    double wall = 0;
    WriteOnce(BARE, mode, shapes, wall);  // warms the allocator and the file cache, not counted
    WriteOnce(RECORDS, mode, shapes, wall);
    double bestBare = 1e300, bestRecords = 1e300;
    bool rowsRight = true;
    for (auto _ : state) {
        const auto [bare, bareRows] = WriteOnce(BARE, mode, shapes, wall);
        const auto [records, recordRows] = WriteOnce(RECORDS, mode, shapes, wall);
        state.SetIterationTime(wall);
        bestBare = std::min(bestBare, bare);
        bestRecords = std::min(bestRecords, records);
        rowsRight = rowsRight && bareRows == shapes * kVertices && recordRows == shapes * kVertices;
    }
    if (!rowsRight) state.SkipWithError("wrong number of vertex rows");
    BestRecords()[{mode, shapes}] = bestRecords;
    state.counters["bare_cpu_ms"] = bestBare * 1e3;
    state.counters["records_cpu_ms"] = bestRecords * 1e3;
    state.counters["x_bare"] = bestRecords / bestBare;
    auto half = BestRecords().find({mode, shapes / 2});
    if (half != BestRecords().end()) state.counters["x_half"] = bestRecords / half->second;
    state.SetItemsProcessed(state.iterations() * shapes * kVertices);
}

}  // namespace

// 1,000 shapes before 2,000, so that the larger row can give the growth ratio.
BENCHMARK(BM_WriteShapes)
    ->ArgNames({"file", "shapes"})
    ->Args({WORKING_COPY, 1000})
    ->Args({WORKING_COPY, 2000})
    ->Args({FILE_TRANSACTION, 1000})
    ->Args({FILE_TRANSACTION, 2000})
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
