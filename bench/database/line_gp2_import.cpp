// Importing a 36,000-fix `.gp2` into a 36,000-trace line (`CDBGprLine::AddItem`, which reads the fixes,
// replaces the line's GPS set with its rows in one transaction and writes the fixes into the trace
// headers) against the least the same work could cost in the same run: reading the fixes from the `.gp2`
// plus a plain read of the whole `.DT1` and one write of it to a new file, flushed and renamed over a
// copy (target: within 3x).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/least_work.h"
#include "bench/plain_copy.h"
#include "bench/verdict.h"
#include "database/core/interp_database.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/position_set.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_gps.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/files/orlo_file.h"

namespace {

namespace fs = std::filesystem;
using Orlo::DB::CDBGprLine;
using Orlo::DB::CInterpDatabase;

constexpr uint32_t kTraces = 36000;
constexpr uint32_t kSamples = 512;
constexpr double kGoal = 3;  // the import at most three times its peer

/// A project with lineset "Coll" holding line "L" and a `.gp2` with a fix for every trace beside it.
struct Fixture {
    Orlo::Testing::ScratchDir dir{"orlo-bench-gp2-import"};
    fs::path coll = dir.path() / "Coll";
    fs::path gp2 = coll / "track.gp2";
    Orlo::Testing::SyntheticLine line;
    std::ostringstream log;
    std::unique_ptr<CInterpDatabase> db;
    std::unique_ptr<CDBGprLine> record;

    Fixture() {
        fs::create_directories(coll / "L");
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = kTraces;
        o.samples = kSamples;
        o.noise = 50;
        line = Orlo::Testing::WriteSyntheticLine(coll / "L" / "L", o);
        Orlo::Testing::SyntheticGpsOptions g;
        g.fixes = kTraces;
        g.tracesPerFix = 1;
        g.traceInterval_s = 0.05;
        Orlo::Testing::WriteSyntheticFile(gp2, Orlo::Testing::SyntheticGp2Bytes(g));
        db = std::make_unique<CInterpDatabase>(dir / "interp.sdb", dir / "GlobalDefaults.sqlite",
                                               Orlo::DB::DB_OPEN_READ | Orlo::DB::DB_OPEN_CREATE, log);
        db->Exec(
            "INSERT INTO file (owner_type, owner_id, pathname) VALUES (2, 1, 'Coll');"
            "INSERT INTO collection (collection_id, project_id, name, type, file_id) "
            "VALUES (1, 1, 'Coll', 1, last_insert_rowid());");
        Orlo::change_directory here(coll);
        record = std::make_unique<CDBGprLine>(*db, 1, "L\\L.HD");
    }
};

Fixture& Project() {
    static Fixture f;  // generated once per run
    return f;
}

// The peer: the fixes parsed from the `.gp2`, then the trace file read whole and written once to a new
// file beside `target`, flushed and renamed over it.
double PeerSeconds(const Fixture& f, const std::string& target, std::vector<char>& data) {
    const auto t0 = std::chrono::steady_clock::now();
    Orlo::PositionList fixes;
    const double zero = 0;
    if (Orlo::DB::CPositionSet::GetPositionData({}, f.gp2, nullptr, &fixes, true, zero, zero, zero, zero,
                                                zero) != int(kTraces))
        throw std::runtime_error("the bench track did not parse");
    Orlo::Bench::PlainReplace(f.line.dt1.c_str(), target, data, true);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double ImportSeconds(Fixture& f) {
    const auto t0 = std::chrono::steady_clock::now();
    const int id = f.record->AddItem(f.gp2, f.coll, false, nullptr, true, 0, 0, 0, 0, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (id <= 0) throw std::runtime_error("the import was refused");
    return seconds;
}

void BM_Gp2ImportVersusParseAndPlainReadWrite(benchmark::State& state) {
    Fixture& f = Project();
    const std::string copy = (f.dir / "copy.dt1").string();
    std::vector<char> buffer(size_t(f.line.dt1Bytes), 1);  // its pages mapped before the first timed run
    // Warm the page cache, the paths and the database once, as every timed run below finds them.
    PeerSeconds(f, copy, buffer);
    ImportSeconds(f);
    double peerTotal = 0, importTotal = 0, peerBest = 1e9, importBest = 1e9;
    for (auto _ : state) {
        const double peer = PeerSeconds(f, copy, buffer);
        const double import = ImportSeconds(f);
        peerTotal += peer;
        importTotal += import;
        peerBest = std::min(peerBest, peer);
        importBest = std::min(importBest, import);
    }
    const double n = double(state.iterations());
    state.counters["fixes"] = kTraces;
    state.counters["traces"] = kTraces;
    state.counters["peer_ms"] = 1e3 * peerTotal / n;
    state.counters["import_ms"] = 1e3 * importTotal / n;
    // Beside the means, the best run of each, less disturbed by other work on a shared machine.
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("import / parse, read and write", importTotal / peerTotal, kGoal)
                       .Shown("best import / best parse, read and write", importBest / peerBest)
                       .Text());
}
BENCHMARK(BM_Gp2ImportVersusParseAndPlainReadWrite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(8));

}  // namespace
