// The average frequency spectrum plot (AFS) of 10 lines of 20,000 traces of 512 samples (250 MHz,
// 0.4 ns, the benchmark line loaded ten times and marked dewowed, so each runs the spectra and the
// statistics only), against numpy doing the same steps on the same samples in the same run
// (bench/compare_numpy.py, best of three): np.fft.rfft of every trace, then mean, min, max and std over
// the traces, ten times. Goal: at most 0.5x. The plot's series are copied into a plain plot object; the
// drawing belongs to the chart.
// Then the CSV report of the same lines: it processes nothing again (the label says how many lines the
// report ran through the recipe: 0), and writing its ten files, each put in place atomically and
// flushed to disk, costs at most 0.5x Python's csv.writer writing the same rows and making them as
// durable (step line_plots_csv_writer_fsync: each file flushed to disk, then the folder). Beside it,
// with no goal of its own, the ratio to the plain writer (line_plots_csv_writer), which leaves the
// flushing to the system.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/views/plots/line_plots.h"
#include "apps/project_manager/views/plots/xy_plot.h"
#include "bench/corvel_bench.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "processing/analysis/line_stats.h"
#include "project/line_data/gpr_line_data.h"
#include "testing/numpy_compare.h"
#include "testing/synthetic/bench_line.h"

namespace {

using namespace CorvelBench;

constexpr double kPlotGoal = 0.5;
constexpr double kCsvGoal = 0.5;
constexpr int kLines = 10;
constexpr uint32_t kSamples = 512;

/// Keeps a copy of every series, as a chart would before drawing it.
class CopyingPlot : public Orlo::IXYPlot {
public:
    void SetTitle(const std::string&) override {}
    bool SetAxis(int, double, double, const std::string&, const std::string&, bool) override { return true; }
    bool AddSeries(const double* x, const double* y, int count, const std::string&, int, std::optional<int>,
                   std::optional<int>, std::optional<std::uint32_t>) override {
        xs.emplace_back(x, x + count);
        ys.emplace_back(y, y + count);
        return true;
    }
    std::vector<std::vector<double>> xs, ys;
};

/// The ten lines, each loaded from the benchmark line's files, named LINE01..LINE10 of a collection.
const std::vector<std::shared_ptr<Orlo::IGprLineData>>& Lines() {
    static std::vector<std::shared_ptr<Orlo::IGprLineData>> lines;
    if (lines.empty()) {
        const std::string hd = Orlo::Testing::BenchLine(kTraces, kSamples).string();
        for (int i = 1; i <= kLines; ++i) {
            auto line = Orlo::GprLineData::MakeGprLine(nullptr, hd);
            line->Filename("bench/LINE" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".HD");
            line->IsDewowed(true);
            lines.push_back(line);
        }
    }
    return lines;
}

void Fill(Orlo::CAasPlotView& view) {
    int id = 0;
    for (const auto& line : Lines()) view.Add(line, ++id);
}

void BM_AfsPlot(benchmark::State& state) {
    Data(kSamples);  // the raw samples for the script
    const double peer =
        kLines * (Numpy("corvel4_rfft", kSamples, "{}", 3) + Numpy("corvel4_line_stats", kSamples, "{}", 3));
    Best ours;
    for (auto _ : state) {
        Orlo::CAasPlotView view(nullptr, nullptr);
        Fill(view);
        CopyingPlot plot;
        bool plotted = false;
        ours += Seconds([&] { plotted = view.Plot(plot); });
        if (!plotted || int(plot.ys.size()) != kLines) {
            state.SkipWithError("the plot lacks series");
            return;
        }
    }
    state.counters["ours_ms"] = 1e3 * ours.seconds;
    state.counters["peer_ms"] = 1e3 * peer;
    state.SetLabel(BenchVerdict::Verdict("ours / numpy rfft + stats", ours.seconds / peer, kPlotGoal));
}

void BM_AfsReport(benchmark::State& state) {
    Orlo::CAasPlotView view(nullptr, nullptr);
    Fill(view);
    CopyingPlot plot;
    if (!view.Plot(plot)) {
        state.SkipWithError("the plot failed");
        return;
    }
    const int runsAfterPlot = view.Runs();
    // The peer writes the same rows: every line's frequencies and averages.
    std::vector<double> rows;
    for (std::size_t k = 0; k < plot.xs.size(); ++k)
        for (std::size_t i = 0; i < plot.xs[k].size(); ++i) {
            rows.push_back(plot.xs[k][i]);
            rows.push_back(plot.ys[k][i]);
        }
    const std::filesystem::path raw = Orlo::Testing::BenchScratchFile("afs_rows.f64");
    Orlo::Testing::WriteSamples(raw, rows.data(), rows.size() * sizeof(double));
    Orlo::Testing::NumpyStep step;
    step.step = "line_plots_csv_writer";
    step.dtype = "float64";
    step.traces = rows.size() / 2;
    step.samples = 2;
    step.params = "{\"lines\": " + std::to_string(kLines) + "}";
    step.repeat = 5;
    const double peer = Orlo::Testing::RunNumpyStep(step, raw, false).seconds;
    // The same rows made durable as ours are (each file flushed to disk, the folder once), for comparison.
    step.step = "line_plots_csv_writer_fsync";
    const double durablePeer = Orlo::Testing::RunNumpyStep(step, raw, false).seconds;

    const std::filesystem::path folder = Orlo::Testing::BenchScratchFile("afs_report");
    std::filesystem::create_directories(
        folder);  // the report folder exists, as the document's picker ensures
    Best ours;
    for (auto _ : state) {
        bool written = false;
        ours += Seconds([&] { written = view.WriteCsv(folder.string(), true); });
        if (!written) {
            state.SkipWithError("the report was not written");
            return;
        }
    }
    std::filesystem::remove_all(folder);
    state.counters["ours_ms"] = 1e3 * ours.seconds;
    state.counters["peer_ms"] = 1e3 * peer;
    state.counters["peer_fsync_ms"] = 1e3 * durablePeer;
    BenchVerdict::Label label;
    label.Add("lines processed again by the report: " + std::to_string(view.Runs() - runsAfterPlot));
    label.Verdict("ours / csv.writer with os.fsync", ours.seconds / durablePeer, kCsvGoal);
    label.Shown("ours / csv.writer, unflushed", ours.seconds / peer);
    state.SetLabel(label.Text());
}

BENCHMARK(BM_AfsPlot)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(3));
BENCHMARK(BM_AfsReport)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(5));

}  // namespace
