// Copying a collection inside a project: CopyCollection of a lineset of 200 lines, each with a 2.5 MB
// trace file in a line folder of its own, against `cp -r` of the same collection folder into the same
// work folder, run on the same files in the same run (goal 2: the copy also records every line, its
// positions and files, in the database). The same for a lineset of 100 lines, to show the copy grows
// linearly (200 lines / 100 lines, goal 2.2).
// Counters: copy{100,200}_ms and cp_{100,200}_ms (best of the runs).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/project_bench.h"
#include "bench/verdict.h"
#include "database/records/collection.h"
#include "project/project.h"
#include "project/project_buffer.h"
#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic_line.h"

namespace {

namespace fs = std::filesystem;

constexpr double kGoal = 2.0;        // the copy at most twice cp -r
constexpr double kGrowthGoal = 2.2;  // 200 lines at most 2.2 times 100 lines
constexpr std::uint32_t kSamples = 512;
constexpr std::uint32_t kTraces = 2276;  // 2276 records of 128 + 2 x 512 bytes: 2.5 MB per trace file
constexpr const char* kApp = "VADRO_Project";

using Observer = Orlo::Bench::ProjectObserver;

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Runs a program (full path, argument vector) with its output discarded; throws when it fails.
/// A new project with the linesets "Lines100" and "Lines200". One synthetic line is computed; the other
/// lines' files are copies of it, which keeps the set-up to the speed of the disk.
struct CopyProject {
    Orlo::Testing::ScratchDir config{"orlo-bench-copy-config"};
    Orlo::Testing::ScratchDir dir{"orlo-bench-copy"};
    Observer observer;
    std::unique_ptr<Orlo::Project> project;
    int lines100 = 0, lines200 = 0;

    CopyProject() {
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        project = std::make_unique<Orlo::Project>(observer, false, nullptr);
        if (!project->Create(dir / "copy.qrb", kApp, "3.3.0.0000", "GlobalDefaults.sqlite", nullptr))
            throw std::runtime_error("the benchmark project was not made");
        Orlo::Testing::SyntheticLineOptions line;
        line.traces = kTraces;
        line.samples = kSamples;
        line.layers = 1;
        line.hyperbolas = 1;
        const auto first = Orlo::Testing::WriteSyntheticLine(dir / "LINE", line);
        lines100 = Lineset("Lines100", 100, first);
        lines200 = Lineset("Lines200", 200, first);
    }

    int Lineset(const std::string& name, int count, const Orlo::Testing::SyntheticLine& first) {
        const int id = project->NewCollection(Orlo::COLLECTION_LINESET, name, Orlo::CB_DONT_OVERWRITE);
        const auto collection = project->Collection(id);
        if (!collection) throw std::runtime_error("no collection " + name);
        for (int l = 0; l < count; ++l) {
            const std::string stem = "LINE" + std::to_string(1000 + l).substr(1);
            const fs::path folder = project->WorkDir() / name / stem;
            fs::create_directories(folder);
            fs::copy_file(first.hd, folder / (stem + ".HD"));
            fs::copy_file(first.dt1, folder / (stem + ".DT1"));
            std::list<fs::path> files{fs::path(stem) / (stem + ".HD"), fs::path(stem) / (stem + ".DT1")};
            collection->AddLineFrom(fs::path(stem) / (stem + ".HD"), stem, files, nullptr, nullptr, nullptr,
                                    nullptr, false, false, Orlo::Enum<Orlo::UNIT_TYPE>(Orlo::UNIT_TYPE::NONE),
                                    nullptr);
        }
        return id;
    }

    /// One copy of the collection; the copy goes again after the clock stops.
    double Copy(int id) const {
        ::sync();  // each side starts without the other's dirty pages to write back
        bool observations = false;
        const auto start = std::chrono::steady_clock::now();
        const int copy = project->CopyCollection(id, "", observations, Orlo::CB_RENAME_NEW, false);
        const double seconds = Since(start);
        const auto made = project->Collection(copy);
        if (!made || made->LineCount() != project->Collection(id)->LineCount())
            throw std::runtime_error("the copy is incomplete");
        project->DeleteCollection(made->Name().string().c_str());
        return seconds;
    }

    /// A plain recursive copy of the same collection folder into the work folder, as the peer.
    double PlainCopy(int id) const {
        const fs::path source = project->WorkDir() / project->Collection(id)->Folder();
        const fs::path target = project->WorkDir() / "peer copy";
        ::sync();
        const auto start = std::chrono::steady_clock::now();
        Orlo::Bench::RunPeer({"/usr/bin/cp", "-r", source.string(), target.string()});
        const double seconds = Since(start);
        fs::remove_all(target);
        return seconds;
    }
};

void BM_CopyCollection(benchmark::State& state) {
    double copy100 = 1e300, copy200 = 1e300, cp100 = 1e300, cp200 = 1e300;
    try {
        const CopyProject p;
        for (auto _ : state) {
            // Alternated, so neither side always finds the page cache warmed by the other.
            cp200 = std::min(cp200, p.PlainCopy(p.lines200));
            copy200 = std::min(copy200, p.Copy(p.lines200));
            copy100 = std::min(copy100, p.Copy(p.lines100));
            cp100 = std::min(cp100, p.PlainCopy(p.lines100));
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["copy100_ms"] = copy100 * 1e3;
    state.counters["copy200_ms"] = copy200 * 1e3;
    state.counters["cp_100_ms"] = cp100 * 1e3;
    state.counters["cp_200_ms"] = cp200 * 1e3;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("CopyCollection / cp -r", copy200 / cp200, kGoal)
                       .Shown("100 lines: CopyCollection / cp -r", copy100 / cp100)
                       .Verdict("200 lines / 100 lines", copy200 / copy100, kGrowthGoal)
                       .Text());
}

}  // namespace

BENCHMARK(BM_CopyCollection)->Unit(benchmark::kMillisecond)->Iterations(3);
