// A recipe of four catalogue processes, Dewow -> Background Average Subtraction -> AGC -> Envelope, each
// at its defaults, run over a line of 20,000 traces of 512 and of 1,024 samples (250 MHz, 0.4 ns):
//   against the four processes run directly, one after the other   goal: at most 1.15x
//   against the same chain in numpy/scipy (bench/numpy_steps/recipe.py, best of five)   goal: at most 0.33x
// and the peak memory of a run, in lines of that size: the caller's source and destination, the current
// source and the step's output, so at most four (goal: 4.05, as the peak is read in whole pages and a
// line's headers are estimated). Best of the runs, like the script.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/corvel_bench.h"
#include "bench/least_work.h"
#include "processing/framework/corvel_process.h"
#include "project/line_data/gpr_line_data.h"
#include "recipe/recipe.h"
#include "testing/corvel_descriptor/table_descriptor.h"

namespace {

using namespace Orlo::Corvel4;
using namespace CorvelBench;

constexpr double kDirectGoal = 1.15;
constexpr double kNumpyGoal = 0.33;
constexpr double kLinesGoal = 4.05;

const std::vector<std::string> kSteps = {"Dewow", "Background Average Subtraction", "AGC", "Envelope"};

/// A value of /proc/self/status in bytes ("VmRSS", "VmHWM").
double StatusBytes(const std::string& key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + ":", 0) == 0) return 1024.0 * std::stod(line.substr(key.size() + 1));
    return 0;
}

/// Starts the peak-memory mark afresh at the current use.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::shared_ptr<Orlo::Processing::IRecipe> MakeChain() {
    auto catalogue = MakeRecipe();
    ICorvelProcess::GetAllProcessDescriptions(*catalogue);
    auto recipe = MakeRecipe();
    long long parent = 0;
    for (const auto& name : kSteps) parent = recipe->AddProcess(catalogue->GetProcess(name), parent);
    return recipe;
}

/// The four processes run directly, each from the output of the one before; false when one fails.
bool RunDirect(const Orlo::GprLineData& src) {
    std::shared_ptr<const Orlo::IGprLineData> current(&src, [](const Orlo::IGprLineData*) {});
    for (const auto& name : kSteps) {
        const auto process = ICorvelProcess::CreateCorvelProcess(name);
        Orlo::Testing::TableDescriptor d;
        process->GetProcessDescription(d);
        ProcessParameterErrorInfo info;
        if (process->SetRunParameters(*current, current->Extent(), d, false, &info) < 0) return false;
        auto dst = std::make_shared<Orlo::GprLineData>(nullptr);
        if (process->Run(*dst, nullptr, nullptr, 0) < 1) return false;
        current = dst;
    }
    return true;
}

void BM_RecipeChain(benchmark::State& state) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const auto recipe = MakeChain();
    const double numpy = Numpy("recipe_chain", samples, R"({"dewow": 10, "agc": 11, "envelope": 8})");
    const double lineBytes = double(kTraces) * samples * sizeof(float) + 128.0 * kTraces;
    Best ours, direct;
    double peakLines = 0;
    for (auto _ : state) {
        {
            std::shared_ptr<Orlo::IGprLineData> dst = Orlo::GprLineData::MakeGprLine(nullptr);
            const double before = StatusBytes("VmRSS");
            ResetPeak();
            int result = 0;
            ours += Seconds([&] {
                result = recipe->Run(nullptr, *data.line, dst, data.line->Extent(), nullptr, nullptr, 0);
            });
            if (result < 1) {
                state.SkipWithError("the recipe failed");
                return;
            }
            // The source was resident before the run; every line above it was made by the run.
            peakLines = std::max(peakLines, 1 + (StatusBytes("VmHWM") - before) / lineBytes);
        }
        bool ok = true;
        direct += Seconds([&] { ok = RunDirect(*data.line); });
        if (!ok) {
            state.SkipWithError("a process failed");
            return;
        }
    }
    state.counters["recipe_ms"] = 1e3 * ours.seconds;
    state.counters["direct_ms"] = 1e3 * direct.seconds;
    state.counters["numpy_ms"] = 1e3 * numpy;
    state.SetLabel(
        BenchVerdict::Label()
            .Verdict("recipe / the processes run directly", ours.seconds / direct.seconds, kDirectGoal)
            .Verdict("recipe / numpy and scipy chain", ours.seconds / numpy, kNumpyGoal)
            .Verdict("peak memory / one line", peakLines, kLinesGoal)
            .Text());
}

}  // namespace

BENCHMARK(BM_RecipeChain)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(8));
