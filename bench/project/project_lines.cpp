// A project's life cycle as its lines grow: Open, Save and close of projects of 250, 500 and 1,000 lines
// (one lineset, each line a small header and trace file in a folder of its own, as an import leaves
// them), against the tools a practised user would reach for on the same container in the same run:
//   - Open against unzip -q of the same .qrb into a fresh folder (goal 3);
//   - Save against zip -r -q -6 of the open project's work folder into a new archive, followed by a flush
//     of the archive and of its folder, as the project's save flushes its container (shown);
//   - close (the project let go, its work folder deleted) against rm -r of the unzipped folder (shown);
//   - each of the three at 500 lines against 250 and at 1,000 against 500 (goal 2.2 each: the work grows
//     linearly with the lines).
// Each side's best of the runs is compared. Counters: open/unzip/save/zip/close/rm_{250,500,1000}_ms.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/least_work.h"
#include "bench/project_bench.h"
#include "bench/verdict.h"
#include "project/project.h"
#include "project/project_buffer.h"
#include "testing/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr double kOpenGoal = 3.0;  // Open at most three times unzip

using Observer = Orlo::Bench::ProjectObserver;
using Orlo::Bench::kApp;
using Orlo::Bench::kDefaults;
using Orlo::Bench::kVersion;
using Orlo::Bench::Since;

/// A saved project of `lines` lines imported from a folder into the lineset "Survey".
struct LinesProject {
    Orlo::Testing::ScratchDir dir{"orlo-bench-lines"};
    fs::path qrb = dir / "lines.qrb";
    fs::path unzipped = dir / "unzipped";
    fs::path peerArchive = dir / "peer.zip";
    int count;

    explicit LinesProject(int lines) : count(lines) {
        const fs::path source = dir / "Survey";
        Orlo::Bench::WriteLines(source, lines, Orlo::Bench::SmallLine());
        Orlo::Bench::SaveImportedProject(qrb, source, lines);
    }
};

struct Times {
    double open = 1e300, unzip = 1e300, save = 1e300, zip = 1e300, close = 1e300, rm = 1e300;
};

/// One round on `p`: unzip, Open, zip and flush, Save, rm -r, close; the best of each kept in `t`.
void Round(const LinesProject& p, Times& t) {
    fs::remove_all(p.unzipped);
    fs::create_directories(p.unzipped);
    ::sync();  // each side starts without the other's dirty pages to write back
    auto start = std::chrono::steady_clock::now();
    Orlo::Bench::RunPeer({"/usr/bin/unzip", "-q", p.qrb.string(), "-d", p.unzipped.string()});
    t.unzip = std::min(t.unzip, Since(start));

    Observer observer;
    auto project = std::make_shared<Orlo::Project>(observer, false, nullptr);
    ::sync();
    start = std::chrono::steady_clock::now();
    if (!project->Open(p.qrb, kApp, kVersion, kDefaults, nullptr)) throw std::runtime_error("Open failed");
    t.open = std::min(t.open, Since(start));

    // The peer packs the same work folder the project's save packs: the open project's work folder is
    // the current folder, and the names stored are those below it.
    fs::remove(p.peerArchive);
    ::sync();
    start = std::chrono::steady_clock::now();
    Orlo::Bench::RunPeer({"/usr/bin/zip", "-r", "-q", "-6", p.peerArchive.string(), "."});
    Orlo::Bench::Flush(p.peerArchive);
    Orlo::Bench::Flush(p.dir.path());
    t.zip = std::min(t.zip, Since(start));

    ::sync();
    start = std::chrono::steady_clock::now();
    if (!project->Save()) throw std::runtime_error("Save failed");
    t.save = std::min(t.save, Since(start));

    start = std::chrono::steady_clock::now();
    Orlo::Bench::RunPeer({"/bin/rm", "-r", p.unzipped.string()});
    t.rm = std::min(t.rm, Since(start));

    start = std::chrono::steady_clock::now();
    project.reset();
    t.close = std::min(t.close, Since(start));
    fs::remove(p.peerArchive);
}

void BM_ProjectLines(benchmark::State& state) {
    const Orlo::Bench::PrivateSettings settings("orlo-bench-lines-config");
    std::array<Times, 3> times;
    try {
        const auto& sizes = Orlo::Bench::LineCounts();
        const LinesProject small(sizes[0]), middle(sizes[1]), large(sizes[2]);
        const std::array<const LinesProject*, 3> projects = {&small, &middle, &large};
        for (auto _ : state)
            for (std::size_t i = 0; i < projects.size(); ++i) Round(*projects[i], times[i]);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    Orlo::Bench::LineCountCounters<Times>(state, times,
                                          {{"open", &Times::open},
                                           {"unzip", &Times::unzip},
                                           {"save", &Times::save},
                                           {"zip", &Times::zip},
                                           {"close", &Times::close},
                                           {"rm", &Times::rm}});
    const Times& last = times.back();
    BenchVerdict::Label label;
    label.Verdict("Open / unzip -q, 1,000 lines", last.open / last.unzip, kOpenGoal)
        .Shown("Save / zip -r -q -6 and flush, 1,000 lines", last.save / last.zip)
        .Shown("close / rm -r, 1,000 lines", last.close / last.rm);
    Orlo::Bench::GrowthVerdicts<Times>(
        label, times, {{"Open", &Times::open}, {"Save", &Times::save}, {"close", &Times::close}});
    state.SetLabel(label.Text());
}

}  // namespace

BENCHMARK(BM_ProjectLines)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::WorkSize(3, 1));
