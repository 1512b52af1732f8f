// The PCD bar's LoadData on a line of 100,000 traces of 512 samples against numpy reading the same header
// word of every trace (np.fromfile of the .DT1 and a strided view, the field strength vectorised), in the
// same run (goal: within 1.5x of numpy). And 100,000 traces against 50,000 (goal: at most 2.2x the time,
// so the load grows with the line and no faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/least_work.h"
#include "bench/verdict.h"
#include "dialogs/bars/pcd_bar.h"
#include "testing/numpy_compare.h"
#include "testing/synthetic/bench_line.h"

namespace {

constexpr uint32_t kSamples = 512;
constexpr int kWord = 24;  // a word the trace headers leave unassigned
constexpr double kNumpyGoal = 1.5;
constexpr double kGrowthGoal = 2.2;

// The stem of a line of `traces` whose header names word kWord as its PCD word; each trace's word holds
// a reading that varies along the line.
std::string PcdLine(uint32_t traces) {
    static std::map<uint32_t, std::string> lines;  // each written once per run
    auto& stem = lines[traces];
    if (!stem.empty()) return stem;
    auto options = Orlo::Testing::BenchLineOptions(traces, kSamples);
    options.keyedLines = {"TRACEHEADERDEF_" + std::to_string(kWord + 1) + "=PCD FIELD STRENGTH"};
    stem = Orlo::Testing::BenchScratchFile("pcd_" + std::to_string(traces)).string();
    const auto line = Orlo::Testing::WriteSyntheticLine(stem, options);
    std::fstream dt1(line.dt1, std::ios::in | std::ios::out | std::ios::binary);
    const std::size_t record = 128 + 2 * std::size_t(kSamples);
    for (uint32_t t = 0; t < traces; ++t) {
        const unsigned char word[4] = {uint8_t(t % 251), 250, uint8_t(t % 300 < 250 ? 100 : 252), 255};
        dt1.seekp(std::streamoff(t * record + 4 * kWord));
        dt1.write(reinterpret_cast<const char*>(word), 4);
    }
    return stem;
}

double LoadSeconds(const std::string& stem, std::vector<double>& readings) {
    const auto t0 = std::chrono::steady_clock::now();
    Orlo::CPCDBar::LoadData(stem, readings);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double NumpySeconds(const std::string& stem, uint32_t traces) {
    const auto dummy = Orlo::Testing::BenchScratchFile("pcd_dummy.u8");
    const char byte = 0;
    Orlo::Testing::WriteSamples(dummy, &byte, 1);
    Orlo::Testing::NumpyStep s;
    s.step = "pcd_readings";
    s.dtype = "uint8";
    s.traces = 1;
    s.samples = 1;
    s.params = "{\"path\": \"" + stem + ".DT1\", \"record\": " + std::to_string(128 + 2 * kSamples) +
               ", \"word\": " + std::to_string(kWord) + ", \"traces\": " + std::to_string(traces) + "}";
    s.repeat = 5;
    return Orlo::Testing::RunNumpyStep(s, dummy, false).seconds;
}

void BM_PCDLoadVersusNumpy(benchmark::State& state) {
    const auto traces = uint32_t(state.range(0));
    const std::string stem = PcdLine(traces);
    std::vector<double> readings;
    LoadSeconds(stem, readings);  // the file in the page cache for both, as numpy's repeats have it
    if (readings.size() != traces) state.SkipWithError("no readings loaded");
    const double numpy = NumpySeconds(stem, traces);
    double ours = 1e300;
    for (auto _ : state) {
        ours = std::min(ours, LoadSeconds(stem, readings));
        benchmark::DoNotOptimize(readings.data());
    }
    state.counters["load_ms"] = 1e3 * ours;
    state.counters["numpy_ms"] = 1e3 * numpy;
    state.SetLabel(BenchVerdict::Label().Verdict("LoadData / numpy", ours / numpy, kNumpyGoal).Text());
}
BENCHMARK(BM_PCDLoadVersusNumpy)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(15));

void BM_PCDLoadGrowth(benchmark::State& state) {
    const std::string half = PcdLine(50000), whole = PcdLine(100000);
    std::vector<double> readings;
    LoadSeconds(half, readings);
    LoadSeconds(whole, readings);
    double small = 1e300, large = 1e300;
    for (auto _ : state) {
        small = std::min(small, LoadSeconds(half, readings));
        large = std::min(large, LoadSeconds(whole, readings));
    }
    state.counters["load_50000_ms"] = 1e3 * small;
    state.counters["load_100000_ms"] = 1e3 * large;
    state.SetLabel(
        BenchVerdict::Label().Verdict("100,000 / 50,000 traces", large / small, kGrowthGoal).Text());
}
BENCHMARK(BM_PCDLoadGrowth)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(15));

}  // namespace
