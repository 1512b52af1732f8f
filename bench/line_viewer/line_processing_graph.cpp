// The graph of the view settings' Gain/Filter page. On the 50,000 x 512 line an update for a new cursor
// trace (the trace read, the gain run over the one-trace test source, the read-outs) costs at most 1.1
// times the same update on a 5,000-trace line in the same run: it reads that trace only. The same trace
// and sample again draw nothing (a counter). The automatic SEC2 parameters over the whole 50,000-trace
// line are computed once per trigger (a counter), and their time is reported.

#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <chrono>
#include <memory>
#include <string>

#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/setup/edit_setup.h"
#include "apps/line_viewer/setup/setup_host.h"
#include "apps/line_viewer/setup/setup_processing_dlg.h"
#include "apps/line_viewer/setup/setup_processing_graph.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "bench/least_work.h"
#include "bench/qt_bench_main.h"
#include "bench/verdict.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/bench_line.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// A view over a benchmark line, as far as the dialog asks: its parameters and its display processing.
class CLineHost : public Trevan::ISetupHost {
public:
    explicit CLineHost(uint32_t traces) {
        ok = line_.Load(Orlo::Testing::BenchLine(traces, 512).string()) == 0;
        processing_.SetDataSource(&line_);
        context_.ini = &ini_;
        context_.programIni = dir_.path() / "VQ_Trevan.ini";
        context_.dataFolder = dir_.path();
        params_.Load(context_, (dir_.path() / "LINE.ini").string(), &processing_, Orlo::UNIT_TYPE::METER,
                     false);
        params_.LoadProcessing(context_, (dir_.path() / "LINE.ini").string(), &processing_);
        params_.processing.processEntry = "AGC@@@";
    }

    Trevan::CViewParam& ViewParams() override { return params_; }
    Trevan::IDisplaySource& DisplaySource() override { return processing_; }
    const Trevan::SViewFileContext& FileContext() const override { return context_; }
    std::string ViewParamFile() const override { return (dir_.path() / "LINE.ini").string(); }
    std::string LinePath() const override { return "LINE.DT1"; }
    std::string FrameTitle() const override { return "LINE.DT1"; }
    Trevan::SSetupChoices& Choices() override { return choices_; }
    void ConvertDepthForVelocity(const Orlo::SMeasure& /*velocity*/) override {}
    void CreateCrossSection(bool /*fit*/) override {}
    void UpdateAllDocuments(int /*hint*/, const Trevan::CViewParam& /*params*/) override {}
    void SaveViewParamsForLine(const std::string& /*file*/, const Trevan::CViewParam& /*params*/) override {}
    void PostCommand(int /*command*/) override {}
    Trevan::SDisplayProcessing* Processing() override { return &processing_; }
    bool HasObservations() const override { return false; }
    std::vector<Trevan::SVelocityChoice> Velocities() const override { return {}; }
    bool VisibleSamples(int& /*top*/, int& /*bottom*/) const override { return false; }

    bool ok = false;

private:
    Orlo::Testing::ScratchDir dir_{"bench-processing-graph"};
    Orlo::INIAccess ini_;
    Trevan::SViewFileContext context_;
    Trevan::CRawGprLine line_;
    Trevan::SDisplayProcessing processing_;
    Trevan::CViewParam params_;
    Trevan::SSetupChoices choices_;
};

/// Seconds per graph update for a new cursor trace, over `updates` traces, with the gain curve shown.
double UpdateTime(Trevan::CEditSetup& dialog, int traces, int updates) {
    const auto start = Clock::now();
    for (int i = 0; i < updates; ++i) dialog.SetTraceIdx(double((i * 37) % traces), 100);
    return Since(start) / updates;
}

void BM_LineProcessingGraphUpdate(benchmark::State& state) {
    CLineHost small(5000);
    CLineHost large(50000);
    if (!small.ok || !large.ok) {
        state.SkipWithError("the benchmark lines cannot be loaded");
        return;
    }
    for (CLineHost* host : {&small, &large})
        host->ViewParams().settings.currentTab = Trevan::CEditSetup::kTabProcessing;
    Trevan::CEditSetup smallDialog(small);
    Trevan::CEditSetup largeDialog(large);
    auto* smallPage = dynamic_cast<Trevan::CSetupProcessing*>(smallDialog.Page());
    auto* largePage = dynamic_cast<Trevan::CSetupProcessing*>(largeDialog.Page());
    if (!smallPage || !largePage) {
        state.SkipWithError("no processing page");
        return;
    }
    smallPage->Graph()->GainBox()->click();
    largePage->Graph()->GainBox()->click();
    constexpr int kUpdates = 200;
    double ours = 0;
    double peer = 0;
    for (auto _ : state) {
        peer = UpdateTime(smallDialog, 5000, kUpdates);
        ours = UpdateTime(largeDialog, 50000, kUpdates);
    }
    // The same trace and sample again: nothing is drawn.
    Trevan::CSetupProcessingGraph& graph = *largePage->Graph();
    largeDialog.SetTraceIdx(777, 100);
    const int draws = graph.Draws();
    largeDialog.SetTraceIdx(777, 100);
    state.counters["update_50000_us"] = ours * 1e6;
    state.counters["update_5000_us"] = peer * 1e6;
    state.counters["same_trace_draws"] = graph.Draws() - draws;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("50,000-trace update / 5,000-trace update", ours / peer, 1.1)
                       .Shown("draws for the same trace", graph.Draws() - draws)
                       .Text());
}
BENCHMARK(BM_LineProcessingGraphUpdate)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(2));

void BM_LineProcessingAutoSec2(benchmark::State& state) {
    CLineHost large(50000);
    if (!large.ok) {
        state.SkipWithError("the benchmark line cannot be loaded");
        return;
    }
    large.ViewParams().settings.currentTab = Trevan::CEditSetup::kTabProcessing;
    Trevan::CEditSetup dialog(large);
    auto* page = dynamic_cast<Trevan::CSetupProcessing*>(dialog.Page());
    if (!page) {
        state.SkipWithError("no processing page");
        return;
    }
    Trevan::SProcessingSection& section = dialog.Working().processing;
    section.processEntry = "SECCGN";
    Trevan::SetGainEntryMode(section, Trevan::GetGainParamCount("SECCGN", section) + 1);
    double seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        const int before = page->AutoSec2Runs();
        const auto start = Clock::now();
        page->ComputeAutoSec2Params(true);
        seconds = Since(start);
        runs = page->AutoSec2Runs() - before;
    }
    state.counters["auto_sec2_ms"] = seconds * 1e3;
    state.counters["runs_per_trigger"] = runs;
    state.SetLabel(BenchVerdict::Label().Shown("automatic SEC2 runs per trigger", runs).Text());
}
BENCHMARK(BM_LineProcessingAutoSec2)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(2));

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
