// Filling a collection's line cache: fill_line_cache on linesets of 50 and of 100 synthetic lines (500
// traces of 128 samples each), every line's status recomputed from its files. Counters: fill50_ms and
// fill100_ms (best of the runs); the label: 100 lines / 50 lines, which stays near 2 while the fill is
// linear in the number of lines (no goal of its own).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "bench/least_work.h"
#include "bench/verdict.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/files/orlo_file.h"

using namespace Orlo::DB;
namespace fs = std::filesystem;

namespace {

/// A project in a scratch folder with one lineset "Coll" of `lines` lines L1..Ln.
struct Lineset {
    Orlo::Testing::ScratchDir dir;
    std::ostringstream log;
    std::unique_ptr<CInterpDatabase> db;
    std::unique_ptr<Orlo::change_directory> here;
    std::unique_ptr<CDBCollection> coll;

    explicit Lineset(int lines) : dir("orlo-bench-coll-lines") {
        here = std::make_unique<Orlo::change_directory>(dir.path());
        db = std::make_unique<CInterpDatabase>(dir / "interp.sdb", dir / "GlobalDefaults.sqlite",
                                               DB_OPEN_READ | DB_OPEN_CREATE, log);
        fs::create_directories(dir / "Coll");
        coll = std::make_unique<CDBCollection>(*db, 1, "Coll", Orlo::COLLECTION_LINESET);
        coll->Write();
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 500;
        o.samples = 128;
        o.layers = 1;
        o.hyperbolas = 1;
        db->Exec("BEGIN;");
        for (int i = 1; i <= lines; ++i) {
            const std::string name = "L" + std::to_string(i);
            o.seed = static_cast<uint32_t>(i);
            Orlo::Testing::WriteSyntheticLine(dir / "Coll" / name, o);
            Orlo::change_directory inside(dir / "Coll");
            CDBGprLine(*db, coll->Id(), name + ".HD");
        }
        db->Exec("COMMIT;");
    }
};

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Best time of one fill of the lineset's cache; the lines the fill loaded.
double BestFill(Lineset& set, int& loaded) {
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        loaded = set.coll->fill_line_cache();
        best = std::min(best, Since(start));
    }
    return best;
}

void BM_FillLineCache(benchmark::State& state) {
    Lineset fifty(50);
    Lineset hundred(100);
    double best50 = 1e300, best100 = 1e300;
    int loaded50 = 0, loaded100 = 0;
    for (auto _ : state) {
        {
            Orlo::change_directory here(fifty.dir.path());
            best50 = std::min(best50, BestFill(fifty, loaded50));
        }
        {
            Orlo::change_directory here(hundred.dir.path());
            best100 = std::min(best100, BestFill(hundred, loaded100));
        }
    }
    if (loaded50 != 50 || loaded100 != 100) state.SkipWithError("the linesets should hold 50 and 100 lines");
    state.counters["fill50_ms"] = best50 * 1e3;
    state.counters["fill100_ms"] = best100 * 1e3;
    state.SetLabel(BenchVerdict::Shown("100 lines / 50 lines", best100 / best50));
}

}  // namespace

BENCHMARK(BM_FillLineCache)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(3));
