// The trace-editing processes on a line of 20,000 traces of 512 and of 1,024 samples (250 MHz, 0.4 ns,
// 0.05 m apart), a whole Run on all cores against numpy on the same float32 samples in the same run
// (bench/compare_numpy.py, best of five):
//   Delete Traces, the 1,000 middle traces   against  numpy.delete     goal: at most 1.0x
//   Insert Traces, 1,000 before trace 10,000 against  numpy.insert     goal: at most 1.0x
// Each is one copy of the samples split over cores. Mute, Edit First Break and Repick First Break (with
// shifting) are timed too, with no peer of their own, for the table of all cores against one core. A
// miss is flagged in the label. Like the script, the benchmark reports the best of its runs.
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
#include "processing/framework/corvel_process.h"
#include "project/line_data/gpr_line_data.h"
#include "testing/corvel_descriptor/table_descriptor.h"
#include "testing/numpy_compare.h"
#include "testing/synthetic/bench_line.h"

namespace {

using namespace Orlo::Corvel4;
using namespace CorvelBench;

constexpr double kStep = 0.05;  // the benchmark line's step, from 0 m
constexpr double kGoal = 1.0;

/// A whole Run of the process on all cores and on one; against the numpy step when one is named.
void BM_Process(benchmark::State& state, const std::string& name,
                std::vector<std::pair<std::string, std::string>> values, const std::string& step,
                const std::string& stepParams, const std::string& peerName = {}) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const auto process = Configured(state, name, values, *data.line);
    if (!process) return;
    const double numpy = step.empty() ? 0 : Numpy(step, samples, stepParams);
    Best ours, oneCore;
    for (auto _ : state) {
        {
            Orlo::GprLineData dst(nullptr);
            ours += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
        }
        tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
        Orlo::GprLineData dst(nullptr);
        oneCore += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
    }
    if (step.empty()) {
        state.counters["ours_ms"] = 1e3 * ours.seconds;
        state.counters["one_core_ms"] = 1e3 * oneCore.seconds;
        return;
    }
    ReportRun(state, ours, oneCore, numpy, peerName, kGoal);
}

std::string Metres(double traces) {
    return std::to_string(traces * kStep);
}

void BM_DeleteTraces(benchmark::State& state) {
    // Half a step inside the first and last trace to delete: floor and ceil land on them.
    BM_Process(state, "Delete Traces",
               {{"Minimum Position", Metres(9500.5)}, {"Maximum Position", Metres(10498.5)}},
               "corvel4_delete_traces", "{\"first\": 9500, \"count\": 1000}", "numpy.delete");
}
void BM_InsertTraces(benchmark::State& state) {
    BM_Process(state, "Insert Traces", {{"Minimum Position", Metres(9999.5)}, {"Number of traces", "1000"}},
               "corvel4_insert_traces", "{\"at\": 10000, \"count\": 1000}", "numpy.insert");
}
void BM_Mute(benchmark::State& state) {
    BM_Process(state, "Mute",
               {{"Minimum Position", "100"},
                {"Maximum Position", "800"},
                {"Minimum Time", "10"},
                {"Maximum Time", "60"}},
               "", "");
}
void BM_EditFirstBreak(benchmark::State& state) {
    BM_Process(state, "Edit First Break", {{"First Break Offset", "8.4"}}, "", "");
}
void BM_RepickFirstBreak(benchmark::State& state) {
    BM_Process(state, "Repick First Break", {{"Method", "Relative"}, {"Threshold <% of peak>", "10"}}, "",
               "");
}

BENCHMARK(BM_DeleteTraces)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_InsertTraces)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_Mute)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_EditFirstBreak)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(5));
BENCHMARK(BM_RepickFirstBreak)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(5));

}  // namespace
