// Reading a ".gp2" of 18,000 and of 36,000 fixes into a "GPS" position set of a project file (one
// transaction) and walking the set's UTM view. Counters: us_fix_18k and us_fix_36k (time per fix); the
// label: 36,000 fixes' time / 18,000 fixes' time (goal: at most 2.2, the load stays linear). Times are
// the best CPU time of the thread over the repetitions of one run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "bench/least_work.h"
#include "bench/verdict.h"
#include "database/core/interp_database.h"
#include "database/records/position_set.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_gps.h"

using namespace Orlo::DB;
namespace fs = std::filesystem;

namespace {

constexpr double kGoal = 2.2;  // twice the fixes at most 2.2 times the time: linear

struct Folder {
    Orlo::Testing::ScratchDir dir{"orlo-bench-positions"};
    fs::path empty = dir / "empty.sdb";
    fs::path db = dir / "interp.sdb";
    fs::path defaults = dir / "GlobalDefaults.sqlite";
    std::ostringstream log;
    Folder() {
        CInterpDatabase made(empty, defaults, DB_OPEN_READ | DB_OPEN_CREATE, log);
        made.Close();
        for (uint32_t fixes : {18000u, 36000u}) {
            Orlo::Testing::SyntheticGpsOptions options;
            options.fixes = fixes;
            options.tracesPerFix = 1;
            options.speed_m_s = 0.5;
            Orlo::Testing::WriteSyntheticFile(Gp2(fixes), Orlo::Testing::SyntheticGp2Bytes(options));
        }
    }
    fs::path Gp2(uint32_t fixes) const { return dir / ("LINE" + std::to_string(fixes) + ".gp2"); }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// Loads the file into a new set and walks its UTM view; returns the CPU seconds and checks the count.
double LoadAndWalk(uint32_t fixes) {
    Folder& f = TheFolder();
    fs::copy_file(f.empty, f.db, fs::copy_options::overwrite_existing);
    CInterpDatabase db(f.db, f.defaults, DB_OPEN_READ | DB_OPEN_WRITE, f.log, false);
    const double start = ThreadSeconds();
    Orlo::PositionList positions;
    const double zero = 0;
    CPositionSet::GetPositionData({}, f.Gp2(fixes), nullptr, &positions, true, zero, zero, zero, zero, zero);
    {
        CSavePoint transaction(db, "load_gps");
        CPositionSet set(db, 1, "GPS", f.Gp2(fixes).filename(), nullptr);
        set.Write();
        for (const auto& p : positions) set.AddPosition(*p);
        transaction.Release();
        double sum = 0;
        int64_t walked = 0;
        for (auto it = set.utm_begin(); it != set.utm_end(); ++it, ++walked)
            sum += (*it)->X(Orlo::UNIT_TYPE::METER);
        benchmark::DoNotOptimize(sum);
        if (walked != static_cast<int64_t>(fixes)) throw std::runtime_error("the set lost fixes");
    }
    return ThreadSeconds() - start;
}

void BM_Gp2IntoGpsSetAndUtmWalk(benchmark::State& state) {
    double best18 = std::numeric_limits<double>::max(), best36 = best18;
    for (auto _ : state) {
        best18 = std::min(best18, LoadAndWalk(18000));
        best36 = std::min(best36, LoadAndWalk(36000));
    }
    const double per18 = best18 / 18000 * 1e6, per36 = best36 / 36000 * 1e6;
    state.counters["us_fix_18k"] = per18;
    state.counters["us_fix_36k"] = per36;
    state.SetLabel(BenchVerdict::Verdict("36,000 fixes / 18,000 fixes", best36 / best18, kGoal));
}

}  // namespace

BENCHMARK(BM_Gp2IntoGpsSetAndUtmWalk)->Iterations(Orlo::Bench::Runs(3))->Unit(benchmark::kMillisecond);
