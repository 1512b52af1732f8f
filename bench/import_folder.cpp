// Importing a folder of lines into an open project: ImportFolder of 200 generated lines of 2.5 MB each
// (a header and a trace file per line) against the plain peer of what the import must do at least, one
// `cp -r` of the same folder, run in the same run (goal 2: the import copies every file once and records
// each line with its rows). The same for 100 lines, to show the import grows linearly (200 / 100, goal
// 2.2). Counters: import{100,200}_ms and cp_{100,200}_ms (best of the runs).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/project_bench.h"
#include "bench/verdict.h"
#include "database/records/collection.h"
#include "project/project.h"
#include "project/project_buffer.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic_line.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr double kGoal = 2.0;        // the import at most twice one plain copy
constexpr double kGrowthGoal = 2.2;  // 200 lines at most 2.2 times 100 lines
constexpr std::uint32_t kSamples = 512;
constexpr std::uint32_t kTraces = 2170;  // 2170 records of 128 + 2 x 512 bytes: 2.5 MB per trace file
constexpr const char* kApp = "VADRO_Project";
constexpr const char* kVersion = "3.3.0.0000";
constexpr const char* kDefaults = "GlobalDefaults.sqlite";

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Runs a program with an argument vector; throws when it fails.
using Observer = Orlo::Bench::ProjectObserver;

// The global defaults and the common log go to a private settings folder, not the user's.
struct Settings {
    Orlo::Testing::ScratchDir dir{"orlo-bench-import-config"};
    Settings() { setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }
};

/// A folder of `lines` lines. One synthetic line is computed; the others are copies of its files, which
/// keeps the set-up to the speed of the disk.
struct Lines {
    Orlo::Testing::ScratchDir dir{"orlo-bench-import"};
    fs::path folder = dir / "Survey";
    int count;

    explicit Lines(int lines) : count(lines) {
        fs::create_directories(folder);
        Orlo::Testing::SyntheticLineOptions line;
        line.traces = kTraces;
        line.samples = kSamples;
        line.layers = 1;
        line.hyperbolas = 1;
        const auto first = Orlo::Testing::WriteSyntheticLine(folder / "LINE000", line);
        for (int l = 1; l < lines; ++l) {
            const std::string stem = "LINE" + std::to_string(1000 + l).substr(1);
            fs::copy_file(first.hd, folder / (stem + ".HD"));
            fs::copy_file(first.dt1, folder / (stem + ".DT1"));
        }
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
    const Settings settings;
    double import100 = 1e300, import200 = 1e300, cp100 = 1e300, cp200 = 1e300;
    try {
        const Lines hundred(100);
        const Lines twoHundred(200);
        for (auto _ : state) {
            // Alternated, so neither side always finds the page cache warmed by the other.
            cp200 = std::min(cp200, twoHundred.Copy());
            import200 = std::min(import200, twoHundred.Import());
            import100 = std::min(import100, hundred.Import());
            cp100 = std::min(cp100, hundred.Copy());
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["import100_ms"] = import100 * 1e3;
    state.counters["import200_ms"] = import200 * 1e3;
    state.counters["cp_100_ms"] = cp100 * 1e3;
    state.counters["cp_200_ms"] = cp200 * 1e3;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("200 lines / cp -r", import200 / cp200, kGoal)
                       .Verdict("200 lines / 100 lines", import200 / import100, kGrowthGoal)
                       .Text());
}

}  // namespace

BENCHMARK(BM_ImportFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
