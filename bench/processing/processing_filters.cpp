// The time and background filters of the trace processing library on a line of 20,000 traces of 512 and
// of 1,024 samples (250 MHz, 0.4 ns): a whole Run on all cores against the vectorised numpy/scipy form of
// the same step on the same samples in the same run (bench/compare_numpy.py, best of five):
//   Dewow, 21 taps                        against  x less its window means from cumulative sums
//   AGC, 23 taps                          against  the same over abs(x), then the gain
//   Background Average Subtraction        against  x - x.mean(axis=0)
//   Bandpass at its defaults              against  rfft, weights, irfft
// Goal for each at both sizes: ours on all cores at most 0.33x numpy (Background Average Subtraction, one
// pass over memory after the means, may instead be within 1.2x of a plain C++ loop printed beside it); a miss
// is flagged in the label. Each benchmark also times one core, and the destination's set-up (part of every
// Run) alone.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "bench/corvel_bench.h"
#include "bench/least_work.h"
#include "processing/framework/corvel_process.h"
#include "processing/primitives/fft.h"
#include "project/line_data/gpr_line_data.h"
#include "testing/corvel_descriptor/table_descriptor.h"
#include "testing/numpy_compare.h"
#include "testing/synthetic/bench_line.h"
#include "utils/core/chelper.h"

namespace {

using namespace Orlo::Corvel4;
using namespace CorvelBench;

constexpr double kGoal = 0.33;

/// A whole Run of the process at its defaults, on all cores and on one, against the numpy step.
void BM_Filter(benchmark::State& state, const std::string& name, const std::string& step,
               const std::string& peerName, const std::function<std::string(uint32_t)>& params,
               const std::function<double(uint32_t)>& plainLoop = {}) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const auto process = Configured(state, name, {}, *data.line);
    if (!process) return;
    const double numpy = Numpy(step, samples, params(samples));
    Best ours, oneCore, init;
    for (auto _ : state) {
        {
            Orlo::GprLineData dst(nullptr);
            ours += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
        }
        {
            Orlo::GprLineData dst(nullptr);
            init += Seconds([&] { dst.InitializeDestination(*data.line); });
        }
        tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
        Orlo::GprLineData dst(nullptr);
        oneCore += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
    }
    ReportRun(state, ours, oneCore, numpy, peerName, kGoal,
              plainLoop ? PlainLoopVerdict(ours.seconds, plainLoop(samples)) : std::string());
    state.counters["init_dest_ms"] = 1e3 * init.seconds;
}

void BM_Dewow(benchmark::State& state) {
    BM_Filter(state, "Dewow", "corvel4_dewow", "numpy cumulative sums",
              [](uint32_t) { return std::string("{\"h\": 10}"); });
}
void BM_Agc(benchmark::State& state) {
    BM_Filter(state, "AGC", "corvel4_agc", "numpy cumulative sums",
              [](uint32_t) { return std::string("{\"h\": 11}"); });
}
void BM_BackgroundAverageSubtraction(benchmark::State& state) {
    BM_Filter(
        state, "Background Average Subtraction", "corvel4_background_average", "numpy x - mean",
        [](uint32_t) { return std::string("{\"plain\": true}"); },
        [](uint32_t samples) {
            // The mean of each sample across the traces first, then the subtraction.
            std::vector<double> means(samples);
            return PlainLoop(
                samples,
                [samples, &means](float* out, const float* in, long long t0, long long t1) {
                    for (long long t = t0; t < t1; ++t)
                        for (uint32_t j = 0; j < samples; ++j)
                            out[t * samples + j] = float(in[t * samples + j] - means[j]);
                },
                [samples, &means](const float* in) {
                    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, samples, 16),
                                      [&](const tbb::blocked_range<uint32_t>& b) {
                                          for (uint32_t j = b.begin(); j < b.end(); ++j) means[j] = 0;
                                          for (long long t = 0; t < kTraces; ++t)
                                              for (uint32_t j = b.begin(); j < b.end(); ++j)
                                                  means[j] += in[t * samples + j];
                                          for (uint32_t j = b.begin(); j < b.end(); ++j) means[j] /= kTraces;
                                      });
                });
        });
}
void BM_Bandpass(benchmark::State& state) {
    BM_Filter(state, "Bandpass", "corvel4_bandpass", "numpy.fft rfft, weights, irfft", [](uint32_t samples) {
        return "{\"length\": " + std::to_string(NextFftLength(samples)) + ", \"f\": 250, \"dt\": 0.4}";
    });
}

BENCHMARK(BM_Dewow)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_Agc)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_BackgroundAverageSubtraction)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_Bandpass)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(5));

}  // namespace
