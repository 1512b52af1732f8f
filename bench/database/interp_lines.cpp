// Gathering a line's interpretations for its view: GetInterpsInLine on a project whose four
// interpretations carry 200 observations on that line and as many on another line of the same lineset,
// against a bare query of the ids of that line's observations, in the same run. Counters: lookup_us and
// query_us (best of each) and the observations found (200); the label: lookup / query (no goal of its
// own).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/interp_bench.h"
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

/// A work folder with a project file holding one lineset of two synthetic lines.
struct Folder {
    int32_t lines[2] = {0, 0};
    ProjectFolder project{"orlo-bench-interp-lines", [this](CInterpDatabase& made) {
                              AddLineset(made);
                              for (int i = 0; i < 2; ++i)
                                  lines[i] = AddLine(made, fs::current_path(),
                                                     "LINE0" + std::to_string(i + 1), 2000, 64);
                          }};
    Orlo::change_directory here{project.dir.path()};
};

/// Vertex v of observation s: a stretch of horizon along the line, in trace and time.
Orlo::S3DPoint Point(int s, int v) {
    return {1.0 + (s % 40) * 50 + v, 0.0, 20.0 + (v % 7) * 1.5 + s % 13};
}

/// A new polyline observation on the line through the vertices of observation s.
std::unique_ptr<CObservation> Observation(CInterpDatabase& db, int s, int32_t lineId) {
    std::vector<Orlo::S3DPoint> points;
    for (int v = 0; v < kVertices; ++v) points.push_back(Point(s, v));
    std::vector<Orlo::S3DPoint*> pointers;
    for (auto& p : points) pointers.push_back(&p);
    auto o = std::make_unique<CObservation>(db);
    o->SetLine(lineId);
    o->SetTitle("obs", nullptr);
    o->SetShape(CShape(db, "Polyline", pointers));
    return o;
}

SLineSettings Style() {
    SLineSettings s;
    s.line_color = 0x3366cc;
    s.line_weight = 2;
    return s;
}

/// An unsaved polyline interpretation.
std::shared_ptr<CInterpretation> MakeInterp(CInterpDatabase& db, const char* name) {
    auto interp = std::make_shared<CInterpretation>(db, name, "horizon");
    interp->SetShapeType("Polyline", false);
    interp->SetLineSettings(Style(), nullptr, false);
    return interp;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// A project whose interpretations carry 200 observations on each of the two lines, loaded; then the
/// first line's interpretations are gathered for its view.
void BM_GetInterpsInLine(benchmark::State& state) {
    Folder f;
    CInterpDatabase db(f.project.empty, f.project.defaults, DB_OPEN_READ | DB_OPEN_WRITE, f.project.log);
    for (int i = 0; i < 4; ++i) {
        auto interp = MakeInterp(db, ("Horizon " + std::to_string(i)).c_str());
        for (int l = 0; l < 2; ++l)
            for (int s = 0; s < 50; ++s) interp->AddObservation(Observation(db, s, f.lines[l]), false);
        interp->Write(false);
        interp->DeleteAllObservations();
    }
    db.LoadGlobalData();
    const std::string line = (f.project.dir / "Coll" / "LINE01" / "LINE01.HD").string();
    auto query = db.Prepare("SELECT observation_id FROM observation WHERE gpr_line_id = ?1");
    int found = 0, rows = 0;
    double bestLookup = 1e300, bestQuery = 1e300;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::vector<std::shared_ptr<CInterpretation>> local;
        std::shared_ptr<CInterpretation> anchors;
        found = db.GetInterpsInLine(local, anchors, line.c_str(), nullptr);
        bestLookup = std::min(bestLookup, Since(start));
        benchmark::DoNotOptimize(local.data());

        start = std::chrono::steady_clock::now();
        rows = 0;
        db.Reset(query);
        db.Bind(query, 1, f.lines[0]);
        while (db.Step(query) == DB_ROW) ++rows;
        bestQuery = std::min(bestQuery, Since(start));
    }
    if (found != 200 || rows != 200) state.SkipWithError("the line should carry 200 observations");
    state.counters["observations"] = found;
    state.counters["lookup_us"] = bestLookup * 1e6;
    state.counters["query_us"] = bestQuery * 1e6;
    state.SetLabel(BenchVerdict::Shown("lookup / bare query", bestLookup / bestQuery));
}

}  // namespace

BENCHMARK(BM_GetInterpsInLine)->Unit(benchmark::kMicrosecond);
