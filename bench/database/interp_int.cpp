// Importing an interpretation file of 200,000 items (points and, one in ten, polylines of four vertices,
// under 500 names) into a fresh copy of a project, against Python reading the same file with its json
// module and inserting the same interpretation, shape, vertex and observation rows into another fresh
// copy with sqlite3's executemany in one transaction. Goals: at most 3x the peer's time, and a peak of
// added memory under 10x the file. Half the file is imported too: the whole file near 2x the half shows
// a linear import.
// Each side's time is the best CPU time of its runs (the importing thread's, the peer process's), which a
// busy machine disturbs less than the wall clock.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/interp_bench.h"
#include "bench/least_work.h"
#include "bench/peak_memory.h"
#include "bench/verdict.h"
#include "database/core/interp_database.h"
#include "database/records/lines/gpr_line.h"
#include "testing/scratch_dir.h"
#include "utils/files/orlo_file.h"

using namespace Orlo::DB;
namespace fs = std::filesystem;

namespace {

using BenchMemory::ResetPeak;
using BenchMemory::StatusBytes;

using namespace InterpBench;

constexpr int kItems = 200000;
constexpr double kGoal = 3;
constexpr double kMemoryGoal = 10;

/// The file's text, without blanks: every item one observation; its traces and samples lie on the line.
std::string IntText(int items) {
    std::string text = "[";
    for (int i = 0; i < items; ++i) {
        const bool polyline = i % 10 == 9;
        text += i ? ",\n" : "\n";
        text += "{\"fill_color\":[" + std::to_string(i % 256) + ",128,0],\"interp_type\":";
        text += polyline ? "2" : "1";
        text += ",\"name\":\"Pick " + std::to_string(i % 500) + "\",\"observations\":[";
        auto vertex = [&](int k) {
            return "{\"sample_number\":" + std::to_string(20 + (i + 7 * k) % 480) +
                   ".5,\"trace_number\":" + std::to_string(1 + (i / 10 + k) % 1999) + "}";
        };
        if (polyline)
            text +=
                "{\"vertices\":[" + vertex(0) + "," + vertex(1) + "," + vertex(2) + "," + vertex(3) + "]}";
        else
            text += vertex(0);
        text += "]}";
    }
    return text + "\n]\n";
}

const char* const kPeer = R"(import json, resource, sqlite3, sys, time
begin = time.process_time()
with open(sys.argv[1], 'rb') as f:
    items = json.load(f)
line, zero, ns = int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
con = sqlite3.connect(sys.argv[2], isolation_level=None)
cur = con.cursor()
cur.execute('BEGIN')
kinds = {1: 'Point', 2: 'Polyline'}
type_ids = {n: cur.execute('SELECT shape_type_id FROM shape_type WHERE title = ?', (n,)).fetchone()[0]
            for n in kinds.values()}
shape = cur.execute('SELECT COALESCE(MAX(shape_id), 0) FROM shape').fetchone()[0]
interps, shapes, vertices, observations = {}, [], [], []
for item in items:
    r, g, b = item['fill_color']
    kind, name = item['interp_type'], item['name']
    if kind not in kinds:
        continue
    interp = interps.get((name, kind))
    if interp is None:
        colour = r + g * 256 + b * 65536
        cur.execute('INSERT INTO line_settings (line_color, line_weight, line_type) VALUES (?, 3, 2)', (colour,))
        active = cur.lastrowid
        cur.execute('INSERT INTO line_settings (line_color, line_weight, line_type) VALUES (?, 2, 2)', (colour,))
        cur.execute('INSERT INTO interpretation (shape_type_id, name, active_line_settings_id, '
                    'inactive_line_settings_id) VALUES (?, ?, ?, ?)',
                    (type_ids[kinds[kind]], name, active, cur.lastrowid))
        interp = interps[(name, kind)] = cur.lastrowid
    for o in item['observations']:
        shape += 1
        shapes.append((shape, type_ids[kinds[kind]]))
        points = o.get('vertices') or [o]
        best = None
        for k, v in enumerate(points):
            s, t = float(v['sample_number']), float(v['trace_number'])
            vertices.append((shape, t, 0.0, (s - zero) * ns, k))
            if best is None or t < best[0]:
                best = (t, s)
        observations.append((interp, shape, line, best[0], best[1]))
cur.executemany('INSERT INTO shape (shape_id, shape_type_id) VALUES (?, ?)', shapes)
cur.executemany('INSERT INTO vertice (shape_id, x, y, z, sequence) VALUES (?, ?, ?, ?, ?)', vertices)
cur.executemany('INSERT INTO observation (interpretation_id, shape_id, gpr_line_id, trace_num, sample_num) '
                'VALUES (?, ?, ?, ?, ?)', observations)
cur.execute('COMMIT')
con.close()
print(time.process_time() - begin, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024)
)";

/// The project with its line "L" (2,000 traces of 500 samples, time zero at sample 25, 100 ns), and the
/// files to import and the peer.
struct Folder {
    int32_t lineId = 0;
    ProjectFolder project{"orlo-bench-interp-int", [this](CInterpDatabase& made) {
                              AddLineset(made);
                              lineId = AddLine(made, fs::current_path(), "L", 2000, 500);
                          }};
    fs::path full = project.dir / "full.int";
    fs::path half = project.dir / "half.int";
    fs::path script = project.dir / "peer.py";
    fs::path peerDb = project.dir / "peer.sdb";

    Folder() {
        Orlo::Testing::WriteFileBytes(full, IntText(kItems));
        Orlo::Testing::WriteFileBytes(half, IntText(kItems / 2));
        Orlo::Testing::WriteFileBytes(script, kPeer);
    }

    /// One import of `file` into a fresh copy: its CPU seconds, the observations it stored and the peak
    /// of memory it added.
    double Import(const fs::path& file, int32_t& stored, double& added) {
        Orlo::change_directory here(project.dir.path());
        auto db = project.OpenFresh();
        fs::copy_file(file, project.dir / "Coll" / "L" / "L.int", fs::copy_options::overwrite_existing);
        CDBGprLine line(*db, lineId);
        const double before = StatusBytes("VmRSS");
        const bool peakKnown = ResetPeak();
        const double start = ThreadSeconds();
        const SInterpFileImport result = line.ImportInterpFile();
        const double seconds = ThreadSeconds() - start;
        if (peakKnown) added = std::max(added, StatusBytes("VmHWM") - before);
        stored = result.imported ? result.observations : -1;
        return seconds;
    }

    /// The peer's CPU seconds and peak resident bytes on `file`, in a fresh copy of the same project.
    std::pair<double, double> Peer(const fs::path& file) {
        fs::copy_file(project.empty, peerDb, fs::copy_options::overwrite_existing);
        const std::string out =
            Orlo::Testing::RunCommand("/usr/bin/python3 '" + script.string() + "' '" + file.string() + "' '" +
                                      peerDb.string() + "' " + std::to_string(lineId) + " 25 0.2");
        std::istringstream in(out);
        double seconds = 0, bytes = 0;
        in >> seconds >> bytes;
        return {seconds, bytes};
    }
};

void BM_IntImport(benchmark::State& state) {
    static Folder folder;
    double ours = 1e300, half = 1e300, peer = 1e300, peerBytes = 0, added = 0, halfAdded = 0;
    int32_t stored = 0, halfStored = 0;
    for (auto _ : state) {
        ours = std::min(ours, folder.Import(folder.full, stored, added));
        half = std::min(half, folder.Import(folder.half, halfStored, halfAdded));
        const auto [seconds, bytes] = folder.Peer(folder.full);
        peer = std::min(peer, seconds);
        peerBytes = std::max(peerBytes, bytes);
    }
    if (stored != kItems || halfStored != kItems / 2 || peer <= 0) {
        state.SkipWithError("the import or its peer did not store every item");
        return;
    }
    const double fileBytes = double(fs::file_size(folder.full));
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["ours_ms"] = 1e3 * ours;
    state.counters["peer_ms"] = 1e3 * peer;
    state.counters["added_MB"] = added / 1e6;
    state.counters["peer_peak_MB"] = peerBytes / 1e6;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("ours / python json and sqlite3", ours / peer, kGoal)
                       .Verdict("added memory / file", added / fileBytes, kMemoryGoal)
                       .Shown("peer's peak memory / file", peerBytes / fileBytes)
                       .Shown("whole file / half file", ours / half)
                       .Text());
}

}  // namespace

BENCHMARK(BM_IntImport)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(2));
