// Migration at 0.1 m/ns on a line of 20,000 traces of 500, 512 and 1,024 samples (250 MHz, 0.4 ns): the
// transform is 32,768 traces by at least twice the samples (1,000, 1,024 and 2,048). A whole Run on all
// cores against the same padded Stolt migration in scipy (bench/compare_numpy.py, step
// "migration_stolt": scipy.fft's rfft2 and irfft2 in single precision on all cores, the mapping on whole
// arrays) on the same samples in the same run. Goals: ours at most 0.5x the peer, and 500 samples
// costing within 1.2x of 512 (a record length that is no power of two must not pay for it).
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
#include <map>
#include <sstream>
#include <string>

#include "bench/corvel_bench.h"
#include "bench/least_work.h"
#include "bench/peak_memory.h"
#include "bench/verdict.h"
#include "platform/fft/real_fft_2d.h"
#include "processing/framework/corvel_process.h"
#include "testing/corvel_descriptor/table_descriptor.h"

namespace {

using BenchMemory::ResetPeak;
using BenchMemory::StatusBytes;

using namespace Orlo::Corvel4;
using namespace CorvelBench;

constexpr double kGoal = 0.5;
constexpr double kMemoryGoal = 2.5;
constexpr double kLengthGoal = 1.2;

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
           << ", \"dt_ps\": " << p.SampleDeltaT_ns * 1000
           << ", \"v\": 100, \"taper\": 3, \"scaling\": 1, \"float32\": 1}";
    const double peer = Numpy("migration_stolt", samples, params.str(), 2);

    // The transform's sizes: the power of two above the traces, twice the fast length of the samples.
    const double m = double(std::uint64_t(1) << std::bit_width(kTraces));
    const double n = double(2 * Orlo::Fft::FastLength(samples));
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
    // The time of each record length, for the comparison of 500 samples with 512.
    static std::map<uint32_t, double> byLength;
    byLength[samples] = ours.seconds;
    state.counters["ours_ms"] = 1e3 * ours.seconds;
    state.counters["one_core_ms"] = 1e3 * oneCore.seconds;
    state.counters["peer_ms"] = 1e3 * peer;
    state.counters["added_MB"] = added / 1e6;
    state.counters["spectrum_MB"] = spectrum / 1e6;
    BenchVerdict::Label label;
    label.Verdict("ours / scipy Stolt float32 workers=-1", ours.seconds / peer, kGoal)
        .Verdict("added memory / one spectrum", added / spectrum, kMemoryGoal);
    if (samples == 512 && byLength.count(500)) {
        const double a = byLength[500], b = byLength[512];
        label.Verdict("500 samples / 512 samples", std::max(a, b) / std::min(a, b), kLengthGoal);
    }
    state.SetLabel(label.Text());
}

BENCHMARK(BM_Migration)
    ->Arg(500)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(3));

}  // namespace
