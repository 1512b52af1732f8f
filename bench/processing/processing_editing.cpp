// Line editing on a line of 20,000 traces of 512 and of 1,024 samples (250 MHz, 0.4 ns): a whole Run of
// the process on all cores against the vectorised numpy form of the same step on the same samples in the
// same run (bench/compare_numpy.py, best of five):
//   Pad Data - Vertical, 80 samples above the first   against  numpy.pad          goal at most 1.0x
//   Rectify                                            against  np.abs(x)          goal at most 0.33x
//   DC Removal, each trace's own mean                  against  np.clip(x - x.mean(axis=1, keepdims=True),
//                                                               -32767, 32767)     goal at most 0.33x
// Rectify and DC Removal are one pass over memory: each may instead be within 1.2x of a plain C++ loop
// doing that pass on all cores, printed beside it. Each also times one core; a miss is flagged in the label.
// Like the script, the benchmark reports the best of its runs.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bench/corvel_bench.h"
#include "bench/least_work.h"
#include "processing/framework/corvel_process.h"
#include "project/line_data/gpr_line_data.h"
#include "testing/corvel_descriptor/table_descriptor.h"
#include "testing/numpy_compare.h"
#include "testing/synthetic/bench_line.h"

namespace {

using namespace Orlo::Corvel4;
using namespace CorvelBench;

constexpr long long kPadSamples = 80;

/// A whole Run of the process on all cores and on one, against the numpy step; the goal is a ratio.
void BM_Process(benchmark::State& state, const std::string& name,
                const std::vector<std::pair<std::string, std::string>>& values, const std::string& step,
                const std::string& params, const std::string& peerName, double goal,
                const std::function<double(uint32_t)>& plainLoop = {}) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const auto process = Configured(state, name, values, *data.line);
    if (!process) return;
    const double numpy = Numpy(step, samples, params);
    Best ours, oneCore;
    long long cells = 0;
    for (auto _ : state) {
        {
            Orlo::GprLineData dst(nullptr);
            ours += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
            cells = dst.TraceCount() * dst.SampleCount();
        }
        {
            tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
            Orlo::GprLineData dst(nullptr);
            oneCore += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
        }
    }
    ReportRun(state, ours, oneCore, numpy, peerName, goal,
              plainLoop ? PlainLoopVerdict(ours.seconds, plainLoop(samples)) : std::string());
    state.counters["cells"] = double(cells);
}

void BM_PadVertical(benchmark::State& state) {
    const auto p = Data(uint32_t(state.range(0))).line->GprProcessingParam();
    // Half a sample beyond index -80, so that truncation toward zero lands on -80 whatever the rounding.
    const double time = (double(-kPadSamples) - 0.5 - p.TimeZeroIdx) * p.SampleDeltaT_ns;
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, time).ptr;
    BM_Process(state, "Pad Data - Vertical", {{"Minimum Time", std::string(text, end)}},
               "corvel4_pad_vertical", "{\"before\": " + std::to_string(kPadSamples) + "}", "numpy.pad", 1.0);
}
void BM_Rectify(benchmark::State& state) {
    BM_Process(state, "Rectify", {}, "corvel4_rectify", "{}", "numpy abs", 0.33, [](uint32_t samples) {
        return PlainLoop(
            samples,
            [samples](float* out, const float* in, long long t0, long long t1) {
                for (long long i = t0 * samples; i < t1 * samples; ++i) out[i] = std::fabs(in[i]);
            },
            [](const float*) {});
    });
}
void BM_DcRemoval(benchmark::State& state) {
    BM_Process(state, "DC Removal", {{"Offset", "Auto"}}, "corvel4_dc_removal", "{}", "numpy x - mean, clip",
               0.33, [](uint32_t samples) {
                   return PlainLoop(
                       samples,
                       [samples](float* out, const float* in, long long t0, long long t1) {
                           for (long long t = t0; t < t1; ++t) {
                               const float* s = in + t * samples;
                               float* o = out + t * samples;
                               double sum = 0;
                               for (uint32_t j = 0; j < samples; ++j) sum += s[j];
                               const float mean = float(sum / samples);
                               for (uint32_t j = 0; j < samples; ++j)
                                   o[j] = std::clamp(s[j] - mean, -32767.0f, 32767.0f);
                           }
                       },
                       [](const float*) {});
               });
}

BENCHMARK(BM_PadVertical)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_Rectify)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_DcRemoval)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(5));

}  // namespace
