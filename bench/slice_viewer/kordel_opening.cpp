// The slice viewer's first opening of a generated grid, from the grid file to the first slice's cells,
// with a fresh cache each time (nothing of an earlier opening is reused) and the default processing:
// - Scaling: grids of N/4, N/2 and N lines of the same small lines (30 traces of 128 samples) in the same
//   run, N the argument (1,000 in full, 100 at the least work). Goal: each doubling within 2.2x.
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
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/render/slice.h"
#include "apps/slice_viewer/slices/processed_line_mng.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/viewer_common/widgets/ini_access.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "testing/numpy_compare.h"
#include "testing/scratch_dir.h"

namespace {

using namespace Orlo::Kordel;
namespace fs = std::filesystem;
constexpr double kScalingGoal = 2.2, kNumpyGoal = 2.0;

/// A grid of `lines` lines, half along X and half along Y, 0.5 m apart over a square.
struct BenchGrid {
    Orlo::Testing::ScratchDir dir{"orlo-bench-kordel-open"};
    fs::path path;
    BenchGrid(int lines, int traces, int samples) {
        Testing::Grid g;
        const int half = std::max(lines / 2, 2);
        g.length = 0.5 * (half - 1);
        for (int d = 0; d < 2; ++d)
            for (int i = 0; i < half; ++i)
                g.lines.push_back(Testing::With([&](Testing::GridLine& l) {
                    l.alongX = d == 0;
                    l.across = i * 0.5;
                    l.traces = traces;
                    l.samples = samples;
                }));
        path = Testing::WriteGrid(dir.path(), g);
    }
};

/// The grid opened as the viewer opens it, with its own program settings file.
struct Opening {
    Orlo::INIAccess settingsFile{"Kordel"};
    // The grid file is never written: its save succeeds without writing.
    struct SHost : IDocumentHost {
        int SaveGridFile(Orlo::CJQLXmlFile&) override { return 0; }
    } host;
    std::unique_ptr<CDRNDoc> doc;
    explicit Opening(const BenchGrid& grid) {
        const fs::path ini = grid.dir / "VQ_Mapper.ini";
        fs::remove(ini);
        // A first opening: no cache file of an earlier one.
        fs::remove_all(grid.dir / "temp");
        settingsFile.Initialize(ini.string(), false);
        doc = std::make_unique<CDRNDoc>(1, &host, &settingsFile);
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

/// Seconds of one first opening and first slice; negative when it failed.
double OpenSeconds(const BenchGrid& grid) {
    Opening o(grid);
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = o.Open(grid);
    const double seconds = Since(t0);
    return ok ? seconds : -1;
}

void BM_KordelOpenScaling(benchmark::State& state) {
    const int most = int(state.range(0));
    const int sizes[3] = {most / 4, most / 2, most};
    BenchGrid grids[3] = {{sizes[0], 30, 128}, {sizes[1], 30, 128}, {sizes[2], 30, 128}};
    double best[3] = {1e30, 1e30, 1e30};
    for (auto _ : state)
        for (int k = 0; k < 3; ++k) {
            const double s = OpenSeconds(grids[k]);
            if (s < 0) {
                state.SkipWithError("the grid did not open");
                return;
            }
            best[k] = std::min(best[k], s);
        }
    BenchVerdict::Label label;
    for (int k = 0; k < 3; ++k)
        state.counters["open_" + std::to_string(sizes[k]) + "_lines_ms"] = best[k] * 1e3;
    for (int k = 1; k < 3; ++k)
        label.Verdict(
            "open " + std::to_string(sizes[k]) + " lines / open " + std::to_string(sizes[k - 1]) + " lines",
            best[k] / best[k - 1], kScalingGoal);
    state.SetLabel(label.Text());
}
BENCHMARK(BM_KordelOpenScaling)
    ->Arg(100)
    ->Arg(1000)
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
