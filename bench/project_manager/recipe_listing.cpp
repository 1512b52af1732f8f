// Listing the user's recipe folder, as the processing dialog's drop-down and the recipe manager do, for a
// folder of 1,000 and of 2,000 entries: four in five recipes, the rest text files and sub-folders (each
// holding recipes of its own, which are not listed). Against Python's os.scandir with fnmatch("*.json"),
// is_file() and sorted(), timed inside the script over the same folder in the same run. Goal: at most 2x
// the peer; 2,000 entries near 2x 1,000 shows a linear listing; no recipe is read to list it (the
// recipes_read counter stays 0). Each side's time is the best of its runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "apps/project_manager/dialogs/recipes/recipe_folder.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr double kGoal = 2;
constexpr int kRuns = 30;

const char kRecipe[] =
    "{\n    \"process\": {\n        \"id\": \"1\",\n        \"name\": \"Dewow\",\n        \"parameters\": "
    "{}\n"
    "    }\n}\n";

const char kPeer[] = R"(import fnmatch, os, sys, time
folder, runs = sys.argv[1], int(sys.argv[2])
best, names = 1e300, []
for _ in range(runs):
    start = time.perf_counter()
    names = sorted(e.name[:-5] for e in os.scandir(folder) if fnmatch.fnmatch(e.name, "*.json") and e.is_file())
    best = min(best, time.perf_counter() - start)
print(best, len(names))
)";

/// A recipe folder of `entries` entries, and the number of recipes listed in it.
struct Folder {
    Orlo::Testing::ScratchDir dir{"recipe-listing"};
    int recipes = 0;

    explicit Folder(int entries) {
        for (int i = 0; i < entries; ++i) {
            const std::string name = "Recipe " + std::to_string(i);
            switch (i % 10) {
                case 3:
                    Orlo::Testing::WriteFileBytes(dir / (name + ".txt"), kRecipe);
                    break;
                case 7:
                    fs::create_directories(dir / name);
                    Orlo::Testing::WriteFileBytes(dir / name / "Nested.json", kRecipe);
                    break;
                default:
                    Orlo::Testing::WriteFileBytes(dir / (name + ".json"), kRecipe);
                    ++recipes;
            }
        }
    }
};

/// Best seconds of a listing of the folder, and how many names it gave.
double Ours(const fs::path& folder, std::size_t& listed) {
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const auto names = Orlo::ProjectManager::ListRecipes(folder);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        listed = names.size();
        benchmark::DoNotOptimize(names.data());
    }
    return best;
}

double Peer(const fs::path& script, const fs::path& folder, std::size_t& listed) {
    std::istringstream out(Orlo::Testing::RunCommand("/usr/bin/python3 '" + script.string() + "' '" +
                                                     folder.string() + "' " + std::to_string(kRuns)));
    double seconds = 0;
    out >> seconds >> listed;
    return seconds;
}

void BM_RecipeListing(benchmark::State& state) {
    static std::map<int, Folder> folders;
    static Orlo::Testing::ScratchDir scripts{"recipe-listing-peer"};
    const fs::path script = scripts / "peer.py";
    Orlo::Testing::WriteFileBytes(script, kPeer);
    const int entries = int(state.range(0));
    const Folder& folder = folders.try_emplace(entries, entries).first->second;
    const Folder& half = folders.try_emplace(entries / 2, entries / 2).first->second;

    std::atomic<long long> reads{0};
    const Orlo::ProjectManager::CScopedRecipeReadHook counting(
        [&reads](const std::filesystem::path&) { ++reads; });
    double ours = 1e300, halfOurs = 1e300, peer = 1e300;
    std::size_t listed = 0, halfListed = 0, peerListed = 0;
    for (auto _ : state) {
        ours = std::min(ours, Ours(folder.dir.path(), listed));
        halfOurs = std::min(halfOurs, Ours(half.dir.path(), halfListed));
        peer = std::min(peer, Peer(script, folder.dir.path(), peerListed));
    }

    if (listed != std::size_t(folder.recipes) || peerListed != listed || peer <= 0) {
        state.SkipWithError("the listing and its peer disagree on the recipes");
        return;
    }
    state.counters["recipes"] = double(listed);
    const long long read = reads.load();
    state.counters["recipes_read"] = double(read);
    state.counters["ours_us"] = 1e6 * ours;
    state.counters["peer_us"] = 1e6 * peer;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("ours / python os.scandir and fnmatch", ours / peer, kGoal)
                       .Shown("entries / half the entries", ours / halfOurs)
                       .Add(read == 0 ? "no recipe read" : "recipes read: " + std::to_string(read))
                       .Text());
}

}  // namespace

BENCHMARK(BM_RecipeListing)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(Orlo::Bench::Runs(3));
