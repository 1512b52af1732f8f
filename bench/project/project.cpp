// The project's life cycle and look-ups against the tools a practised user would reach for on the same
// files, in the same run:
//   - Open of a current project of 200 lines against unzip -q of the same .qrb into a fresh folder
//     (goal 1.3);
//   - Save against zip -r -q -6 of its work folder into a new archive (goal 1.3);
//   - FindItem of every line of a project of 1,000 and of 2,000 lines against one sqlite3 shell script
//     doing the same look-ups by key (goal 2.5);
//   - Report of the fixture project grown to 100 lines holding 20,000 reported points against the
//     sqlite3 shell writing the same rows (observation, vertex, line, file, interpretation and collection
//     joined) with -csv (goal 3), and the same report of 10,000 points against it (20,000 / 10,000, goal
//     2.2: the report grows linearly with its points). ORLO_BENCH_REPORT_POINTS sets the larger size.
//     What is timed is a user's first report on a freshly opened project, into an empty folder, and one
//     sqlite3 run on the same database; each side's best of five runs is compared.
//
// The 200 lines hold ORLO_BENCH_PROJECT_MB megabytes of traces between them. The target case is 500;
// the default is 100 so that a run under the sanitizer build stays short. Both sides of each ratio
// handle the same bytes, and both grow linearly with them, so the ratio means the same at either size.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/least_work.h"
#include "bench/project_bench.h"
#include "bench/verdict.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "project/project_buffer.h"
#include "testing/child_process.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 200;

uint64_t ProjectMegabytes() {
    const char* v = std::getenv("ORLO_BENCH_PROJECT_MB");
    const long mb = v ? std::strtol(v, nullptr, 10) : 100;
    return mb > 0 ? static_cast<uint64_t>(mb) : 100;
}

using Observer = Orlo::Bench::ProjectObserver;
using Orlo::Bench::kApp;
using Orlo::Bench::kDefaults;
using Orlo::Bench::kVersion;
using Orlo::Bench::Since;

/// A packed current project: the fixture project with extra line rows (`rows`), and `bulkLines` line
/// files of `bulkBytes` between them in a folder of their own, and its settings file, so that it reopens
/// as a current project without reading any line; opened and saved once by the project library.
struct PackedProject {
    Orlo::Testing::ScratchDir dir{"orlo-bench-project"};
    fs::path qrb = dir / "project.qrb";
    std::vector<int> lineIds;

    PackedProject(int rows, int bulkLines, uint64_t bulkBytes) {
        {
            Orlo::Testing::FixtureProject fixture;
            Orlo::DB::CInterpDatabase& db = fixture.Db();
            auto begin = db.Prepare("BEGIN;");
            db.Step(begin);
            // A line is walked through its header's file row, so each extra row gets one.
            auto file = db.Prepare("INSERT INTO file (owner_type, pathname) VALUES (1, ?1);");
            auto line = db.Prepare(
                "INSERT INTO gpr_line (collection_id, gpr_file_id, original_name) VALUES (?1, "
                "last_insert_rowid(), ?2);");
            for (int i = 0; i < rows; ++i) {
                const std::string name = "EXTRA" + std::to_string(i);
                db.Reset(file);
                db.Bind(file, 1, "set1\\" + name + "\\" + name + ".HD");
                db.Step(file);
                db.Reset(line);
                db.Bind(line, 1, static_cast<int32_t>(fixture.lineSetId));
                db.Bind(line, 2, name + ".HD");
                db.Step(line);
            }
            auto commit = db.Prepare("COMMIT;");
            db.Step(commit);
            if (bulkLines > 0) {
                Orlo::Testing::SyntheticLineOptions options;
                options.samples = 512;
                options.traces =
                    static_cast<uint32_t>(bulkBytes / bulkLines / (128 + 2 * options.samples) + 1);
                Orlo::Bench::WriteLines(fixture.WorkFolder() / "bulk", bulkLines, options);
            }
            // With its settings file the project reopens without reading every line's header.
            std::ofstream(fixture.WorkFolder() / Orlo::Project::JSON_SETTINGS_FILE)
                << R"({"surveyDate":"2013-01-05"})";
            Orlo::Testing::PackFixtureProject(fixture, qrb);
        }
        Observer observer;
        Orlo::Project project(observer, false, nullptr);
        if (!project.Open(qrb, kApp, kVersion, kDefaults, nullptr) || !project.Save())
            throw std::runtime_error("the benchmark project does not open and save");
        auto all = project.DB()->Prepare("SELECT gpr_line_id FROM gpr_line ORDER BY gpr_line_id;");
        for (project.DB()->Step(all); project.DB()->Status() == Orlo::DB::DB_ROW; project.DB()->Step(all)) {
            int32_t id = 0;
            project.DB()->GetColumn(all, &id, "gpr_line_id");
            lineIds.push_back(id);
        }
    }
};

Orlo::Bench::PrivateSettings& TheSettings() {
    static Orlo::Bench::PrivateSettings settings("orlo-bench-project-config");
    return settings;
}

PackedProject& LargeProject() {
    TheSettings();
    static PackedProject project(0, kLines, ProjectMegabytes() << 20);
    return project;
}

void BM_Open(benchmark::State& state) {
    PackedProject& p = LargeProject();
    Observer observer;
    const fs::path peerFolder = p.dir / "unzipped";
    double ours = 0, peer = 0;
    for (auto _ : state) {
        fs::remove_all(peerFolder);
        fs::create_directories(peerFolder);
        auto start = std::chrono::steady_clock::now();
        Orlo::Bench::RunPeer({"/usr/bin/unzip", "-q", p.qrb.string(), "-d", peerFolder.string()});
        peer += Since(start);

        auto project = std::make_shared<Orlo::Project>(observer, false, nullptr);
        start = std::chrono::steady_clock::now();
        if (!project->Open(p.qrb, kApp, kVersion, kDefaults, nullptr))
            throw std::runtime_error("Open failed");
        const double seconds = Since(start);
        ours += seconds;
        state.SetIterationTime(seconds);
        project.reset();
    }
    fs::remove_all(peerFolder);
    state.SetLabel(BenchVerdict::Label().Verdict("Open / unzip -q", ours / peer, 1.3).Text());
}

void BM_Save(benchmark::State& state) {
    PackedProject& p = LargeProject();
    Observer observer;
    auto project = std::make_shared<Orlo::Project>(observer, false, nullptr);
    if (!project->Open(p.qrb, kApp, kVersion, kDefaults, nullptr)) throw std::runtime_error("Open failed");
    const fs::path peerArchive = p.dir / "peer.zip";
    double ours = 0, peer = 0;
    for (auto _ : state) {
        fs::remove(peerArchive);
        auto start = std::chrono::steady_clock::now();
        // The open project's work folder is the current folder.
        Orlo::Bench::RunPeer({"/usr/bin/zip", "-r", "-q", "-6", peerArchive.string(), "."});
        peer += Since(start);

        start = std::chrono::steady_clock::now();
        if (!project->Save()) throw std::runtime_error("Save failed");
        const double seconds = Since(start);
        ours += seconds;
        state.SetIterationTime(seconds);
    }
    fs::remove(peerArchive);
    state.SetLabel(BenchVerdict::Label().Verdict("Save / zip -r -q -6", ours / peer, 1.3).Text());
}

void BM_FindItem(benchmark::State& state) {
    TheSettings();
    const int lines = static_cast<int>(state.range(0));
    // The fixture brings six lines of its own.
    PackedProject p(lines - 6, 0, 0);
    Observer observer;
    auto project = std::make_shared<Orlo::Project>(observer, false, nullptr);
    if (!project->Open(p.qrb, kApp, kVersion, kDefaults, nullptr)) throw std::runtime_error("Open failed");

    // The peer's script: the same look-ups, one keyed query per line, in one sqlite3 run.
    const fs::path script = p.dir / "lookups.sql";
    {
        std::ofstream out(script);
        for (const int id : p.lineIds)
            out << "SELECT collection_id FROM gpr_line WHERE gpr_line_id = " << id << ";\n";
    }
    const fs::path db = project->WorkDir() / Orlo::Project::DBName();
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Orlo::Bench::RunPeer({"/usr/bin/sqlite3", "-readonly", db.string(), ".read " + script.string()});
        peer += Since(start);

        start = std::chrono::steady_clock::now();
        for (const int id : p.lineIds) {
            int collection = 0, line = 0;
            if (!project->FindItem(collection, line, id)) throw std::runtime_error("FindItem failed");
            benchmark::DoNotOptimize(collection);
        }
        const double seconds = Since(start);
        ours += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["lines"] = static_cast<double>(p.lineIds.size());
    state.SetLabel(BenchVerdict::Label().Verdict("FindItem / sqlite3", ours / peer, 2.5).Text());
}

uint64_t ReportPoints() {
    const char* v = std::getenv("ORLO_BENCH_REPORT_POINTS");
    const long points = v ? std::strtol(v, nullptr, 10) : 20000;
    return points > 1 ? static_cast<uint64_t>(points) : 20000;
}

/// The fixture grown to 100 lines (94 more in "set1") with `points` reported points among them, packed
/// once; each Open gives the project library's freshly opened copy of it, with no report made yet.
struct ReportProject {
    Orlo::Testing::ScratchDir dir{"orlo-bench-report"};
    fs::path qrb = dir / "report.qrb";
    fs::path out = dir / "ours";
    fs::path peerFile = dir / "peer.csv";
    Observer observer;

    explicit ReportProject(int points) {
        Orlo::Testing::FixtureProject fixture({.extraLines = 94, .surveyPoints = points});
        Orlo::Testing::PackFixtureProject(fixture, qrb);
    }

    std::shared_ptr<Orlo::Project> Open() {
        auto project = std::make_shared<Orlo::Project>(observer, false, nullptr);
        if (!project->Open(qrb, kApp, kVersion, kDefaults, nullptr)) throw std::runtime_error("Open failed");
        return project;
    }

    /// The report into an empty folder, as a user's first report there.
    double Ours(Orlo::Project& project) {
        fs::remove_all(out);
        fs::create_directories(out);
        const auto start = std::chrono::steady_clock::now();
        if (!project.Report(out.string(), Orlo::DB::SReportData{}, Orlo::DB::CSV))
            throw std::runtime_error("Report failed");
        return Since(start);
    }

    /// The rows the report is made of, joined and written by the sqlite3 shell in its CSV mode into a new
    /// file.
    double Peer(const Orlo::Project& project) {
        const fs::path db = project.WorkDir() / Orlo::Project::DBName();
        fs::remove(peerFile);
        const auto start = std::chrono::steady_clock::now();
        Orlo::Bench::RunPeer(
            {"/usr/bin/sqlite3", "-readonly", "-csv", "-header", db.string(), ".output " + peerFile.string(),
             "SELECT i.name, c.name, f.pathname, o.title, o.trace_num, v.sequence, v.x, v.y, v.z "
             "FROM interpretation i JOIN observation o ON o.interpretation_id = i.interpretation_id "
             "JOIN vertice v ON v.shape_id = o.shape_id JOIN gpr_line l ON l.gpr_line_id = o.gpr_line_id "
             "JOIN file f ON f.file_id = l.gpr_file_id JOIN collection c ON c.collection_id = "
             "l.collection_id "
             "WHERE i.report <> 0 ORDER BY i.name, c.name, f.pathname, o.trace_num, v.sequence;"});
        return Since(start);
    }
};

/// Each iteration opens both projects afresh (not timed) and times the first report of each; the
/// larger one's report and the peer run on the same opened project one after the other, the peer first
/// in every other iteration, so that neither side always follows the other. The ratios compare each
/// side's best time over the iterations, as a single report or sqlite3 run varies widely from run to
/// run.
void BM_Report(benchmark::State& state) {
    TheSettings();
    const int large = static_cast<int>(ReportPoints());
    ReportProject whole(large), half(large / 2);
    constexpr double kNone = std::numeric_limits<double>::infinity();
    double small = kNone, ours = kNone, peer = kNone;
    bool peerFirst = true;
    for (auto _ : state) {
        {
            const auto project = whole.Open();
            if (peerFirst) peer = std::min(peer, whole.Peer(*project));
            const double seconds = whole.Ours(*project);
            if (!peerFirst) peer = std::min(peer, whole.Peer(*project));
            ours = std::min(ours, seconds);
            state.SetIterationTime(seconds);
        }
        small = std::min(small, half.Ours(*half.Open()));
        peerFirst = !peerFirst;
    }
    state.counters["points"] = large;
    state.counters["ours_ms"] = 1e3 * ours;
    state.counters["peer_ms"] = 1e3 * peer;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("Report / sqlite3 -csv", ours / peer, 3)
                       .Verdict("20,000 / 10,000 points", ours / small, 2.2)
                       .Text());
}

BENCHMARK(BM_Open)->Iterations(Orlo::Bench::Runs(3))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Iterations(Orlo::Bench::Runs(3))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindItem)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(Orlo::Bench::Runs(3))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Report)->Iterations(Orlo::Bench::Runs(5))->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
