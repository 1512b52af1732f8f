// Importing a folder of lines into an open project: ImportFolder of 1,000 generated lines of 0.25 MB each
// (a header and a trace file per line) against the plain peer of what the import must do at least, one
// `cp -r` of the same folder, run in the same run (goal 2: the import copies every file once and records
// each line with its rows). The same for 250 and 500 lines, to show the import grows linearly: 500 / 250
// and 1,000 / 500 lines, goal 2.2 each. The lines are small so that the work done per line, not the
// copying of its bytes, is what grows. Counters: import{250,500,1000}_ms and cp_{250,500,1000}_ms (best
// of the runs).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/least_work.h"
#include "bench/project_bench.h"
#include "bench/verdict.h"
#include "database/records/collections/collection.h"
#include "project/project.h"
#include "project/project_buffer.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"

namespace fs = std::filesystem;

namespace {

constexpr double kGoal = 2.0;        // the import at most twice one plain copy
constexpr double kGrowthGoal = 2.2;  // twice the lines at most 2.2 times the time
constexpr std::array<int, 3> kSizes = {250, 500, 1000};
constexpr std::uint32_t kSamples = 512;
constexpr std::uint32_t kTraces = 217;  // 217 records of 128 + 2 x 512 bytes: 0.25 MB per trace file

using Observer = Orlo::Bench::ProjectObserver;
using Orlo::Bench::kApp;
using Orlo::Bench::kDefaults;
using Orlo::Bench::kVersion;
using Orlo::Bench::Since;

/// A folder of `lines` lines.
struct Lines {
    Orlo::Testing::ScratchDir dir{"orlo-bench-import"};
    fs::path folder = dir / "Survey";
    int count;

    explicit Lines(int lines) : count(lines) {
        Orlo::Testing::SyntheticLineOptions line;
        line.traces = kTraces;
        line.samples = kSamples;
        line.layers = 1;
        line.hyperbolas = 1;
        Orlo::Bench::WriteLines(folder, lines, line);
    }

    /// One import into a new project; the project (and its work folder) goes after the clock stops.
    double Import() const {
        Observer observer;
        auto project = std::make_shared<Orlo::Project>(observer, false, nullptr);
        if (!project->Create(dir / "bench.qrb", kApp, kVersion, kDefaults, nullptr))
            throw std::runtime_error("the project could not be made");
        ::sync();  // each side starts without the other's dirty pages to write back
        const auto start = std::chrono::steady_clock::now();
        const auto collection =
            project->ImportFolder(folder, "Survey", Orlo::CB_RENAME_NEW, true, false, true);
        const double seconds = Since(start);
        if (!collection || collection->LineCount() != count) throw std::runtime_error("the import failed");
        return seconds;
    }

    /// One plain recursive copy of the folder, as the peer.
    double Copy() const {
        const fs::path target = dir / "copy";
        ::sync();
        const auto start = std::chrono::steady_clock::now();
        Orlo::Bench::RunPeer({"/usr/bin/cp", "-r", folder.string(), target.string()});
        const double seconds = Since(start);
        fs::remove_all(target);
        return seconds;
    }
};

void BM_ImportFolder(benchmark::State& state) {
    const Orlo::Bench::PrivateSettings settings("orlo-bench-import-config");
    std::array<double, kSizes.size()> imports, copies;
    imports.fill(1e300);
    copies.fill(1e300);
    try {
        const Lines small(kSizes[0]), middle(kSizes[1]), large(kSizes[2]);
        const std::array<const Lines*, kSizes.size()> folders = {&small, &middle, &large};
        bool copyFirst = true;
        for (auto _ : state) {
            // Alternated, so neither side always finds the page cache warmed by the other.
            for (std::size_t i = 0; i < folders.size(); ++i) {
                if (copyFirst) copies[i] = std::min(copies[i], folders[i]->Copy());
                imports[i] = std::min(imports[i], folders[i]->Import());
                if (!copyFirst) copies[i] = std::min(copies[i], folders[i]->Copy());
                copyFirst = !copyFirst;
            }
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    BenchVerdict::Label label;
    label.Verdict("1,000 lines / cp -r", imports.back() / copies.back(), kGoal);
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        const std::string n = std::to_string(kSizes[i]);
        state.counters["import" + n + "_ms"] = imports[i] * 1e3;
        state.counters["cp_" + n + "_ms"] = copies[i] * 1e3;
        if (i > 0)
            label.Verdict(n + " lines / " + std::to_string(kSizes[i - 1]) + " lines",
                          imports[i] / imports[i - 1], kGrowthGoal);
    }
    state.SetLabel(label.Text());
}

}  // namespace

BENCHMARK(BM_ImportFolder)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(3));
