// The slice viewer's grid: the slice filled between two grid lines over 1,000 x 1,000 cells against a
// numpy broadcast of the same fill run by bench/compare_numpy.py on the same lines in the same run (goal:
// within 2x), and the GPS files of a generated grid (2,000 traces a line, a fix every 10 traces) loaded
// with their extents computed, for 50 and 100 lines in the same run (goal: 100 lines within 2.2x of 50).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "apps/slice_viewer/grid/gps_data.h"
#include "apps/slice_viewer/grid/trace_buffers.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "testing/numpy_compare.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_gps.h"

namespace {

using Orlo::Kordel::CGPSData;

constexpr int kCells = 1000;
constexpr double kFillGoal = 2.0;
constexpr double kLinesGoal = 2.2;

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// An owned buffer of int16 values.
struct Buffer {
    Buffer(int first, int second) { CdpAllocate(&p, 2, 0, first - 1, 0, second - 1, 0, 0, 1); }
    ~Buffer() { CdpRelease(&p); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    int16_t* Data() const { return static_cast<int16_t*>(p.view.data); }
    ClvrDataPtr p{};
};

void BM_KordelInterpolateLinear(benchmark::State& state) {
    Buffer a(kCells, 1), b(kCells, 1);
    for (int i = 0; i < kCells; ++i) {
        a.Data()[i] = int16_t((i * 37) % 65536 - 32768);
        b.Data()[i] = int16_t(32767 - (i * 53) % 65536);
    }
    // Across the lines on axis 0 (consecutive cells), along them on axis 1: rows of the slice as numpy
    // lays out [along][across].
    Buffer slice(kCells, kCells);
    double best = 1e30;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = Orlo::Kordel::InterpolateLinear(a.p, b.p, slice.p, 1, 0);
        best = std::min(best, Since(t0));
        benchmark::DoNotOptimize(slice.Data());
        if (!ok) {
            state.SkipWithError("the lines were refused");
            return;
        }
    }
    Orlo::Testing::ScratchDir dir("kordel-grid-bench");
    std::vector<int16_t> lines(a.Data(), a.Data() + kCells);
    lines.insert(lines.end(), b.Data(), b.Data() + kCells);
    Orlo::Testing::WriteSamples(dir / "lines.i16", lines.data(), lines.size() * 2);
    const std::string params =
        "{\"along\": " + std::to_string(kCells - 1) + ", \"across\": " + std::to_string(kCells - 1) + "}";
    Orlo::Testing::NumpyStep step{"slice_fill", "int16", 2, size_t(kCells), params, 5};
    const auto numpy = Orlo::Testing::RunNumpyStep(step, dir / "lines.i16", true);
    if (numpy.bytes !=
        std::string(reinterpret_cast<const char*>(slice.Data()), size_t(kCells) * kCells * 2)) {
        state.SkipWithError("numpy's fill differs from ours");
        return;
    }
    state.counters["ours_ms"] = best * 1e3;
    state.counters["numpy_ms"] = numpy.seconds * 1e3;
    state.SetLabel(BenchVerdict::Verdict("ours / numpy", best / numpy.seconds, kFillGoal));
}
BENCHMARK(BM_KordelInterpolateLinear)
    ->Iterations(Orlo::Bench::Runs(5))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// The GPS files of `lines` lines, loaded into a fresh object with the extents computed; seconds.
double LoadGrid(const Orlo::Testing::ScratchDir& dir, int lines, int traces) {
    CGPSData data;
    Orlo::Kordel::SLocalWorldSettings record;
    data.SetLocalWorldSettings(&record);
    const auto t0 = std::chrono::steady_clock::now();
    std::string error;
    for (int line = 0; line < lines; ++line) {
        data.AddGPSSample(0, line, traces, "L" + std::to_string(line));
        if (data.LoadGPSFile(0, line, traces, dir / ("L" + std::to_string(line) + ".GPS"), error, false) < 2)
            return -1;
    }
    const auto extent = data.ComputeExtents(2);
    benchmark::DoNotOptimize(extent);
    return Since(t0);
}

void BM_KordelGridGpsLoad(benchmark::State& state) {
    constexpr int kTraces = 2000, kLines = 100;
    Orlo::Testing::ScratchDir dir("kordel-grid-gps");
    for (int line = 0; line < kLines; ++line) {
        Orlo::Testing::SyntheticGpsOptions o;
        o.fixes = kTraces / 10;
        o.tracesPerFix = 10;
        o.lat0 = 48.1 + line * 0.00001;
        Orlo::Testing::WriteSyntheticFile(dir / ("L" + std::to_string(line) + ".GPS"),
                                          Orlo::Testing::SyntheticGpsV1Text(o));
    }
    double half = 1e30, full = 1e30;
    for (auto _ : state) {
        const double h = LoadGrid(dir, kLines / 2, kTraces), f = LoadGrid(dir, kLines, kTraces);
        if (h < 0 || f < 0) {
            state.SkipWithError("a GPS file gave too few fixes");
            return;
        }
        half = std::min(half, h);
        full = std::min(full, f);
    }
    state.counters["lines50_ms"] = half * 1e3;
    state.counters["lines100_ms"] = full * 1e3;
    state.SetLabel(BenchVerdict::Verdict("100 lines / 50 lines", full / half, kLinesGoal));
}
BENCHMARK(BM_KordelGridGpsLoad)
    ->Iterations(Orlo::Bench::Runs(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
