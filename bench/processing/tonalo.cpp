// Tonalo, a whole Run, on a line of 20,000 traces of 512 and of 1,024 samples (250 MHz, 0.4 ns), on all
// cores and on one: the filter bank's time is printed (there is no peer to hold it to). The filter bank's
// FFTs of FFTPACK's packing are timed against numpy.fft.rfft of the same padded length in the same run.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/corvel_bench.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "platform/fft/fftpack_real_fft.h"
#include "processing/framework/corvel_process.h"
#include "project/line_data/gpr_line_data.h"
#include "testing/corvel_descriptor/table_descriptor.h"
#include "testing/numpy_compare.h"
#include "testing/synthetic/bench_line.h"

namespace {

using namespace Orlo::Corvel4;
using namespace CorvelBench;

std::shared_ptr<Orlo::GprLineData> Line(uint32_t samples) {
    return Data(samples).line;
}

void BM_Tonalo(benchmark::State& state) {
    const auto samples = uint32_t(state.range(0));
    const auto line = Line(samples);
    const auto process = Configured(state, "Tonalo", {{"Target Size", "Medium"}}, *line);
    if (!process) return;
    double ours = 1e300, oneCore = 1e300;
    for (auto _ : state) {
        {
            Orlo::GprLineData dst(nullptr);
            ours = std::min(
                ours, Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); }));
        }
        {
            tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
            Orlo::GprLineData dst(nullptr);
            oneCore = std::min(
                oneCore, Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); }));
        }
    }
    state.counters["ours_ms"] = 1e3 * ours;
    state.counters["one_core_ms"] = 1e3 * oneCore;
    state.SetLabel(BenchVerdict::Shown("one core / all cores", oneCore / ours));
}

/// Forward and backward FFTs of every padded trace on one core against numpy's rfft and irfft of the same
/// length over the same block.
void BM_FftpackRealFft(benchmark::State& state) {
    const auto samples = uint32_t(state.range(0));
    const std::size_t n = 2 * 5 * (samples / 5 + 1);  // the filter bank's length
    std::vector<float> block(std::size_t(kTraces) * n);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = float((i * 7919) % 2001) - 1000.0f;
    const auto raw = Orlo::Testing::BenchScratchFile("fftpack_" + std::to_string(n) + ".f32");
    Orlo::Testing::WriteSamples(raw, block.data(), block.size() * sizeof(float));
    Orlo::Testing::NumpyStep s;
    s.step = "fftpack_round_trip";
    s.dtype = "float32";
    s.traces = kTraces;
    s.samples = n;
    s.params = "{}";
    s.repeat = 5;
    const double numpy = Orlo::Testing::RunNumpyStep(s, raw, false).seconds;
    Orlo::Fft::CFftpackRealFft fft(n);
    std::vector<float> scratch(n);
    double ours = 1e300;
    for (auto _ : state) {
        ours = std::min(ours, Seconds([&] {
                            for (std::size_t t = 0; t < kTraces; ++t) {
                                fft.Forward(block.data() + t * n, scratch.data());
                                fft.Backward(block.data() + t * n, scratch.data());
                            }
                        }));
    }
    state.counters["ours_ms"] = 1e3 * ours;
    state.counters["numpy_ms"] = 1e3 * numpy;
    state.SetLabel(BenchVerdict::Shown("ours / numpy.fft", ours / numpy));
}

}  // namespace

BENCHMARK(BM_Tonalo)
    ->Arg(512)
    ->Arg(1024)
    ->Iterations(Orlo::Bench::Runs(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FftpackRealFft)
    ->Arg(512)
    ->Arg(1024)
    ->Iterations(Orlo::Bench::Runs(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
