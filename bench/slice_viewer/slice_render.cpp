// The slice builder on 100 X lines 0.5 m apart and 50 m long, one value per 0.05 m (the lines' level 7,
// ready before timing), cells of 0.05 m (1,000 x 990), interpolation limit 1 m:
// - One slice (CalculateSliceCDP) against scipy's griddata(..., method="linear") of the same points onto
//   the same cells, in the same run. Goal: within 0.05x. Also printed: the ratio to a
//   LinearNDInterpolator whose triangulation is built once (aim 0.5x), and the largest difference to
//   griddata between two lines, which may not reach the rows between them.
// - Every slice as comma-separated cells (ExportSlices, flushed and put in place) against numpy.savetxt of
//   the same lines followed by os.fsync of the file and its folder. Goal: within 1.0x.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "apps/slice_viewer/render/slice.h"
#include "apps/slice_viewer/render/tests/slice_lines.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "testing/numpy_compare.h"
#include "testing/scratch_dir.h"

namespace {

using namespace Orlo::Kordel;
constexpr int kLines = 100, kTraces = 1000, kSlices = 3;
constexpr double kRes = 0.05, kSpacing = 0.5;
constexpr double kSliceGoal = 0.05, kPrebuiltAim = 0.5, kCsvGoal = 1.0;

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int16_t Value(int line, int trace, int slice) {
    const double x = trace * kRes, y = line * kSpacing;
    return static_cast<int16_t>(std::lround(12000 * std::sin(x / 3 + slice) * std::cos(y / 5) + 700 * slice));
}

struct BenchLines {
    Testing::CFakeLines lines;
    SDRNSettings settings = Testing::SliceSettings(0, 0, kTraces* kRes, (kLines - 1) * kSpacing, kRes, 1.0);
    std::vector<double> points;  // x, y, value of slice 0
    BenchLines() {
        settings.view.sliceSensitivity = 100;
        for (int l = 0; l < kLines; ++l) {
            std::vector<std::vector<int16_t>> slices(kSlices, std::vector<int16_t>(kTraces));
            for (int k = 0; k < kSlices; ++k)
                for (int t = 0; t < kTraces; ++t) slices[std::size_t(k)][std::size_t(t)] = Value(l, t, k);
            lines.Add(2, 0.0, l * kSpacing, kRes, slices);
            for (int t = 0; t < kTraces; ++t)
                points.insert(points.end(), {t * kRes, l * kSpacing, double(Value(l, t, 0))});
        }
    }
};

BenchLines& Data() {
    static BenchLines data;
    return data;
}

void BM_KordelOneSlice(benchmark::State& state) {
    BenchLines& d = Data();
    CSlice slice(&d.lines, &d.settings, "");
    Orlo::Testing::ScratchDir dir("orlo-bench-slice");
    const auto input = dir.path() / "points.f64";
    Orlo::Testing::WriteSamples(input, d.points.data(), d.points.size() * sizeof(double));
    double ours = 1e300;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!slice.CalculateSliceCDP()) state.SkipWithError("the slice could not be built");
        ours = std::min(ours, Since(t0));
    }
    const std::string params = "{\"nx\": " + std::to_string(slice.Nx()) +
                               ", \"ny\": " + std::to_string(slice.Ny()) +
                               ", \"x0\": 0, \"y0\": 0, \"res\": " + std::to_string(kRes) + "}";
    Orlo::Testing::NumpyStep step{"slice_griddata_linear", "float64", d.points.size() / 3, 3, params, 3};
    const Orlo::Testing::NumpyResult peer = Orlo::Testing::RunNumpyStep(step, input, true);
    step.step = "slice_linear_nd_prebuilt";
    step.repeat = 4;
    const double prebuilt = Orlo::Testing::RunNumpyStep(step, input, false).seconds;
    // Between two lines c rows apart, the integer steps may leave each row up to c - 1 below the exact ramp.
    const std::vector<double> exact = Orlo::Testing::ValuesOf<double>(peer.bytes);
    const SCellGrid& g = *slice.ShownGrid();
    const int rows = static_cast<int>(std::lround(kSpacing / kRes));
    double worst = 0;
    for (int i = 0; i < slice.Nx(); ++i)
        for (int j = 0; j < slice.Ny(); ++j) {
            const double e = exact[std::size_t(i) * std::size_t(slice.Ny()) + std::size_t(j)];
            if (!std::isnan(e)) worst = std::max(worst, std::fabs(e - g.At(i, j)));
        }
    if (worst > rows - 1)
        state.SkipWithError("cells between lines differ from griddata by more than the rows");
    state.counters["ours_ms"] = ours * 1000;
    state.counters["griddata_ms"] = peer.seconds * 1000;
    state.counters["prebuilt_ms"] = prebuilt * 1000;
    state.counters["prebuilt_ratio"] = ours / prebuilt;
    state.counters["largest_difference"] = worst;
    state.SetLabel(BenchVerdict::Verdict("ours / griddata", ours / peer.seconds, kSliceGoal) +
                   "; ours / prebuilt " + std::to_string(ours / prebuilt) + " (aim " +
                   std::to_string(kPrebuiltAim) + ")");
}
BENCHMARK(BM_KordelOneSlice)->Iterations(Orlo::Bench::Runs(5))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KordelCsvAllSlices(benchmark::State& state) {
    BenchLines& d = Data();
    CSlice slice(&d.lines, &d.settings, "");
    Orlo::Testing::ScratchDir dir("orlo-bench-slice");
    const auto file = dir.path() / "all.csv";
    double ours = 1e300;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!slice.ExportSlices(file.string())) state.SkipWithError("the slices could not be written");
        ours = std::min(ours, Since(t0));
    }
    std::filesystem::remove(file);
    // The same cells for the peer, slice by slice.
    std::vector<int16_t> cells;
    for (int k = 0; k < kSlices; ++k) {
        slice.SetCurrentSlice(k);
        slice.CalculateSliceCDP();
        const SCellGrid& g = *slice.ShownGrid();
        for (int i = 0; i < slice.Nx(); ++i)
            for (int j = 0; j < slice.Ny(); ++j) cells.push_back(g.At(i, j));
    }
    const auto input = dir.path() / "cells.i16";
    Orlo::Testing::WriteSamples(input, cells.data(), cells.size() * sizeof(int16_t));
    const std::string params = "{\"nx\": " + std::to_string(slice.Nx()) +
                               ", \"ny\": " + std::to_string(slice.Ny()) +
                               ", \"x0\": 0, \"y0\": 0, \"res\": " + std::to_string(kRes) +
                               ", \"step\": 0.025, \"folder\": \"" + dir.path().string() + "\"}";
    const Orlo::Testing::NumpyStep step{"slice_csv_savetxt",    "int16", std::size_t(kSlices),
                                        cells.size() / kSlices, params,  1};
    const double peer = Orlo::Testing::RunNumpyStep(step, input, false).seconds;
    state.counters["ours_ms"] = ours * 1000;
    state.counters["savetxt_ms"] = peer * 1000;
    state.SetLabel(BenchVerdict::Verdict("ours / savetxt+fsync", ours / peer, kCsvGoal));
}
BENCHMARK(BM_KordelCsvAllSlices)
    ->Iterations(Orlo::Bench::Runs(2))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
