// The slice viewer's document opening a generated grid, from the grid file to the first slice
// selected, with the processing dialog and the slice objects behind their seams and the lines' caches
// warm (each grid opened once before timing):
// - Scaling: opening a grid of 100 lines against opening one of 50 lines of the same kind in the same
//   run. Goal: within 2.2x.
// - The program settings file is written at most once per opening: an inotify watch on its folder
//   counts the saves that put the file in place (reported as a counter, checked against 1).
#include <benchmark/benchmark.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "apps/slice_viewer/app/ini_settings_file.h"
#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "testing/scratch_dir.h"

namespace {

using namespace Orlo::Kordel;
constexpr double kScalingGoal = 2.2;
constexpr int kTraces = 400, kSamples = 256;

struct BenchGrid {
    Orlo::Testing::ScratchDir dir{"orlo-bench-kordel-doc"};
    std::filesystem::path path;
    explicit BenchGrid(int lines) {
        Testing::Grid g;
        g.length = 20.0;
        for (int d = 0; d < 2; ++d)
            for (int i = 0; i < lines / 2; ++i)
                g.lines.push_back(Testing::With([&](Testing::GridLine& l) {
                    l.alongX = d == 0;
                    l.across = i * 0.5;
                    l.traces = kTraces;
                    l.samples = kSamples;
                }));
        path = Testing::WriteGrid(dir.path(), g);
    }
};

BenchGrid& Grid(int lines) {
    static BenchGrid fifty(50), hundred(100);
    return lines == 50 ? fifty : hundred;
}

/// Counts the times a file of that name is put in place in the folder. The settings file is replaced
/// whole, by a rename onto its name, so each save is one move event.
class CWriteCounter {
public:
    CWriteCounter(const std::filesystem::path& folder, std::string name) : name_(std::move(name)) {
        fd_ = inotify_init1(IN_NONBLOCK);
        if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
    }
    ~CWriteCounter() {
        if (fd_ >= 0) close(fd_);
    }
    int Take() {
        int count = 0;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; fd_ >= 0 && (n = read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                if (e->len && name_ == e->name) ++count;
                p += sizeof(inotify_event) + e->len;
            }
        return count;
    }

private:
    int fd_ = -1;
    std::string name_;
};

/// Opens and closes the grid once with a fresh program settings file; the seconds it took and the writes
/// of the file while it opened.
double OpenOnce(int lines, int& iniWrites) {
    BenchGrid& grid = Grid(lines);
    const std::filesystem::path ini = grid.dir / "VQ_Mapper.ini";
    std::filesystem::remove(ini);
    Orlo::INIAccess settingsFile("Kordel");
    settingsFile.Initialize(ini.string(), false);
    // The grid file is never written: its save succeeds without writing.
    struct SHost : IDocumentHost {
        int SaveGridFile(Orlo::CJQLXmlFile&) override { return 0; }
    } host;
    CWriteCounter counter(grid.dir.path(), "VQ_Mapper.ini");
    const auto t0 = std::chrono::steady_clock::now();
    {
        CIniSettingsFile settings(settingsFile);
        CDRNDoc doc(1, &host, &settings);
        if (!doc.OnOpenDocument(grid.path.string())) return -1;
        benchmark::DoNotOptimize(doc.GetCurrentSlice());
        // Closing reads the cache options (and so writes them back): not the opening's writes.
        iniWrites = counter.Take();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_OpenGrid(benchmark::State& state) {
    int writes = 0;
    // Warm: the lines' files are read once, and the cache files made, before timing.
    OpenOnce(50, writes);
    OpenOnce(100, writes);
    double fifty = 0, hundred = 0;
    int runs = 0, mostWrites = 0;
    for (auto _ : state) {
        fifty += OpenOnce(50, writes);
        mostWrites = std::max(mostWrites, writes);
        hundred += OpenOnce(100, writes);
        mostWrites = std::max(mostWrites, writes);
        ++runs;
    }
    if (fifty <= 0 || hundred <= 0) {
        state.SkipWithError("the grid did not open");
        return;
    }
    state.counters["open_100_lines_ms"] = hundred / runs * 1000;
    state.counters["open_50_lines_ms"] = fifty / runs * 1000;
    state.counters["ini_writes_per_open"] = mostWrites;
    state.SetLabel(BenchVerdict::Verdict("open 100 lines / open 50 lines", hundred / fifty, kScalingGoal) +
                   "; settings file written " + std::to_string(mostWrites) +
                   " time(s) per opening (goal 1, " + (mostWrites <= 1 ? "met" : "missed") + ")");
}
BENCHMARK(BM_OpenGrid)->Iterations(Orlo::Bench::Runs(3))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
