// Writing one interpretation with its observations: 1,000 and 2,000 polyline observations of 50 vertices
// each (2,000 make 100,000 vertices) on one line, written into the project file in one transaction
// through the interpretation record (its savepoint, each observation's own savepoint, shape, line and
// row, then the bounds) and, on the same data in the same run, through bare prepared INSERTs of the same
// rows. The label: record / bare (goal: at most 3) and, on the larger row, 2,000 / 1,000 observations
// (near 2 when the time grows linearly). The ratios use the best CPU time of the writing thread.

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
#include "database/interp/interpretation.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lines/line_settings.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/files/orlo_file.h"

using namespace Orlo::DB;
namespace fs = std::filesystem;

namespace {

using namespace InterpBench;

constexpr double kGoal = 3;  // the record at most three times the bare statements

/// An empty project with the lineset "Coll" and its line "LINE01", copied afresh for every write.
struct Folder {
    int32_t lineId = 0;
    ProjectFolder project{"orlo-bench-interp-write", [this](CInterpDatabase& made) {
                              AddLineset(made);
                              lineId = AddLine(made, fs::current_path(), "LINE01", 200, 16);
                          }};
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

/// Vertex v of observation s: a horizon wandering along the line.
Orlo::S3DPoint Point(int s, int v) {
    return {1.0 + s * 0.1 + v, 0.0, 20.0 + (v % 7) * 1.5 + s % 13};
}

void WriteBare(CInterpDatabase& db, int observations, int32_t typeId, int32_t lineId) {
    auto interp = db.Prepare(
        "INSERT INTO interpretation (interpretation_id, shape_type_id, layer, name, description, "
        "active_line_settings_id, inactive_line_settings_id, display, report, user_edit) VALUES (NULL, ?2, "
        "?3, "
        "?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    db.Bind(interp, 2, typeId);
    db.Bind(interp, 4, "Horizon");
    db.Bind(interp, 6, int32_t{1});
    db.Bind(interp, 7, int32_t{0});
    db.Step(interp);
    const int32_t interpId = db.LastRowId();
    auto shape = PrepareShapeInsert(db);
    auto vertex = PrepareVertexInsert(db);
    auto observation = db.Prepare(
        "INSERT INTO observation (observation_id, interpretation_id, title, comment, shape_id, gps_id, "
        "gpr_line_id, trace_num, sample_num) VALUES (NULL, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    for (int s = 0; s < observations; ++s) {
        const int32_t shapeId =
            InsertBareShape(db, shape, vertex, typeId, [s](int v) { return Point(s, v); });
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
    auto bounds = db.Prepare(
        "UPDATE interpretation SET bound_min_x = ?2, bound_max_x = ?3, bound_min_y = ?4, bound_max_y = ?5, "
        "bound_min_z = ?6, bound_max_z = ?7 WHERE interpretation_id = ?1");
    db.Bind(bounds, 1, interpId);
    for (int i = 2; i <= 7; ++i) db.Bind(bounds, i, 0.0);
    db.Step(bounds);
}

std::shared_ptr<CInterpretation> MakeInterp(CInterpDatabase& db, int observations, int32_t lineId) {
    auto interp = std::make_shared<CInterpretation>(db, "Horizon", "");
    interp->SetShapeType("Polyline", false);
    interp->SetLineSettings(SLineSettings{}, nullptr, false);
    std::vector<Orlo::S3DPoint> points(kVertices);
    std::vector<Orlo::S3DPoint*> pointers;
    for (auto& p : points) pointers.push_back(&p);
    for (int s = 0; s < observations; ++s) {
        for (int v = 0; v < kVertices; ++v) points[static_cast<size_t>(v)] = Point(s, v);
        auto o = std::make_unique<CObservation>(db);
        o->SetLine(lineId);
        o->SetTitle("o", nullptr);
        o->SetShape(CShape(db, "Polyline", pointers));
        interp->AddObservation(std::move(o), false);
    }
    return interp;
}

std::map<int, double>& BestRecords() {
    static std::map<int, double> best;
    return best;
}

/// Writes into a fresh file in one transaction; returns the CPU seconds and the vertex rows written.
std::pair<double, int32_t> WriteOnce(Way way, int observations, double& wallSeconds) {
    Orlo::change_directory here(TheFolder().project.dir.path());
    auto db = TheFolder().project.OpenFresh();
    const int32_t typeId = CShapeType(*db, "Polyline").Id();
    const int32_t lineId = TheFolder().lineId;
    std::shared_ptr<CInterpretation> interp;
    if (way == RECORDS) interp = MakeInterp(*db, observations, lineId);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadSeconds();
    db->Exec("BEGIN;");
    if (way == BARE)
        WriteBare(*db, observations, typeId, lineId);
    else
        interp->Write(false);
    db->Exec("COMMIT;");
    const double cpu = ThreadSeconds() - cpuStart;
    wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (interp) interp->DeleteAllObservations();
    auto count = db->Prepare(
        "SELECT COUNT(*) FROM vertice, observation WHERE vertice.shape_id = observation.shape_id");
    db->Step(count);
    int32_t rows = 0;
    db->GetSingleColumn(count, &rows);
    return {cpu, rows};
}

void BM_WriteInterpretation(benchmark::State& state) {
    const int observations = static_cast<int>(state.range(0));
    const auto half = BestRecords().find(observations / 2);
    BestRecords()[observations] = CompareWithBare(
        state, int64_t{observations} * kVertices,
        [&](Way way, double& wall) { return WriteOnce(way, observations, wall); }, kGoal,
        half != BestRecords().end() ? &half->second : nullptr);
}

}  // namespace

// 1,000 observations before 2,000, so that the larger row can give the growth ratio.
BENCHMARK(BM_WriteInterpretation)
    ->ArgName("observations")
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(Orlo::Bench::Runs(5))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
