// The kriging of the bridge-deck report: 1,000 and 2,000 observations scattered over a deck of 50 x 20 m,
// kriged onto the 100,000 nodes 0.1 m apart inside it (those inside the points' hull and within 3 m of a
// point are estimated). Against the same kriging in numpy and scipy (bench/compare_numpy.py, step
// "bridge_deck_krige": lu_factor and lu_solve of the same system, the nodes tested and estimated on whole
// arrays) on the same points in the same run. Goal: ours at most 2x the peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/project_manager/core/bridge_deck.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "database/interp/report.h"
#include "testing/numpy_compare.h"
#include "testing/scratch_dir.h"

namespace {

constexpr double kGoal = 2.0;
constexpr double kWidth = 50, kHeight = 20, kStep = 0.1, kLimit = 3.0;
constexpr double kLength = 5.0, kScale = 1.0, kNugget = 0.05;

/// `count` points over the deck, from a fixed linear congruential sequence, over a smooth field.
std::vector<double> Points(int count) {
    std::vector<double> values;
    std::uint64_t state = 12345;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(1ULL << 53);
    };
    for (int i = 0; i < count; ++i) {
        const double x = next() * kWidth, y = next() * kHeight;
        values.insert(values.end(), {x, y, 10 + std::sin(x / 4) * std::cos(y / 3) + 0.1 * next()});
    }
    return values;
}

void BM_BridgeDeckKriging(benchmark::State& state) {
    const int count = int(state.range(0));
    const std::vector<double> values = Points(count);
    Orlo::ProjectManager::BridgeDeck::PointList points;
    for (int i = 0; i < count; ++i) {
        auto point = std::make_shared<Orlo::DB::SReportDataAtPoint>();
        point->x = values[3 * i];
        point->y = values[3 * i + 1];
        point->amplitude = values[3 * i + 2];
        points.push_back(point);
    }

    const Orlo::Testing::ScratchDir dir("bench-bridge-deck");
    const auto input = dir / "points.f64";
    Orlo::Testing::WriteSamples(input, values.data(), values.size() * sizeof(double));
    std::ostringstream params;
    params.precision(17);
    params << "{\"length\": " << kLength << ", \"scale\": " << kScale << ", \"nugget\": " << kNugget
           << ", \"step\": " << kStep << ", \"limit\": " << kLimit << "}";
    Orlo::Testing::NumpyStep step{"bridge_deck_krige", "float64", std::size_t(count), 3, params.str(), 2};
    const Orlo::Testing::NumpyResult peer = Orlo::Testing::RunNumpyStep(step, input, true);

    double best = 1e300;
    std::size_t nodes = 0;
    for (auto _ : state) {
        std::vector<Orlo::ProjectManager::SReportPoint> grid;
        double gridStep = kStep, limit = kLimit;
        int rows = 0, columns = 0;
        const auto start = std::chrono::steady_clock::now();
        const bool made = Orlo::ProjectManager::BridgeDeck::KrigeGrid(
            points, &rows, grid, &gridStep, &limit, &columns, kLength, kScale, kNugget, 1.0, {});
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!made) state.SkipWithError("no grid");
        nodes = grid.size();
    }
    state.counters["ours_ms"] = 1e3 * best;
    state.counters["peer_ms"] = 1e3 * peer.seconds;
    state.counters["nodes"] = double(nodes);
    state.counters["peer_nodes"] = double(peer.bytes.size() / sizeof(double));
    state.SetLabel(
        BenchVerdict::Label().Verdict("ours / scipy lu_factor+lu_solve", best / peer.seconds, kGoal).Text());
}

BENCHMARK(BM_BridgeDeckKriging)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(2));

}  // namespace
