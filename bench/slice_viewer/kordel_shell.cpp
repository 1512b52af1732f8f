// The slice viewer's shell. One million traced calls over 320 source locations recorded by the coverage
// log at level 1, against formatting the same lines (location, local date and time, processor clock,
// signature, name) with snprintf and keeping the last line of each location in a std::map, in the same
// run (goal: within 1.5x). The log holds at most the 320 locations and writes no file while it records.
// And the time from the application's construction to its main window shown with a grid's two windows,
// shown beside a bare QMainWindow over a QMdiArea with two sub-windows (no goal: reported).
#include <benchmark/benchmark.h>

#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QString>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/slice_viewer/app/code_logger.h"
#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/app/version_block.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/viewer_common/core/file_version_info.h"
#include "bench/least_work.h"
#include "bench/qt_bench_main.h"
#include "bench/verdict.h"
#include "dialogs/modal_run.h"
#include "testing/scratch_dir.h"

ORLO_VERSION_BLOCK(KORDEL_VERSION_BLOCK_TEXT);

namespace {

namespace fs = std::filesystem;

constexpr double kLoggerGoal = 1.5;
constexpr int kCalls = 1000000;
constexpr int kLocations = Orlo::Kordel::CCodeLogger::kTracedLocations;

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// 320 traced locations as the compiler names them: a source path, a line, a signature and a name.
struct SLocation {
    std::string file;
    int line;
    std::string prototype;
    std::string name;
};

std::vector<SLocation> Locations() {
    std::vector<SLocation> locations;
    for (int i = 0; i < kLocations; ++i) {
        const std::string unit = "drn_part" + std::to_string(i % 16);
        locations.push_back({"/work/src/apps/slice_viewer/document/" + unit + ".cpp", 40 + 13 * i,
                             "void Orlo::Kordel::CDRNDoc::OnCommand" + std::to_string(i) + "(int, bool)",
                             "OnCommand" + std::to_string(i)});
    }
    return locations;
}

/// The peer: each line formatted with snprintf and the last one of each location kept in a map.
class CPlainLog {
public:
    void Record(const SLocation& at) {
        const std::string_view file = at.file;
        const std::string_view bare = file.substr(file.find_last_of('/') + 1);
        char key[256];
        const int keyLength =
            std::snprintf(key, sizeof key, "%.*s:%5d", static_cast<int>(bare.size()), bare.data(), at.line);
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char line[1024];
        const int length = std::snprintf(
            line, sizeof line, "%s, %d-%02d-%02d, %02d:%02d:%02d, %ld, %s, %s, , ", key, local.tm_year + 1900,
            local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
            static_cast<long>(std::clock()), at.prototype.c_str(), at.name.c_str());
        lines_.insert_or_assign(std::string(key, static_cast<std::size_t>(keyLength)),
                                std::string(line, static_cast<std::size_t>(length)));
    }
    std::size_t Size() const { return lines_.size(); }

private:
    std::map<std::string, std::string> lines_;
};

void BM_CoverageLogVersusSnprintfAndMap(benchmark::State& state) {
    const std::vector<SLocation> locations = Locations();
    Orlo::Testing::ScratchDir scratch("kordel-bench");
    const fs::path logFile = scratch / "coverage.log";
    double oursTotal = 0;
    double peerTotal = 0;
    std::size_t entries = 0;
    bool written = false;
    for (auto _ : state) {
        {
            Orlo::Kordel::CCodeLogger logger(nullptr, logFile, nullptr);
            const auto t0 = std::chrono::steady_clock::now();
            for (int call = 0; call < kCalls; ++call) {
                const SLocation& at = locations[static_cast<std::size_t>((call * 7) % kLocations)];
                logger.LogFunctionCall(at.file, at.line, at.prototype, at.name);
            }
            oursTotal += Since(t0);
            entries = std::max(entries, logger.GetCoveredFunctionCount());
            written = written || fs::exists(logFile);
        }
        fs::remove(logFile);
        CPlainLog peer;
        const auto t1 = std::chrono::steady_clock::now();
        for (int call = 0; call < kCalls; ++call)
            peer.Record(locations[static_cast<std::size_t>((call * 7) % kLocations)]);
        peerTotal += Since(t1);
        benchmark::DoNotOptimize(peer.Size());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1e3 * oursTotal / n;
    state.counters["snprintf_map_ms"] = 1e3 * peerTotal / n;
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["file_written_while_recording"] = written ? 1 : 0;
    if (entries > static_cast<std::size_t>(kLocations) || written)
        state.SkipWithError("the log holds more than its locations or wrote a file while recording");
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("coverage log / snprintf + std::map", oursTotal / peerTotal, kLoggerGoal)
                       .Text());
}
BENCHMARK(BM_CoverageLogVersusSnprintfAndMap)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(5));

void BM_TimeToShownMainWindow(benchmark::State& state) {
    Orlo::Testing::ScratchDir scratch("kordel-bench");
    const Orlo::Testing::ScopedEnv config("XDG_CONFIG_HOME", scratch / "config");
    const Orlo::Testing::ScopedEnv data("XDG_DATA_HOME", scratch / "data");
    // A small grid of four lines, two each way, which the program opens at start as a user's grid.
    Orlo::Kordel::Testing::Grid grid;
    grid.length = 1.5;
    for (int d = 0; d < 2; ++d)
        for (int i = 0; i < 2; ++i)
            grid.lines.push_back(Orlo::Kordel::Testing::With([&](Orlo::Kordel::Testing::GridLine& l) {
                l.alongX = d == 0;
                l.across = 1.5 * i;
            }));
    const QString jql =
        QString::fromStdString(Orlo::Kordel::Testing::WriteGrid(scratch / "grid", grid).string());
    // Any box the program shows is closed at once and fails the benchmark: a start that asks the user
    // something has measured nothing, and one that waits for an answer would never end.
    std::string box;
    const Orlo::CScopedModalAnswer refuse([&box](QDialog& dialog) {
        if (box.empty()) {
            const auto* message = qobject_cast<const QMessageBox*>(&dialog);
            box = (message ? message->text() : dialog.windowTitle()).toStdString();
            if (box.empty()) box = "(a box without text)";
        }
        dialog.reject();
    });
    double oursTotal = 0;
    double peerTotal = 0;
    for (auto _ : state) {
        {
            const auto t0 = std::chrono::steady_clock::now();
            Orlo::Kordel::CDRNApp app;
            const bool started = app.InitInstance({"-units=m", jql});
            QCoreApplication::processEvents();
            oursTotal += Since(t0);
            if (!started || !box.empty()) {
                state.SkipWithError(("the slice viewer did not open its grid: " + box).c_str());
                return;
            }
        }
        {
            const auto t1 = std::chrono::steady_clock::now();
            QMainWindow window;
            auto* area = new QMdiArea(&window);
            window.setCentralWidget(area);
            window.show();
            for (int i = 0; i < 2; ++i) area->addSubWindow(new QWidget)->show();
            QCoreApplication::processEvents();
            peerTotal += Since(t1);
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["shown_ms"] = 1e3 * oursTotal / n;
    state.counters["bare_window_ms"] = 1e3 * peerTotal / n;
    state.SetLabel(
        BenchVerdict::Label().Shown("shown main window / bare MDI window", oursTotal / peerTotal).Text());
}
BENCHMARK(BM_TimeToShownMainWindow)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(10));

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
