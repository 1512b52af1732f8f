// Copying a collection inside a project: CopyCollection of a lineset of 1,000 lines, each with a 0.25 MB
// trace file in a line folder of its own, against `cp -r` of the same collection folder into the same
// work folder, run on the same files in the same run (goal 2: the copy also records every line, its
// positions and files, in the database). The same for linesets of 250 and 500 lines, to show the copy
// grows linearly: 500 / 250 and 1,000 / 500 lines, goal 2.2 each. The lines are small so that the work
// done per line, not the copying of its bytes, is what grows.
// Counters: copy{250,500,1000}_ms and cp_{250,500,1000}_ms (best of the runs).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <list>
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

namespace {

namespace fs = std::filesystem;

constexpr double kGoal = 2.0;        // the copy at most twice cp -r
constexpr double kGrowthGoal = 2.2;  // twice the lines at most 2.2 times the time
constexpr std::array<int, 3> kSizes = {250, 500, 1000};
constexpr std::uint32_t kSamples = 512;
constexpr std::uint32_t kTraces = 228;  // 228 records of 128 + 2 x 512 bytes: 0.25 MB per trace file

using Observer = Orlo::Bench::ProjectObserver;
using Orlo::Bench::Since;

/// A new project with the linesets "Lines250", "Lines500" and "Lines1000", each line in a folder of its
/// own.
struct CopyProject {
    Orlo::Bench::PrivateSettings settings{"orlo-bench-copy-config"};
    Orlo::Testing::ScratchDir dir{"orlo-bench-copy"};
    Observer observer;
    std::unique_ptr<Orlo::Project> project;
    std::array<int, kSizes.size()> linesets{};

    CopyProject() {
        project = std::make_unique<Orlo::Project>(observer, false, nullptr);
        if (!project->Create(dir / "copy.qrb", Orlo::Bench::kApp, Orlo::Bench::kVersion,
                             Orlo::Bench::kDefaults, nullptr))
            throw std::runtime_error("the benchmark project was not made");
        for (std::size_t i = 0; i < kSizes.size(); ++i)
            linesets[i] = Lineset("Lines" + std::to_string(kSizes[i]), kSizes[i]);
    }

    int Lineset(const std::string& name, int count) {
        const int id = project->NewCollection(Orlo::COLLECTION_LINESET, name, Orlo::CB_DONT_OVERWRITE);
        const auto collection = project->Collection(id);
        if (!collection) throw std::runtime_error("no collection " + name);
        Orlo::Testing::SyntheticLineOptions line;
        line.traces = kTraces;
        line.samples = kSamples;
        line.layers = 1;
        line.hyperbolas = 1;
        Orlo::Bench::WriteLines(project->WorkDir() / name, count, line, true);
        for (int l = 0; l < count; ++l) {
            const std::string stem = Orlo::Bench::LineStem(l);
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
    std::array<double, kSizes.size()> copies, plain;
    copies.fill(1e300);
    plain.fill(1e300);
    try {
        const CopyProject p;
        bool plainFirst = true;
        for (auto _ : state) {
            // Alternated, so neither side always finds the page cache warmed by the other.
            for (std::size_t i = 0; i < kSizes.size(); ++i) {
                if (plainFirst) plain[i] = std::min(plain[i], p.PlainCopy(p.linesets[i]));
                copies[i] = std::min(copies[i], p.Copy(p.linesets[i]));
                if (!plainFirst) plain[i] = std::min(plain[i], p.PlainCopy(p.linesets[i]));
                plainFirst = !plainFirst;
            }
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    BenchVerdict::Label label;
    label.Verdict("CopyCollection / cp -r", copies.back() / plain.back(), kGoal);
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        const std::string n = std::to_string(kSizes[i]);
        state.counters["copy" + n + "_ms"] = copies[i] * 1e3;
        state.counters["cp_" + n + "_ms"] = plain[i] * 1e3;
        if (i + 1 < kSizes.size()) label.Shown(n + " lines: CopyCollection / cp -r", copies[i] / plain[i]);
    }
    for (std::size_t i = 1; i < kSizes.size(); ++i)
        label.Verdict(std::to_string(kSizes[i]) + " lines / " + std::to_string(kSizes[i - 1]) + " lines",
                      copies[i] / copies[i - 1], kGrowthGoal);
    state.SetLabel(label.Text());
}

}  // namespace

BENCHMARK(BM_CopyCollection)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(3));
