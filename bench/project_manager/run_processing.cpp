// Processing lines by recipe in the project manager: the document's RunProcessing over a lineset of 10
// generated lines of 5,000 traces x 512 samples (250 MHz, 0.4 ns, each its own noise), everything a run
// does included: reading each line, running the recipe, saving the processed pair, keeping the raw pair
// as backups and writing the line's record. The recipe is the chain of the numpy peer, Dewow ->
// Background Average Subtraction -> AGC -> Envelope at their defaults; the peer is that chain in
// numpy/scipy (bench/numpy_steps/recipe.py, "recipe_chain", best of three) on the samples of the same 10
// lines, run in the same program.
//   RunProcessing / numpy and scipy chain   goal: at most 0.5
//   tree refreshes per collection in a run   goal: 1
// Best of the runs; between runs the lines are put back to their raw pairs (not timed).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/app/message_hub.h"
#include "apps/project_manager/document/line_selection.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "bench/least_work.h"
#include "bench/program_bench.h"
#include "bench/qt_bench_main.h"
#include "bench/verdict.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "processing/framework/corvel_process.h"
#include "project/line_data/gpr_line_data.h"
#include "project/project.h"
#include "recipe/i_recipe.h"
#include "testing/numpy_compare.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;
using namespace Orlo::ProjectManager;

namespace {

double Seconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr double kGoal = 0.5;
constexpr double kRefreshGoal = 1;
constexpr int kLines = 10;
constexpr uint32_t kTraces = 5000, kSamples = 512;

const std::vector<std::string> kSteps = {"Dewow", "Background Average Subtraction", "AGC", "Envelope"};

std::shared_ptr<Orlo::Processing::IRecipe> MakeChain() {
    auto catalogue = Orlo::Corvel4::MakeRecipe();
    Orlo::Corvel4::ICorvelProcess::GetAllProcessDescriptions(*catalogue);
    auto recipe = Orlo::Corvel4::MakeRecipe();
    long long parent = 0;
    for (const auto& name : kSteps) parent = recipe->AddProcess(catalogue->GetProcess(name), parent);
    return recipe;
}

/// The peer's best time for the chain over the samples of the line `stem`.
double NumpyChain(const fs::path& stem) {
    Orlo::GprLineData line(nullptr);
    if (line.Load(stem.string()) != 0) throw std::runtime_error("a generated line does not load");
    const auto& array = *line.data();
    const fs::path raw =
        Orlo::Testing::BenchScratchFile("run_processing_" + stem.filename().string() + ".f32");
    Orlo::Testing::WriteSamples(raw, array.data(), array.num_elements() * sizeof(float));
    const Orlo::Testing::NumpyStep step{
        "recipe_chain", "float32", kTraces, kSamples, R"({"dewow": 10, "agc": 11, "envelope": 8})", 3};
    return Orlo::Testing::RunNumpyStep(step, raw, false).seconds;
}

void BM_RunProcessing(benchmark::State& state) {
    Orlo::Testing::ScratchDir home("orlo-bench-processing");
    // The program as a surveyor starts it on the project, main window, explorer and progress window with it.
    Orlo::Bench::ProgramOnLines program(home.path(), kLines, kTraces, kSamples);
    if (program.Error()) {
        state.SkipWithError(program.Error());
        return;
    }
    CVADRO_ProjectDoc* document = program.document;
    const auto& collection = program.collection;
    // The whole lineset, as the project tree hands it over when the lineset is checked.
    SLineSelection list;
    SSelectedCollection whole{collection, true, {}};
    for (auto it = collection->line_cbegin(); it != collection->line_cend(); ++it)
        whole.lines.push_back(it->second);
    list.collections.push_back(std::move(whole));

    std::map<int, int> refreshes;
    const auto connection = QObject::connect(&program.App().Hub(), &CMessageHub::refreshTree,
                                             [&refreshes](int id) { ++refreshes[id]; });
    const auto recipe = MakeChain();
    double ours = 1e300;
    int worstRefreshes = 0;
    bool ok = true;
    for (auto _ : state) {
        refreshes.clear();
        ours = std::min(ours, Seconds([&] { ok = document->RunProcessing(list, recipe) && ok; }));
        for (const auto& [id, count] : refreshes) worstRefreshes = std::max(worstRefreshes, count);
        document->UndoProcessing(list);
    }
    QObject::disconnect(connection);
    double peer = 0;
    for (const fs::path& stem : program.stems) peer += NumpyChain(stem);
    if (!ok) {
        state.SkipWithError("a run reported a line it could not process");
        return;
    }

    state.counters["ours_ms"] = 1e3 * ours;
    state.counters["numpy_ms"] = 1e3 * peer;
    state.counters["tree_refreshes_per_collection"] = worstRefreshes;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("RunProcessing / numpy and scipy chain", ours / peer, kGoal)
                       .Verdict("tree refreshes per collection", worstRefreshes, kRefreshGoal)
                       .Text());
}

}  // namespace

BENCHMARK(BM_RunProcessing)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(3));

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
