// Writing the interpretation report of the fixture project (all its files, CSV) with its observations
// once, twice, fifty and a hundred times over. Counters: report1_ms, report2_ms, report50_ms and
// report100_ms (best of the runs); the label: twice / once and a hundred / fifty times, which stay near
// 2 or below while the report grows linearly with the observations (no goal of their own); the small
// project's ratio sits lower, as the fixed cost of putting a dozen files in place weighs more there.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/verdict.h"
#include "database/core/interp_database.h"
#include "database/interp/report.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/interp_fakes/point_reportable_fake.h"
#include "utils/files/orlo_file.h"

using namespace Orlo::DB;
using Orlo::Testing::FixtureProject;
namespace fs = std::filesystem;

namespace {

struct Grown {
    FixtureProject project;
    fs::path out;
    int32_t observations = 0;

    explicit Grown(int repeat)
        : project({.observationRepeat = repeat}), out(project.WorkFolder() / "reports") {
        fs::create_directories(out);
        auto stmt = project.Db().Prepare("SELECT COUNT(*) FROM observation;");
        project.Db().Step(stmt);
        project.Db().GetSingleColumn(stmt, &observations);
    }
};

Orlo::Testing::PointReportableFake Points() {
    Orlo::Testing::PointReportableFake points;
    points.line.step = 0.05;
    points.line.sample_interval = 0.5;
    points.line.end = 39 * 0.05;
    points.view.time_zero = 8.0;
    points.view.velocity = 0.1;
    points.traces = 40.0;
    return points;
}

/// Best time of one report of the project.
double BestReport(Grown& grown, bool& ok) {
    Orlo::change_directory here(grown.project.WorkFolder());
    const auto points = Points();
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        ok = grown.project.Db().Report(grown.out.c_str(), SReportData{}, points, nullptr, CSV) && ok;
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_InterpReport(benchmark::State& state) {
    const int repeats[] = {1, 2, 50, 100};
    double best[4] = {1e300, 1e300, 1e300, 1e300};
    int32_t observations[4] = {};
    bool ok = true;
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            Grown grown(repeats[i]);
            observations[i] = grown.observations;
            best[i] = std::min(best[i], BestReport(grown, ok));
        }
    }
    if (!ok) state.SkipWithError("a report failed");
    for (int i = 0; i < 4; ++i) {
        state.counters["report" + std::to_string(repeats[i]) + "_ms"] = best[i] * 1e3;
        state.counters["obs" + std::to_string(repeats[i])] = observations[i];
    }
    state.SetLabel(BenchVerdict::Label()
                       .Shown("twice / once", best[1] / best[0])
                       .Shown("a hundred / fifty times", best[3] / best[2])
                       .Text());
}

}  // namespace

BENCHMARK(BM_InterpReport)->Unit(benchmark::kMillisecond)->Iterations(1);
