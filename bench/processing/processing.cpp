// The first steps of the trace processing library on a line of 20,000 traces of 512 and of 1,024
// samples (250 MHz, 0.4 ns), against the form of the same step a practised numpy/scipy user runs on the
// same float32 samples in the same run (bench/compare_numpy.py, best of five):
//   Constant Gain and SEC2 (a whole Run)   against  x * curve, the curve in float32
//   SEC2 finding its own parameters        against  the same search in numpy, then x * float32 curve (no
//                                                   goal of its own: the ratio is shown)
//   line statistics                        against  numpy's mean, min, max and std over the traces
//   the real FFT of every trace in float   against  scipy.fft.rfft(x, workers=-1) in float32: goal at most
//                                                   0.5x; ours in double against scipy in float64 (x
//                                                   converted first), shown beside it
//   "Horizontal", rectangular, 101 taps    against  scipy.ndimage.uniform_filter1d(x, 101, axis=0,
//                                                   mode='reflect') in float32
//   "Vertical", rectangular, 21 taps       against  the same along axis 1
//   either filter over the whole line (2N - 1 or N taps), each shape: at most 3x our own 101- or 21-tap
//   time in the same run (no per-tap cost)
//   the whole-line Blackman-Nuttall "Horizontal" window on lines of 10,000, 20,000 and 40,000 traces of
//   512 and of 1,024 samples: the growth table and its exponent, log(t40k / t10k) / log(4), goal under
//   1.1 (linear)
// Goal for each other step at both sizes: ours on all cores at most 0.33x its peer. Each peer that
// replaced a slower one (a float64 curve, numpy.fft on one core, correlate1d with equal taps) is checked
// once on 200 traces against it: the label shows the largest difference. Each benchmark also times one
// core and, for the processes, InitializeDestination alone. Like the script, the benchmark reports the
// best of its runs.
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "bench/corvel_bench.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "platform/fft/real_fft.h"
#include "processing/analysis/line_stats.h"
#include "processing/framework/corvel_process.h"
#include "processing/primitives/fft.h"
#include "project/line_data/gpr_line_data.h"
#include "testing/corvel_descriptor/table_descriptor.h"
#include "testing/numpy_compare.h"
#include "testing/synthetic/bench_line.h"
#include "utils/core/chelper.h"
#include "utils/gpr/huge_page_allocator.h"

namespace {

using namespace Orlo::Corvel4;
using namespace CorvelBench;

constexpr double kGoal = 0.33;
constexpr double kSpectraGoal = 0.5;
// Traces transformed by one call: their rows and FFTW's half spectra stay in a core's own cache.
constexpr long long kSpectraBlock = 16;
constexpr double kWholeLineGoal = 3;
/// Whole-line window time against traces: linear, log(t40k / t10k) / log(4) under 1.1.
constexpr double kGrowthGoal = 1.1;

void Report(benchmark::State& state, Best ours, Best oneCore, Best init, double peer,
            const std::string& peerName, std::optional<double> goal, const std::string& more = {}) {
    ReportRun(state, ours, oneCore, peer, peerName, goal, more);
    if (init.seconds < 1e300) state.counters["init_dest_ms"] = 1e3 * init.seconds;
}

/// A whole Run of the process against x * float32 curve, or with `automatic` against numpy's SEC2 that
/// works out its parameters from the data.
void BM_Process(benchmark::State& state, const std::string& name,
                std::vector<std::pair<std::string, std::string>> values, bool automatic = false) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const auto process = Configured(state, name, values, *data.line);
    if (!process) return;
    // The SEC2 peer runs at the benchmark's parameters, or works them out from the data too.
    const auto p = data.line->GprProcessingParam();
    const std::string sec2 =
        "{\"t0\": " + std::to_string(p.TimeZeroIdx) + ", \"dt\": " + std::to_string(p.SampleDeltaT_ns) +
        ", \"f\": " + std::to_string(p.Freq_MHz) + (automatic ? ", \"attenuation\": -1}" : "}");
    const bool gain = name == "Constant Gain";
    const std::string step = gain ? "corvel4_gain" : "corvel4_sec2";
    const std::string params = gain ? "{\"gain\": 2.0}" : sec2;
    const double peer = Numpy(step + "_f32", samples, params);
    const std::string check = PeerCheck(step, params, step + "_f32", params, samples);
    Best ours, oneCore, init;
    for (auto _ : state) {
        {
            Orlo::GprLineData dst(nullptr);
            ours += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
        }
        {
            tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
            Orlo::GprLineData dst(nullptr);
            oneCore += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
        }
        {
            Orlo::GprLineData dst(nullptr);
            init += Seconds([&] { dst.InitializeDestination(*data.line); });
        }
    }
    // Finding the parameters has no goal of its own: its ratio is shown.
    Report(state, ours, oneCore, init, peer, "numpy float32 curve",
           automatic ? std::nullopt : std::optional(kGoal), check);
}

void BM_ConstantGain(benchmark::State& state) {
    BM_Process(state, "Constant Gain", {{"Gain", "2.0"}});
}
void BM_Sec2(benchmark::State& state) {
    BM_Process(state, "SEC2", {{"Attenuation", "5.0"}, {"Start Gain", "1.0"}, {"Maximum Gain", "500.0"}});
}
void BM_Sec2Automatic(benchmark::State& state) {
    BM_Process(state, "SEC2", {{"Attenuation", "-1"}}, true);
}

void BM_LineStats(benchmark::State& state) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const double peer = Numpy("corvel4_line_stats", samples);
    Best ours, oneCore;
    for (auto _ : state) {
        ours += Seconds([&] { benchmark::DoNotOptimize(LineStats(data.line.get()).Size()); });
        tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
        oneCore += Seconds([&] { benchmark::DoNotOptimize(LineStats(data.line.get()).Size()); });
    }
    Report(state, ours, oneCore, Best{}, peer, "numpy mean, min, max, std", kGoal);
}

/// The packed spectrum of every trace into one array of traces x samples values of T, by one batched plan
/// for the line over blocks of traces on all cores. In float a block goes straight from the line's
/// samples, where its rows lie one after another, into its rows of the output; in double each block is
/// first converted into its rows of the output and transformed there.
template <class T>
void AllSpectra(const Orlo::GprLineData& line, T* out) {
    const long long n = line.SampleCount(), traces = line.TraceCount();
    const Orlo::Fft::CRealFftBatchOf<T> batch{std::size_t(n), std::size_t(kSpectraBlock)};
    const auto data = line.data();
    const long long first = line.TraceIdxBegin(), s0 = line.SampleIdxBegin();
    const bool adjacent = traces < 2 || &(*data)[first + 1][s0] - &(*data)[first][s0] == n;
    const long long blocks = (traces + kSpectraBlock - 1) / kSpectraBlock;
    tbb::parallel_for(tbb::blocked_range<long long>(0, blocks), [&](const tbb::blocked_range<long long>& r) {
        Orlo::Fft::CAlignedBufferOf<T> work{batch.WorkSize()};
        for (long long b = r.begin(); b != r.end(); ++b) {
            const long long t0 = b * kSpectraBlock, rows = std::min<long long>(kSpectraBlock, traces - t0);
            if constexpr (std::is_same_v<T, float>) {
                if (adjacent) {
                    batch.Forward(&(*data)[first + t0][s0], out + t0 * n, std::size_t(rows), work.data());
                    continue;
                }
            }
            for (long long t = t0; t < t0 + rows; ++t) {
                const float* row = &(*data)[first + t][s0];
                T* o = out + t * n;
                for (long long k = 0; k < n; ++k) o[k] = T(row[k]);
            }
            batch.Forward(out + t0 * n, std::size_t(rows), work.data());
        }
    });
}

/// The best time of AllSpectra in T into a fresh output each time, as scipy makes one, from the allocator
/// of the line's samples; with `oneCore`, also on one core.
template <class T>
void TimeSpectra(const Orlo::GprLineData& line, Best& ours, Best* oneCore) {
    const std::size_t size = std::size_t(line.TraceCount()) * std::size_t(line.SampleCount());
    const auto run = [&] {
        auto* out = static_cast<T*>(Orlo::AllocateSampleMemory(size * sizeof(T)));
        AllSpectra(line, out);
        benchmark::DoNotOptimize(out[size - 1]);
        Orlo::FreeSampleMemory(out, size * sizeof(T));
    };
    ours += Seconds(run);
    if (!oneCore) return;
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    *oneCore += Seconds(run);
}

void BM_RealFft(benchmark::State& state) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const double single = Numpy("corvel4_rfft_scipy", samples, "{\"dtype\": \"float32\"}");
    const double twice = Numpy("corvel4_rfft_scipy", samples, "{\"dtype\": \"float64\"}");
    const std::string check =
        PeerCheck("corvel4_rfft", "{}", "corvel4_rfft_scipy", "{\"dtype\": \"float32\"}", samples);
    Best ours, oneCore, inDouble;
    for (auto _ : state) {
        TimeSpectra<float>(*data.line, ours, &oneCore);
        TimeSpectra<double>(*data.line, inDouble, nullptr);
    }
    ReportRun(state, ours, oneCore, single, "scipy.fft float32 workers=-1", kSpectraGoal,
              BenchVerdict::Label()
                  .Shown("ours in double / scipy.fft float64 workers=-1", inDouble.seconds / twice)
                  .Add(check)
                  .Text());
    state.counters["peer_f64_ms"] = 1e3 * twice;
    state.counters["double_ms"] = 1e3 * inDouble.seconds;
}

/// One whole Run of a window filter; the best time over `rounds` on all cores and on one.
std::pair<Best, Best> TimeWindow(const std::string& name, const std::string& width, const std::string& shape,
                                 const Orlo::GprLineData& line, int rounds) {
    const auto process = ICorvelProcess::CreateCorvelProcess(name);
    Orlo::Testing::TableDescriptor d;
    process->GetProcessDescription(d);
    d.SetParameterValue("Filter Width", width);
    d.SetParameterValue("Type", shape);
    ProcessParameterErrorInfo info;
    if (process->SetRunParameters(line, line, d, false, &info) < 0)
        throw std::runtime_error(info.Description());
    Best ours, oneCore;
    for (int i = 0; i < rounds; ++i) {
        {
            Orlo::GprLineData dst(nullptr);
            ours += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
        }
        tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
        Orlo::GprLineData dst(nullptr);
        oneCore += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
    }
    return {ours, oneCore};
}

// 101 taps across traces at 0.05 m: 2.5 m each side; 21 taps down a trace at 250 MHz and 0.4 ns: a total
// span of 20.5 samples, 1.3667 pulse widths of 6 ns.
constexpr const char* kHorizontalWidth = "2.5";
constexpr const char* kVerticalWidth = "1.3667";

void BM_Window(benchmark::State& state, const std::string& name) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const bool horizontal = name == "Horizontal";
    const std::string cases = horizontal ? "{\"axis\": 0, \"cases\": [[50, \"rectangular\"]]}"
                                         : "{\"axis\": 1, \"cases\": [[10, \"rectangular\"]]}";
    const double peer = Numpy("corvel4_window_uniform", samples, cases);
    const std::string check = PeerCheck("corvel4_window", cases, "corvel4_window_uniform", cases, samples);
    Best ours, oneCore;
    for (auto _ : state) {
        const auto [all, one] =
            TimeWindow(name, horizontal ? kHorizontalWidth : kVerticalWidth, "rectangular", *data.line, 1);
        ours += all.seconds;
        oneCore += one.seconds;
    }
    Report(state, ours, oneCore, Best{}, peer, "scipy uniform_filter1d float32", kGoal, check);
}
void BM_Horizontal(benchmark::State& state) {
    BM_Window(state, "Horizontal");
}
void BM_Vertical(benchmark::State& state) {
    BM_Window(state, "Vertical");
}

/// A window over the whole line of each shape against our own narrow window: goal at most 3x.
void BM_WindowWholeLine(benchmark::State& state, const std::string& name, const std::string& shape) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const bool horizontal = name == "Horizontal";
    Best narrow, whole, wholeOneCore;
    for (auto _ : state) {
        narrow +=
            TimeWindow(name, horizontal ? kHorizontalWidth : kVerticalWidth, "rectangular", *data.line, 1)
                .first.seconds;
        const auto [all, one] = TimeWindow(name, "1000000", shape, *data.line, 1);
        whole += all.seconds;
        wholeOneCore += one.seconds;
    }
    state.counters["whole_ms"] = 1e3 * whole.seconds;
    state.counters["whole_one_core_ms"] = 1e3 * wholeOneCore.seconds;
    state.counters["narrow_ms"] = 1e3 * narrow.seconds;
    state.SetLabel(
        BenchVerdict::Verdict("whole line / narrow window", whole.seconds / narrow.seconds, kWholeLineGoal));
}

/// The whole-line Blackman-Nuttall window across the traces of ever longer lines: it should grow linearly.
void BM_WholeLineGrowth(benchmark::State& state) {
    const auto samples = uint32_t(state.range(0));
    const uint32_t counts[3] = {10000, 20000, 40000};
    std::vector<std::shared_ptr<Orlo::GprLineData>> lines;
    for (const uint32_t traces : counts) {
        lines.push_back(std::make_shared<Orlo::GprLineData>(nullptr));
        if (lines.back()->Load(Orlo::Testing::BenchLine(traces, samples).string()) != 0)
            throw std::runtime_error("the benchmark line does not load");
    }
    Best best[3];
    for (auto _ : state)
        for (int i = 0; i < 3; ++i)
            best[i] += TimeWindow("Horizontal", "1000000", "Blackman-Nuttall", *lines[i], 1).first.seconds;
    for (int i = 0; i < 3; ++i)
        state.counters["ms_" + std::to_string(counts[i] / 1000) + "k"] = 1e3 * best[i].seconds;
    const double exponent = std::log(best[2].seconds / best[0].seconds) / std::log(4.0);
    state.SetLabel(BenchVerdict::Verdict("growth exponent 10k to 40k traces", exponent, kGrowthGoal));
}

BENCHMARK(BM_ConstantGain)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_Sec2)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_Sec2Automatic)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_LineStats)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_RealFft)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_Horizontal)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_Vertical)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(5));
BENCHMARK_CAPTURE(BM_WindowWholeLine, HorizontalRectangular, "Horizontal", "rectangular")
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(3));
BENCHMARK_CAPTURE(BM_WindowWholeLine, HorizontalTriangular, "Horizontal", "triangular")
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(3));
BENCHMARK_CAPTURE(BM_WindowWholeLine, HorizontalBlackmanNuttall, "Horizontal", "Blackman-Nuttall")
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(3));
BENCHMARK(BM_WholeLineGrowth)
    ->Name("WholeLineGrowth/HorizontalBlackmanNuttall")
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(3));
BENCHMARK_CAPTURE(BM_WindowWholeLine, VerticalRectangular, "Vertical", "rectangular")
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(3));
BENCHMARK_CAPTURE(BM_WindowWholeLine, VerticalTriangular, "Vertical", "triangular")
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(3));
BENCHMARK_CAPTURE(BM_WindowWholeLine, VerticalBlackmanNuttall, "Vertical", "Blackman-Nuttall")
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(3));

}  // namespace
