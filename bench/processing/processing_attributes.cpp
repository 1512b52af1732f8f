// The attributes, the time median and the amplitude spectra on a line of 20,000 traces of 512 and of
// 1,024 samples (250 MHz, 0.4 ns), each a whole Run on all cores, against the vectorised numpy/scipy
// form of the same step on the same samples in the same run (bench/compare_numpy.py, best of its runs):
//   Envelope, default width (17 taps)  against  correlate1d with the odd-lag kernel, mode 'mirror', and
//                                                sqrt((x^2 + q^2) / 2)
//   Time Median, width 15, mean 1      against  scipy.ndimage.median_filter(x, size=(1, 15), mode='nearest')
//   Amplitude Spectra                  against  scipy.fft.rfft(x, workers=-1) of each trace in the middle
//                                                of N zeros, |F| x 2/N, all in float32: goal at most 0.5x;
//                                                checked once on 200 traces against the numpy.fft.rfft
//                                                peer in float64 it replaced
// Goal for each other: ours at most 0.33x numpy. Time Median of width 99 is timed against our own width 15
// in the same run: at most 10x. Each also times the same Run on one core, which writes the same bytes
// (the tests check that); a miss is flagged in the label.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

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
constexpr double kSpectraGoal = 0.5;
constexpr double kWideMedianGoal = 10.0;

/// The best time of a whole Run on all cores and on one.
void TimeRuns(ICorvelProcess& process, Best& ours, Best& oneCore) {
    {
        Orlo::GprLineData dst(nullptr);
        ours += Seconds([&] { benchmark::DoNotOptimize(process.Run(dst, nullptr, nullptr, 0)); });
    }
    {
        tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
        Orlo::GprLineData dst(nullptr);
        oneCore += Seconds([&] { benchmark::DoNotOptimize(process.Run(dst, nullptr, nullptr, 0)); });
    }
}

void BM_AgainstNumpy(benchmark::State& state, const std::string& name,
                     std::vector<std::pair<std::string, std::string>> values, const std::string& step,
                     std::string params, int repeat, const std::string& peerName, double goal = kGoal,
                     const std::string& oldStep = {}) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const auto process = Configured(state, name, values, *data.line);
    if (!process) return;
    const auto at = params.find("$N");
    if (at != std::string::npos) params.replace(at, 2, std::to_string(NextFftLength(samples)));
    const double numpy = Numpy(step, samples, params, repeat);
    const std::string check =
        oldStep.empty() ? std::string() : PeerCheck(oldStep, params, step, params, samples);
    Best ours, oneCore;
    for (auto _ : state) TimeRuns(*process, ours, oneCore);
    ReportRun(state, ours, oneCore, numpy, peerName, goal, check);
}

void BM_Envelope(benchmark::State& state) {
    BM_AgainstNumpy(state, "Envelope", {}, "attributes_envelope", "{\"h\": 8}", 5,
                    "scipy correlate1d and sqrt");
}
void BM_TimeMedian15(benchmark::State& state) {
    BM_AgainstNumpy(state, "Time Median", {{"Filter Width", "15"}, {"Mean", "1"}}, "attributes_median",
                    "{\"size\": [1, 15], \"mode\": \"nearest\"}", 3, "scipy median_filter");
}
void BM_AmplitudeSpectra(benchmark::State& state) {
    BM_AgainstNumpy(state, "Amplitude Spectra", {}, "attributes_spectrum_scipy", "{\"N\": $N}", 5,
                    "scipy.fft float32 workers=-1 |F|", kSpectraGoal, "attributes_spectrum");
}

/// Width 99 against our own width 15: the cost per sample grows far less than the width.
void BM_TimeMedian99(benchmark::State& state) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const auto narrow = Configured(state, "Time Median", {{"Filter Width", "15"}, {"Mean", "1"}}, *data.line);
    const auto wide = Configured(state, "Time Median", {{"Filter Width", "99"}, {"Mean", "1"}}, *data.line);
    if (!narrow || !wide) return;
    Best ours, oneCore, narrowOurs, narrowOneCore;
    for (auto _ : state) {
        TimeRuns(*wide, ours, oneCore);
        TimeRuns(*narrow, narrowOurs, narrowOneCore);
    }
    ReportRun(state, ours, oneCore, narrowOurs.seconds, "our width 15", kWideMedianGoal);
}

BENCHMARK(BM_Envelope)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_TimeMedian15)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_AmplitudeSpectra)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_TimeMedian99)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(3));

}  // namespace
