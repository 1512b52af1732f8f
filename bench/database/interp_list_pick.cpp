// Picking on a line view does not grow with the rest of the project: PointSelect and NearestPoint on a
// line carrying 200 polylines of 10 vertices (2,000 vertices), in a project of 200 interpretations with
// one such polyline on each of 100 lines (20,000 observations, 200,000 vertices), against the same line
// in a project of 10 lines, in the same run. The observations of other lines are passed over by their
// line's row id and never measured. Counters: the best per-call time on each project (small_us, large_us);
// the label: large / small (goal: at most 3).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/interp_bench.h"
#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/lists/interp_list.h"
#include "database/records/lines/line_settings.h"
#include "utils/files/orlo_file.h"

using namespace Orlo::DB;
namespace fs = std::filesystem;

namespace {

using namespace InterpBench;

constexpr double kGoal = 3;  // the large project at most three times the small one
constexpr int kInterps = 200;
constexpr int kPolylineVertices = 10;
constexpr int32_t kPolylineType = 4;  // the "Polyline" row of the shape types

/// The name of line l: "LINE001" ...
std::string LineName(int l) {
    std::string n = std::to_string(l + 1);
    return "LINE" + std::string(3 - n.size(), '0') + n;
}

/// Vertex v of the polyline of interpretation i: a stretch of horizon of its own along the line.
Orlo::S3DPoint Vertex(int i, int v) {
    return {1.0 + (i % 50) * 12 + v, 0.0, 10.0 + (i / 50) * 15 + (v % 3) * 2.0};
}

/// Fills a project with `lines` lines and 200 polyline interpretations, each with one 10-vertex
/// observation on every line; all rows in one transaction.
void Fill(CInterpDatabase& db, int lines) {
    AddLineset(db);
    std::vector<int32_t> lineIds;
    for (int l = 0; l < lines; ++l) lineIds.push_back(AddLine(db, fs::current_path(), LineName(l), 700, 64));
    SLineSettings look;
    look.line_color = 0x3366cc;
    look.marker_size = 4;
    CLineSettings style(db, look);
    style.Write();

    db.Exec("BEGIN;");
    auto interp = db.Prepare(
        "INSERT INTO interpretation (shape_type_id, name, description, active_line_settings_id, display, "
        "report, user_edit) VALUES (?1, ?2, 'horizon', ?3, 1, 1, 1);");
    auto shape = PrepareShapeInsert(db);
    auto vertex = PrepareVertexInsert(db);
    auto observation = db.Prepare(
        "INSERT INTO observation (interpretation_id, title, shape_id, gpr_line_id, trace_num, sample_num) "
        "VALUES (?1, 'obs', ?2, ?3, ?4, 0);");
    for (int i = 0; i < kInterps; ++i) {
        db.Bind(interp, 1, kPolylineType);
        const std::string name = "Horizon " + std::to_string(1000 + i);
        db.Bind(interp, 2, name);
        db.Bind(interp, 3, style.Id());
        db.Step(interp);
        db.Reset(interp);
        const int32_t interpId = db.LastRowId();
        for (const int32_t lineId : lineIds) {
            db.Bind(shape, 1, kPolylineType);
            db.Step(shape);
            db.Reset(shape);
            const int32_t shapeId = db.LastRowId();
            for (int v = 0; v < kPolylineVertices; ++v) {
                const Orlo::S3DPoint p = Vertex(i, v);
                db.Bind(vertex, 2, shapeId);
                db.Bind(vertex, 3, p.x);
                db.Bind(vertex, 4, p.y);
                db.Bind(vertex, 5, p.z);
                db.Bind(vertex, 6, v);
                db.Step(vertex);
                db.Reset(vertex);
            }
            db.Bind(observation, 1, interpId);
            db.Bind(observation, 2, shapeId);
            db.Bind(observation, 3, lineId);
            db.Bind(observation, 4, Vertex(i, 0).x);
            db.Step(observation);
            db.Reset(observation);
        }
    }
    db.Exec("COMMIT;");
}

/// A list with the view's scale set: one pixel per trace and per nanosecond.
struct ViewList : CInterpList {
    ViewList(CInterpDatabase& db, const char* line) : CInterpList(db, line, nullptr, 96) {
        scale_ = {0, 0, 1, 1};
    }
};

/// A loaded project of that many lines with a list on its first line; every interpretation active, so
/// that each of the line's 2,000 vertices takes part.
struct Project {
    ProjectFolder folder;
    Orlo::change_directory here;
    std::unique_ptr<CInterpDatabase> db;
    std::unique_ptr<ViewList> list;

    explicit Project(int lines)
        : folder("orlo-bench-interp-pick-" + std::to_string(lines),
                 [lines](CInterpDatabase& made) { Fill(made, lines); }),
          here(folder.dir.path()),
          db(folder.OpenFresh()) {
        db->LoadGlobalData();
        for (const auto& interp : db->Interpretations()) interp->SetActive(true);
        const std::string line = "Coll/" + LineName(0) + "/" + LineName(0) + ".HD";
        list = std::make_unique<ViewList>(*db, line.c_str());
        db->SelectLevel(SELECT_VERTICES);
    }
    ~Project() {
        list.reset();
        for (const auto& interp : db->Interpretations()) interp->DeleteAllObservations();
    }
    bool Right(int lines) const {
        return db->ObservationsCount() == kInterps * lines && list->ObservationsCount() == kInterps;
    }
};

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The clicks of one round: spread over the line's horizons, some on a vertex, some between.
std::vector<Orlo::POINT> Clicks() {
    std::vector<Orlo::POINT> clicks;
    for (int i = 0; i < kInterps; i += 7) {
        const Orlo::S3DPoint p = Vertex(i, i % kPolylineVertices);
        clicks.push_back({static_cast<int32_t>(p.x) + i % 3, static_cast<int32_t>(p.z) + 1});
    }
    return clicks;
}

/// Best per-call seconds of `call` over the clicks.
template <class Call>
double PerCall(const std::vector<Orlo::POINT>& clicks, Call&& call) {
    const auto start = std::chrono::steady_clock::now();
    for (const auto& click : clicks) call(click);
    return Since(start) / static_cast<double>(clicks.size());
}

/// Times `call` on the 10-line and the 100-line project, alternating, and reports both and the ratio.
template <class Call>
void Compare(benchmark::State& state, Call&& call) {
    static Project small(10);
    static Project large(100);
    if (!small.Right(10) || !large.Right(100)) {
        state.SkipWithError("the projects do not hold the observations planned");
        return;
    }
    const auto clicks = Clicks();
    int64_t hits = 0;
    double bestSmall = 1e300, bestLarge = 1e300;
    for (auto _ : state) {
        bestSmall =
            std::min(bestSmall, PerCall(clicks, [&](const Orlo::POINT& c) { hits += call(*small.list, c); }));
        bestLarge =
            std::min(bestLarge, PerCall(clicks, [&](const Orlo::POINT& c) { hits += call(*large.list, c); }));
    }
    if (hits == 0) state.SkipWithError("no click hit anything");
    state.counters["small_us"] = bestSmall * 1e6;
    state.counters["large_us"] = bestLarge * 1e6;
    state.SetLabel(BenchVerdict::Verdict("large project / small project", bestLarge / bestSmall, kGoal));
}

void BM_PointSelect(benchmark::State& state) {
    Compare(state, [](ViewList& list, const Orlo::POINT& click) {
        return list.PointSelect(click, ACTIVE_SELECT, 3, true);
    });
}

void BM_NearestPoint(benchmark::State& state) {
    Compare(state, [](ViewList& list, const Orlo::POINT& click) {
        int interp = -1, observation = -1, point = -1, second = -1;
        return list.NearestPoint(interp, observation, point, click, 3, &second,
                                 static_cast<CShapeType::EShapeType>(0)) != nullptr
                   ? 1
                   : 0;
    });
}

}  // namespace

BENCHMARK(BM_PointSelect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestPoint)->Unit(benchmark::kMicrosecond);
