// The slice viewer's first opening of a generated grid, from the grid file to the first slice's cells,
// with a fresh cache each time (nothing of an earlier opening is reused) and the default processing:
// - Scaling: grids of 250, 500, 1,000, 2,000 and 3,000 lines of the same small lines (30 traces of 128
//   samples) in the same run (25 to 100 at the least work), of two shapes: lines 0.5 m apart, and the
//   same count of lines at the four sides of the same square (many lines at one place). Goal: each
//   doubling within 2.2x (the step from 2,000 to 3,000 taken per doubling).
// - Lines at one place: the 3,000 lines at the square's sides against 3,000 lines 0.5 m apart over it,
//   in the same run. Goal: within 2x.
// - The second opening of an unchanged 200-line grid of 2,000 traces of 512 samples (461 MB; 8 lines of
//   200 traces at the least work), its levels in the cache the first opening left, against that first
//   opening on a fresh cache, in the same run. Goal: at most 0.3x.
// - Against numpy/scipy: the grid of the argument's lines (200 in full, 8 at the least work; 400 traces
//   of 256 samples each) opened and its first slice built, against the same work done by
//   bench/numpy_steps/kordel_opening.py on the same .DT1 files in the same run: the .DT1 bytes read
//   with numpy, dewow, the grid's background removed, Stolt migration, envelope, the automatic
//   amplitude equalisation from the grid's sample statistics, the traces averaged down to the slice's
//   cells, the first slice's window averaged, and the lines interpolated onto the cells as the slice
//   builder does. Goal: within 2x. Ours is the best of two openings; the peer runs once (at 200 lines it
//   takes over a minute).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/slice_viewer/app/ini_settings_file.h"
#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/render/slice.h"
#include "apps/slice_viewer/slices/processed_line_mng.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "testing/numpy_compare.h"
#include "testing/scratch_dir.h"

namespace {

using namespace Orlo::Kordel;
namespace fs = std::filesystem;
constexpr double kScalingGoal = 2.2, kNumpyGoal = 2.0, kOnePlaceGoal = 2.0, kSecondGoal = 0.3;

/// A grid of `lines` lines, half along X and half along Y, over a square: 0.5 m apart, or at one place
/// (`onePlace`: each direction's lines split between the square's two sides).
struct BenchGrid {
    Orlo::Testing::ScratchDir dir{"orlo-bench-kordel-open"};
    fs::path path;
    BenchGrid(int lines, int traces, int samples, bool onePlace = false) {
        Testing::Grid g;
        const int half = std::max(lines / 2, 2);
        g.length = 0.5 * (half - 1);
        for (int d = 0; d < 2; ++d)
            for (int i = 0; i < half; ++i)
                g.lines.push_back(Testing::With([&](Testing::GridLine& l) {
                    l.alongX = d == 0;
                    l.across = onePlace ? (i % 2) * g.length : i * 0.5;
                    l.traces = traces;
                    l.samples = samples;
                }));
        path = Testing::WriteGrid(dir.path(), g);
    }
};

/// The grid opened as the viewer opens it, with its own program settings file.
struct Opening {
    Orlo::INIAccess settingsFile{"Kordel"};
    CIniSettingsFile settings{settingsFile};
    // The grid file is never written: its save succeeds without writing.
    struct SHost : IDocumentHost {
        int SaveGridFile(Orlo::CJQLXmlFile&) override { return 0; }
    } host;
    std::unique_ptr<CDRNDoc> doc;
    /// `again`: the settings file and the cache the opening before left stay as they are.
    explicit Opening(const BenchGrid& grid, bool again = false) {
        const fs::path ini = grid.dir / "VQ_Mapper.ini";
        if (!again) {
            fs::remove(ini);
            // A first opening: no cache file of an earlier one.
            fs::remove_all(grid.dir / "temp");
        }
        settingsFile.Initialize(ini.string(), false);
        doc = std::make_unique<CDRNDoc>(1, &host, &settings);
    }
    /// Opens the grid and builds its first slice; false when either fails.
    bool Open(const BenchGrid& grid) {
        return doc->OnOpenDocument(grid.path.string()) && doc->GetSlice() &&
               doc->GetSlice()->DrawSlice(0, nullptr, nullptr);
    }
};

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// Seconds of one opening and first slice (a first one unless `again`); negative when it failed. The
/// document is closed before it returns.
double OpenSeconds(const BenchGrid& grid, bool again = false) {
    Opening o(grid, again);
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = o.Open(grid);
    const double seconds = Since(t0);
    return ok ? seconds : -1;
}

std::vector<int> ScalingSizes() {
    if (Orlo::Bench::LeastWork()) return {25, 50, 100};
    return {250, 500, 1000, 2000, 3000};
}

/// Best seconds of each grid's first opening over the benchmark's runs; empty when one failed.
std::vector<double> BestOpenings(benchmark::State& state, const std::vector<const BenchGrid*>& grids) {
    std::vector<double> best(grids.size(), 1e30);
    for (auto _ : state)
        for (size_t k = 0; k < grids.size(); ++k) {
            const double s = OpenSeconds(*grids[k]);
            if (s < 0) {
                state.SkipWithError("the grid did not open");
                return {};
            }
            best[k] = std::min(best[k], s);
        }
    return best;
}

void BM_KordelOpenScaling(benchmark::State& state) {
    const bool onePlace = state.range(0) != 0;
    const std::vector<int> sizes = ScalingSizes();
    std::vector<std::unique_ptr<BenchGrid>> grids;
    std::vector<const BenchGrid*> list;
    for (const int n : sizes) {
        grids.push_back(std::make_unique<BenchGrid>(n, 30, 128, onePlace));
        list.push_back(grids.back().get());
    }
    const std::vector<double> best = BestOpenings(state, list);
    if (best.empty()) return;
    BenchVerdict::Label label;
    for (size_t k = 0; k < sizes.size(); ++k)
        state.counters["open_" + std::to_string(sizes[k]) + "_lines_ms"] = best[k] * 1e3;
    for (size_t k = 1; k < sizes.size(); ++k) {
        // Growth per doubling of the lines: the step from 2,000 to 3,000 is half a doubling and a bit.
        const double doublings = std::log2(double(sizes[k]) / sizes[k - 1]);
        label.Verdict("open " + std::to_string(sizes[k]) + " lines / open " + std::to_string(sizes[k - 1]) +
                          " lines, per doubling",
                      std::pow(best[k] / best[k - 1], 1 / doublings), kScalingGoal);
    }
    state.SetLabel(label.Text());
}
BENCHMARK(BM_KordelOpenScaling)
    ->ArgName("one_place")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(Orlo::Bench::Runs(2))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_KordelOnePlaceVsDistinct(benchmark::State& state) {
    const int lines = Orlo::Bench::WorkSize(3000, 100);
    const BenchGrid distinct(lines, 30, 128), onePlace(lines, 30, 128, true);
    const std::vector<double> best = BestOpenings(state, {&onePlace, &distinct});
    if (best.empty()) return;
    state.counters["one_place_ms"] = best[0] * 1e3;
    state.counters["distinct_ms"] = best[1] * 1e3;
    state.SetLabel(BenchVerdict::Verdict("open " + std::to_string(lines) + " lines at one place / " +
                                             std::to_string(lines) + " distinct lines",
                                         best[0] / best[1], kOnePlaceGoal));
}
BENCHMARK(BM_KordelOnePlaceVsDistinct)
    ->Iterations(Orlo::Bench::Runs(2))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_KordelSecondOpening(benchmark::State& state) {
    const BenchGrid grid(Orlo::Bench::WorkSize(200, 8), Orlo::Bench::WorkSize(2000, 200), 512);
    double first = 1e30, second = 1e30;
    for (auto _ : state) {
        const double a = OpenSeconds(grid);
        const double b = OpenSeconds(grid, true);
        if (a < 0 || b < 0) {
            state.SkipWithError("the grid did not open");
            return;
        }
        first = std::min(first, a);
        second = std::min(second, b);
    }
    state.counters["first_ms"] = first * 1e3;
    state.counters["second_ms"] = second * 1e3;
    state.SetLabel(BenchVerdict::Verdict("second opening / first opening", second / first, kSecondGoal));
}
BENCHMARK(BM_KordelSecondOpening)
    ->Iterations(Orlo::Bench::Runs(2))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

std::string Json(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

/// The peer's parameters: the lines' files and places, the radar values, the settings the opening chose
/// and the first slice's window and cells.
std::string PeerParams(CDRNDoc& doc) {
    CProcessedLineMng& mng = *doc.GetProcessedLineMng();
    const SProcessParams& p = doc.GetSettings().process;
    const CProcessedGridLine& first = *mng.GetProcessedLine(0, 0);
    const auto& g = *first.GetGPRParam();
    std::string lines;
    for (int type : {2, 3})
        for (int i = 0; i < mng.GetLineCount(type); ++i) {
            const CProcessedGridLine& l = *mng.GetProcessedLine(i, type);
            double start = 0, end = 0, cross = 0;
            l.GetStartEndPositions(start, end, cross, true);
            lines += std::string(lines.empty() ? "" : ", ") + "{\"path\": \"" + l.GetDataFilePath() +
                     ".DT1\", \"x\": " + std::to_string(type == 2) +
                     ", \"traces\": " + std::to_string(l.TraceCount()) +
                     ", \"reduced\": " + std::to_string(l.ReducedTraceCount()) +
                     ", \"start\": " + Json(start) + ", \"cross\": " + Json(cross) + "}";
        }
    const double res = p.sliceResolution.Meters();
    const auto& limit = p.dataLimit;
    const auto& slice = mng.Slices()[0];
    return "{\"lines\": [" + lines + "], \"samples\": " + std::to_string(g.samples) +
           ", \"t0\": " + Json(g.timeZero) + ", \"dt\": " + Json(g.samplingInterval.value) +
           ", \"f\": " + Json(g.frequency) + ", \"dx\": " + Json(g.stepSize.Meters()) +
           ", \"v\": " + Json(p.gprVelocity.value) + ", \"res\": " + Json(res) +
           ", \"limit\": " + Json(p.interpolationLimit.Meters()) + ", \"top\": " + Json(slice.time.x) +
           ", \"bottom\": " + Json(slice.time.y) +
           ", \"left\": " + Json(limit.Left(Orlo::UNIT_TYPE::METER, -1)) +
           ", \"right\": " + Json(limit.Right(Orlo::UNIT_TYPE::METER, -1)) +
           ", \"low\": " + Json(limit.Bottom(Orlo::UNIT_TYPE::METER, -1)) +
           ", \"high\": " + Json(limit.Top(Orlo::UNIT_TYPE::METER, -1)) + "}";
}

void BM_KordelFirstSliceVsNumpy(benchmark::State& state) {
    BenchGrid grid(int(state.range(0)), 400, 256);
    std::string params;
    double best = 1e30;
    for (auto _ : state) {
        Opening o(grid);
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = o.Open(grid);
        best = std::min(best, Since(t0));
        if (!ok || o.doc->GetProcessedLineMng()->Slices().empty()) {
            state.SkipWithError("the grid did not open to a slice");
            return;
        }
        params = PeerParams(*o.doc);
    }
    // The peer reads the files named in its parameters; its sample input is a placeholder.
    const int16_t none = 0;
    Orlo::Testing::WriteSamples(grid.dir / "none.i16", &none, sizeof none);
    const Orlo::Testing::NumpyStep step{"kordel_first_slice", "int16", 1, 1, params, 1};
    const auto numpy = Orlo::Testing::RunNumpyStep(step, grid.dir / "none.i16", false);
    state.counters["ours_ms"] = best * 1e3;
    state.counters["numpy_ms"] = numpy.seconds * 1e3;
    state.SetLabel(BenchVerdict::Verdict("first slice / numpy", best / numpy.seconds, kNumpyGoal));
}
BENCHMARK(BM_KordelFirstSliceVsNumpy)
    ->Arg(8)
    ->Arg(200)
    ->Iterations(Orlo::Bench::Runs(2))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
