// Importing a grid into a project: ImportGrids of a grid of 100 lines (two linesets), each with a 5 MB
// trace file, against the plain peer of what the import must do at least, two `cp -r` of the grid folder
// (the import copies the folder once into its working copy and the lines once more into the project), run
// on the same folder in the same run. The same for 50 lines, to show the import grows linearly.
// Counters: import{50,100}_ms and cp2_{50,100}_ms (best of the runs); the label: import / two copies at
// each size (goal: at most 2.5) and 100 lines / 50 lines (near 2 while the import is linear).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/least_work.h"
#include "bench/verdict.h"
#include "container/qrb.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/grid_file.h"
#include "testing/synthetic/synthetic_line.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr double kGoal = 2.5;  // the import at most two and a half times the two copies

constexpr std::uint32_t kSamples = 512;
constexpr std::uint32_t kTraces = 4550;  // 4550 records of 128 + 2 x 512 bytes: 5.2 MB per trace file

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Runs a program with an argument vector; throws when it fails.
void Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + args[0]);
}

/// A grid folder of `lines` lines in two linesets. One synthetic line is computed; the other lines' files
/// are copies of it, which keeps the set-up to the speed of the disk.
struct Grid {
    Orlo::Testing::ScratchDir dir{"orlo-bench-grid"};
    fs::path folder = dir / "survey";
    fs::path jql = folder / "survey.jql";

    explicit Grid(int lines) {
        fs::create_directories(folder);
        Orlo::Testing::GridFileOptions grid;
        grid.lines = lines;
        grid.lineSets = {"LS1", "LS2"};
        grid.samples = kSamples;
        grid.traces = kTraces;
        Orlo::Testing::WriteSyntheticGrid(jql, grid);
        Orlo::Testing::SyntheticLineOptions line;
        line.traces = kTraces;
        line.samples = kSamples;
        line.layers = 1;
        line.hyperbolas = 1;
        const auto first =
            Orlo::Testing::WriteSyntheticLine(folder / Orlo::Testing::GridDataFileName(grid, 1, 1), line);
        for (int l = 2; l <= lines; ++l) {
            const fs::path stem = folder / Orlo::Testing::GridDataFileName(grid, l, 1);
            fs::copy_file(first.hd, fs::path(stem).replace_extension(".HD"));
            fs::copy_file(first.dt1, fs::path(stem).replace_extension(".DT1"));
        }
    }

    /// One import into a new project; the project (and its work folder) goes after the clock stops.
    double Import() const {
        Orlo::QRB project;
        project.Create("bench", "");
        ::sync();  // each side starts without the other's dirty pages to write back
        const auto start = std::chrono::steady_clock::now();
        const auto grids = project.ImportGrids(jql);
        const double seconds = Since(start);
        if (!grids || grids->size() != 2) throw std::runtime_error("the import failed");
        return seconds;
    }

    /// Two plain recursive copies of the grid folder, as the peer.
    double TwoCopies() const {
        const fs::path a = dir / "copy1", b = dir / "copy2";
        ::sync();
        const auto start = std::chrono::steady_clock::now();
        Run({"cp", "-r", folder.string(), a.string()});
        Run({"cp", "-r", folder.string(), b.string()});
        const double seconds = Since(start);
        fs::remove_all(a);
        fs::remove_all(b);
        return seconds;
    }
};

void BM_ImportGrids(benchmark::State& state) {
    double import50 = 1e300, import100 = 1e300, cp50 = 1e300, cp100 = 1e300;
    try {
        const Grid fifty(50);
        const Grid hundred(100);
        for (auto _ : state) {
            // Alternated, so neither side always finds the page cache warmed by the other.
            cp100 = std::min(cp100, hundred.TwoCopies());
            import100 = std::min(import100, hundred.Import());
            import50 = std::min(import50, fifty.Import());
            cp50 = std::min(cp50, fifty.TwoCopies());
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["import50_ms"] = import50 * 1e3;
    state.counters["import100_ms"] = import100 * 1e3;
    state.counters["cp2_50_ms"] = cp50 * 1e3;
    state.counters["cp2_100_ms"] = cp100 * 1e3;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("100 lines / two cp -r", import100 / cp100, kGoal)
                       .Verdict("50 lines / two cp -r", import50 / cp50, kGoal)
                       .Shown("100 lines / 50 lines", import100 / import50)
                       .Text());
}

}  // namespace

BENCHMARK(BM_ImportGrids)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(5));
