// Migration at 0.1 m/ns on a line of 20,000 traces of 512 and of 1,024 samples (250 MHz, 0.4 ns): the
// transform is 32,768 x 1,024 and 32,768 x 2,048. A whole Run on all cores against the vectorised numpy
// form of the same Stolt migration on the same samples in the same run (bench/compare_numpy.py, step
// "migration_stolt": rfft2, the mapping on whole arrays, irfft2). Goal: ours at most 0.5x numpy.
// Also the peak memory the Run adds beyond the source and destination sample arrays, against one
// spectrum (16 x m x (n/2 + 1) bytes): goal at most 2.5 spectra. The one-core time is shown as well (the
// tests check that it writes the same bytes).
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/corvel_bench.h"
#include "bench/peak_memory.h"
#include "processing/corvel_process.h"
#include "testing/corvel_descriptor/table_descriptor.h"

namespace {

using BenchMemory::ResetPeak;
using BenchMemory::StatusBytes;

using namespace Orlo::Corvel4;
using namespace CorvelBench;

constexpr double kGoal = 0.5;
constexpr double kMemoryGoal = 2.5;

void BM_Migration(benchmark::State& state) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const auto& line = *data.line;
    auto process = Configured(state, "Migration", {{"Velocity", "0.1"}}, line);
    if (!process) return;
    const auto p = line.GprProcessingParam();
    std::ostringstream params;
    params.precision(17);
    params << "{\"t0\": " << p.TimeZeroIdx + 1 << ", \"dx\": " << std::abs(p.StepSize_m)
           << ", \"dt_ps\": " << p.SampleDeltaT_ns * 1000 << ", \"v\": 100, \"taper\": 3, \"scaling\": 1}";
    const double numpy = Numpy("migration_stolt", samples, params.str(), 2);

    // The transform's sizes: the powers of two above the trace and sample counts.
    const double m = double(std::uint64_t(1) << std::bit_width(kTraces));
    const double n = double(std::uint64_t(1) << std::bit_width(samples));
    const double spectrum = 16.0 * m * (n / 2 + 1);
    const double sampleArray = double(kTraces) * samples * sizeof(float);
    Best ours, oneCore;
    double added = 0;
    for (auto _ : state) {
        {
            Orlo::GprLineData dst(nullptr);
            const double before = StatusBytes("VmRSS");
            const bool peakKnown = ResetPeak();
            ours += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
            if (peakKnown) added = std::max(added, StatusBytes("VmHWM") - before - sampleArray);
        }
        {
            tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
            Orlo::GprLineData dst(nullptr);
            oneCore += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
        }
    }
    state.counters["ours_ms"] = 1e3 * ours.seconds;
    state.counters["one_core_ms"] = 1e3 * oneCore.seconds;
    state.counters["numpy_ms"] = 1e3 * numpy;
    const double ratio = ours.seconds / numpy;
    state.counters["ratio"] = ratio;
    state.counters["added_MB"] = added / 1e6;
    state.counters["spectrum_MB"] = spectrum / 1e6;
    const double memory = added / spectrum;
    state.counters["added_spectra"] = memory;
    std::string label = ratio <= kGoal ? "goal 0.5x met" : "MISS: goal is 0.5x numpy";
    label += memory <= kMemoryGoal ? "; memory goal 2.5 spectra met" : "; MISS: memory goal is 2.5 spectra";
    state.SetLabel(label);
}

BENCHMARK(BM_Migration)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
