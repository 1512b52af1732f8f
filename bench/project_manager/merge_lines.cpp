// Merging lines in the project manager: the line merger's Merge over a lineset of 10 generated lines of
// 20,000 traces x 512 samples (250 MHz, 0.4 ns, each its own noise), everything the command does
// included: reading each line's records, aligning and renumbering them, writing the merged pair and
// putting it in place, importing it into the lineset and carrying the observations over. The peer is
// `cat` joining the ten .DT1 files into one and `sync` of the joined file, run in the same program: the
// merge's save flushes the merged trace file to disk, so the peer does too. `cat` alone is shown beside
// it, with no goal of its own.
//   MergeLines / cat and sync of the joined file   goal: at most 1.5
//   record buffers allocated per merge        goal: 1 (the merged line is never held whole)
// Best of the runs; between runs the merged line's files are removed (not timed).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/document/items/line_merger.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "bench/least_work.h"
#include "bench/program_bench.h"
#include "bench/qt_bench_main.h"
#include "bench/verdict.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;
using namespace Orlo::ProjectManager;

namespace {

double Seconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr double kGoal = 1.5;
constexpr double kAllocationGoal = 1;
constexpr int kLines = 10;
constexpr uint32_t kTraces = 20000, kSamples = 512;

void BM_MergeLines(benchmark::State& state) {
    Orlo::Testing::ScratchDir home("orlo-bench-merge");
    Orlo::Bench::ProgramOnLines program(home.path(), kLines, kTraces, kSamples);
    if (program.Error()) {
        state.SkipWithError(program.Error());
        return;
    }
    std::string traceFiles;
    for (const fs::path& stem : program.stems) traceFiles += " '" + stem.string() + ".DT1'";
    CVADRO_ProjectDoc* document = program.document;
    Orlo::Project& project = document->ProjectPtr();
    const auto& collection = program.collection;
    Orlo::ProjectManager::LineRecords lines;
    for (auto it = collection->line_cbegin(); it != collection->line_cend(); ++it)
        lines.push_back(it->second);
    CLineMerger merger(*document, std::move(lines));
    const fs::path work = project.WorkDir();
    const fs::path folder = work / collection->Folder();

    // Counts the record buffers the merges make.
    long long buffers = 0;
    const CLineMerger::CScopedMergeHook counting([&buffers](int line) {
        if (line < 0) ++buffers;
        return false;
    });
    double ours = 1e300, peer = 1e300, durablePeer = 1e300;
    int runs = 0;
    bool merged = true;
    const fs::path joined = home / "joined.DT1";
    for (auto _ : state) {
        ours = std::min(ours, Seconds([&] { merger.Merge(QStringLiteral("MERGED")); }));
        ++runs;
        merged = merged && fs::exists(work / "MERGED.DT1");
        // Not timed: the merged pair and its imported copies (files, or the folder the import made) go, so
        // every run writes the same.
        for (const fs::path& dir : {work, folder})
            for (const auto& entry : fs::directory_iterator(dir))
                if (entry.path().filename().string().rfind("MERGED", 0) == 0) fs::remove_all(entry.path());
        peer =
            std::min(peer, Seconds([&] {
                         if (std::system(("cat" + traceFiles + " > '" + joined.string() + "'").c_str()) != 0)
                             merged = false;
                     }));
        fs::remove(joined);
        durablePeer = std::min(durablePeer, Seconds([&] {
                                   if (std::system(("cat" + traceFiles + " > '" + joined.string() +
                                                    "' && sync '" + joined.string() + "'")
                                                       .c_str()) != 0)
                                       merged = false;
                               }));
        fs::remove(joined);
    }
    const double allocations = runs ? double(buffers) / runs : 0;
    if (!merged) {
        state.SkipWithError("a merge or its peer failed");
        return;
    }

    state.counters["ours_ms"] = 1e3 * ours;
    state.counters["cat_ms"] = 1e3 * peer;
    state.counters["cat_sync_ms"] = 1e3 * durablePeer;
    state.counters["buffers_per_merge"] = allocations;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("MergeLines / cat and sync of the joined file", ours / durablePeer, kGoal)
                       .Shown("MergeLines / cat of the ten trace files, unflushed", ours / peer)
                       .Verdict("record buffers allocated per merge", allocations, kAllocationGoal)
                       .Text());
}

}  // namespace

BENCHMARK(BM_MergeLines)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(3));

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
