// Opening a line of 100,000 x 512 (115 MB) in the line viewer as a user first opens it: the document
// loads the line and its window shows the first picture (1,600 x 900, the whole line in view) with the
// display processing a new line gets by default (dewow and the automatic SEC2 gain), all in this process.
// The program's start-up (the application, and a first small line opened and closed, which loads the
// fonts and the colour map) is timed once and printed on its own. Against numpy reading the same .DT1
// into fresh memory (numpy.fromfile) in the same run: the open at most twice that (goal 2). The process's
// peak resident memory during an open (VmHWM) is printed beside it, against the file's size: at most
// 1.6 times the file plus 60 MB; what the open adds to the process before it (the trace headers and
// the one copy of the samples the display processing works in, besides the picture) is shown against
// the file.

#include <benchmark/benchmark.h>

#include <QMdiArea>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "bench/least_work.h"
#include "bench/line_view_bench.h"
#include "bench/peak_memory.h"
#include "bench/project_bench.h"
#include "bench/qt_bench_main.h"
#include "bench/verdict.h"
#include "testing/numpy_compare.h"
#include "testing/synthetic/bench_line.h"

namespace {

namespace fs = std::filesystem;
using LineViewBench::Clock;
using LineViewBench::OpenLineWindow;
using LineViewBench::SHost;
using LineViewBench::Since;

constexpr double kGoal = 2;
constexpr double kMemoryFactor = 1.6;
constexpr double kMemoryAllowance = 60e6;

/// A line's view settings are made from the program's defaults the first time it opens: removed, the
/// next open is a first open again.
void ForgetViewSettings(const fs::path& stem) {
    std::error_code ec;
    fs::remove(stem.string() + ".ini", ec);
}

/// Opens the line as the program does and shows its first picture; false when it did not open or draw.
/// `loading` receives the seconds of the document's load.
bool OpenAndShow(Trevan::CVadro_ViewApp& app, SHost& host, QMdiArea& area, const fs::path& stem,
                 double& loading) {
    const auto start = Clock::now();
    Trevan::CVadro_ViewDoc document(app);
    if (!document.OnOpenDocument(stem.string() + ".HD")) return false;
    loading = Since(start);
    Trevan::CGprTrevan* view = nullptr;
    Trevan::CChildFrame* frame = OpenLineWindow(app, host, document, area, view);
    const bool drawn = view->RenderedImage() != nullptr;
    delete frame;
    return drawn;
}

void BM_LineOpen(benchmark::State& state) {
    const uint32_t traces = uint32_t(Orlo::Bench::WorkSize(100000, 2000)), samples = 512;
    const fs::path stem = Orlo::Testing::BenchLine(traces, samples);
    const fs::path small = Orlo::Testing::BenchLine(1000, samples);
    const fs::path dt1 = stem.string() + ".DT1";
    std::error_code ec;
    const double fileBytes = double(fs::file_size(dt1, ec));
    if (ec) {
        state.SkipWithError("the benchmark line was not written");
        return;
    }

    // numpy's read of the same file, in the same run (the interpreter's start is not in its time).
    const fs::path placeholder = Orlo::Testing::BenchScratchFile("line_open_placeholder.i16");
    const int16_t zero = 0;
    Orlo::Testing::WriteSamples(placeholder, &zero, sizeof zero);
    Orlo::Testing::NumpyStep read;
    read.step = "line_open_read";
    read.dtype = "int16";
    read.traces = 1;
    read.samples = 1;
    read.params = "{\"path\": \"" + dt1.string() + "\", \"traces\": " + std::to_string(traces) +
                  ", \"samples\": " + std::to_string(samples) + "}";
    read.repeat = 5;

    // The program's settings are its own, as on a new user's machine.
    const Orlo::Bench::PrivateSettings settings("orlo-bench-line-open-config");
    // The start-up: the application, its MDI area shown, and a first small line opened and closed.
    auto start = Clock::now();
    Trevan::CVadro_ViewApp app;
    SHost host;
    QMdiArea area;
    ForgetViewSettings(small);
    double loading = 0, load = 1e300;
    const bool warmed = OpenAndShow(app, host, area, small, loading);
    const double startup = Since(start);
    if (!warmed) {
        state.SkipWithError("the small line did not open");
        return;
    }

    double ours = 1e300, peak = 0, before = 0;
    for (auto _ : state) {
        ForgetViewSettings(stem);
        before = std::max(before, BenchMemory::StatusBytes("VmRSS"));
        const bool reset = BenchMemory::ResetPeak();
        start = Clock::now();
        const bool shown = OpenAndShow(app, host, area, stem, loading);
        const double seconds = Since(start);
        if (seconds < ours) {
            ours = seconds;
            load = loading;
        }
        if (reset) peak = std::max(peak, BenchMemory::StatusBytes("VmHWM"));
        if (!shown) {
            state.SkipWithError("the line did not open or draw");
            return;
        }
    }
    ForgetViewSettings(stem);
    const double numpy = Orlo::Testing::RunNumpyStep(read, placeholder, false).seconds;
    const double memoryGoal = kMemoryFactor * fileBytes + kMemoryAllowance;

    state.counters["startup_ms"] = startup * 1e3;
    state.counters["open_ms"] = ours * 1e3;
    state.counters["document_ms"] = load * 1e3;
    state.counters["numpy_read_ms"] = numpy * 1e3;
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["before_MB"] = before / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_goal_MB"] = memoryGoal / 1e6;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("line open and first picture / numpy read", ours / numpy, kGoal)
                       .Verdict("peak memory / (1.6 x file + 60 MB)", peak / memoryGoal, 1)
                       .Shown("peak added by the open / file", (peak - before) / fileBytes)
                       .Shown("program start-up / numpy read", startup / numpy)
                       .Text());
}
BENCHMARK(BM_LineOpen)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(3));

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
