// Writing interpretation geometry: 1,000 and 2,000 polyline shapes of 50 vertices each, through the shape
// records (each write under its savepoint, every vertex row inserted anew) and, on the same data in the
// same run, through bare prepared INSERTs of the same rows. Once into the in-memory working copy and once
// into the project file in one transaction. The label: records / bare (goal: at most 2) and, on the
// larger rows, 2,000 shapes / 1,000 shapes (near 2 when the time grows linearly). The ratios use the best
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

#include "bench/interp_bench.h"
#include "bench/least_work.h"
#include "database/core/interp_database.h"
#include "database/interp/shapes/shape.h"
#include "testing/scratch_dir.h"

using namespace Orlo::DB;
namespace fs = std::filesystem;

namespace {

using namespace InterpBench;

constexpr double kGoal = 2;  // records at most twice the bare statements

enum Mode { WORKING_COPY = 0, FILE_TRANSACTION = 1 };

ProjectFolder& TheFolder() {
    static ProjectFolder folder("orlo-bench-interp");
    return folder;
}

/// Vertex v of shape s: a horizon wandering along the line.
Orlo::S3DPoint Point(int s, int v) {
    return {1.0 + s * 10 + v, 0.0, 20.0 + (v % 7) * 1.5 + s % 13};
}

void WriteBare(CInterpDatabase& db, int shapes, int32_t typeId) {
    auto shape = PrepareShapeInsert(db);
    auto vertex = PrepareVertexInsert(db);
    for (int s = 0; s < shapes; ++s)
        InsertBareShape(db, shape, vertex, typeId, [s](int v) { return Point(s, v); });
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

/// Best records time by mode and shape count, for the growth ratio.
std::map<std::pair<int, int>, double>& BestRecords() {
    static std::map<std::pair<int, int>, double> best;
    return best;
}

/// Writes the shapes into a fresh database; returns the CPU seconds of the writing and the vertex rows
/// written, and gives the wall-clock seconds.
std::pair<double, int32_t> WriteOnce(Way way, Mode mode, int shapes, double& wallSeconds) {
    auto db = TheFolder().OpenFresh(mode == WORKING_COPY);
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

/// One row per mode and size; the records against the bare statements.
void BM_WriteShapes(benchmark::State& state) {
    const auto mode = static_cast<Mode>(state.range(0));
    const int shapes = static_cast<int>(state.range(1));
    const auto half = BestRecords().find({mode, shapes / 2});
    BestRecords()[{mode, shapes}] = CompareWithBare(
        state, int64_t{shapes} * kVertices,
        [&](Way way, double& wall) { return WriteOnce(way, mode, shapes, wall); }, kGoal,
        half != BestRecords().end() ? &half->second : nullptr);
}

}  // namespace

// 1,000 shapes before 2,000, so that the larger row can give the growth ratio.
BENCHMARK(BM_WriteShapes)
    ->ArgNames({"file", "shapes"})
    ->Args({WORKING_COPY, 1000})
    ->Args({WORKING_COPY, 2000})
    ->Args({FILE_TRANSACTION, 1000})
    ->Args({FILE_TRANSACTION, 2000})
    ->Iterations(Orlo::Bench::Runs(9))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
