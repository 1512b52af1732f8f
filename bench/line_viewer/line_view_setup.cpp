// The view-settings dialog over line views. On the 50,000 x 512 line a Preview renders the view once per
// press and costs at most 1.1 times the view's own forced render in the same run. With ten open views and
// "Apply to all open lines" one Preview renders each view once. The dialog's 200 ms modification check (a
// copy of the parameters and a comparison) is timed over 100 ticks and reported as a share of one core.

#include <benchmark/benchmark.h>

#include <QMdiArea>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/setup/edit_setup.h"
#include "apps/line_viewer/setup/view_setup_host.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "bench/least_work.h"
#include "bench/qt_bench_main.h"
#include "bench/verdict.h"
#include "testing/synthetic/bench_line.h"
#include "testing/test_paths.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct SFrameHost : Trevan::IChildFrameHost {
    void SetStatusText(const std::string& /*text*/) override {}
    void LineWindowClosed(Trevan::CVadro_ViewDoc* /*document*/) override {}
};

/// Line views open as the program opens them, their hints passed to each other as the main window does.
struct SOpenViews {
    Trevan::CVadro_ViewApp app;
    SFrameHost host;
    std::vector<std::unique_ptr<Trevan::CVadro_ViewDoc>> documents;
    std::vector<Trevan::CChildFrame*> frames;
    std::vector<Trevan::CGprTrevan*> views;
    Trevan::SSetupChoices choices;
    QMdiArea area;

    Trevan::SViewFileContext Context() {
        Trevan::SViewFileContext context;
        context.ini = &app.Ini();
        context.programIni = app.GetIniPath();
        context.dataFolder = Orlo::Testing::SourceDir() / "apps" / "project_manager" / "data";
        return context;
    }

    bool Open(uint32_t traces, int count) {
        const std::string line = Orlo::Testing::BenchLine(traces, 512).string() + ".HD";
        for (int i = 0; i < count; ++i) {
            auto document = std::make_unique<Trevan::CVadro_ViewDoc>(app);
            if (!document->OnOpenDocument(line)) return false;
            auto* frame = new Trevan::CChildFrame(*document, host);
            auto* view = new Trevan::CGprTrevan(*frame, *document, Context());
            area.addSubWindow(frame);
            area.resize(1300, 800);
            area.show();
            frame->show();
            frame->resize(1200 + 8, 700 + 30);
            view->viewport()->grab();  // the first paint loads the settings and renders
            view->Settings().settings.colourMap = "bone.cmp";
            view->Settings().settings.colorMap = true;
            view->CreateCrossSection(true, true, true);
            // As the frame passes a view's hints on: each open line's document tells its own windows.
            QObject::connect(view, &Trevan::CGprTrevan::Hint, view,
                             [this](Trevan::CGprTrevan* sender, int hint) {
                                 for (Trevan::CGprTrevan* target : views)
                                     target->Document().UpdateAllViews(
                                         hint, QVariant::fromValue(static_cast<QObject*>(sender)));
                             });
            frames.push_back(frame);
            views.push_back(view);
            documents.push_back(std::move(document));
        }
        return true;
    }
    ~SOpenViews() {
        for (Trevan::CChildFrame* frame : frames) delete frame;
    }
};

void BM_LineViewSetupPreview(benchmark::State& state) {
    SOpenViews open;
    if (!open.Open(50000, 1)) {
        state.SkipWithError("the benchmark line cannot be opened");
        return;
    }
    Trevan::CGprTrevan& view = *open.views[0];
    Trevan::CViewSetupHost host(view, open.Context(), open.choices, {});
    Trevan::CEditSetup dialog(host);
    double preview = 1e300, render = 1e300, check = 0;
    int extraRenders = 0, step = 0;
    for (auto _ : state) {
        dialog.Working().settings.sensitivity = 100 - (step++ % 2) * 5;
        int before = view.RenderCount();
        auto start = Clock::now();
        dialog.OnBnClickedPreview();
        preview = std::min(preview, Since(start));
        extraRenders += view.RenderCount() - before - 1;

        view.Settings().settings.sensitivity = 100 - (step++ % 2) * 5;
        start = Clock::now();
        view.CreateCrossSection(false, false, true);
        render = std::min(render, Since(start));
    }
    // The idle check: 100 ticks with nothing changed.
    const auto start = Clock::now();
    for (int tick = 0; tick < 100; ++tick) dialog.OnTimer();
    check = Since(start);
    if (extraRenders != 0) {
        state.SkipWithError(
            ("a Preview rendered the view more or less than once: " + std::to_string(extraRenders)).c_str());
        return;
    }
    state.counters["preview_ms"] = preview * 1e3;
    state.counters["render_ms"] = render * 1e3;
    state.counters["check_us_per_tick"] = check / 100 * 1e6;
    state.counters["check_core_share_pct"] = check / (100 * 0.2) * 100;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("preview / forced render", preview / render, 1.1)
                       .Verdict("idle check share of a core", check / (100 * 0.2), 0.01)
                       .Text());
}
BENCHMARK(BM_LineViewSetupPreview)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(6));

void BM_LineViewSetupPreviewToAll(benchmark::State& state) {
    SOpenViews open;
    if (!open.Open(5000, 10)) {
        state.SkipWithError("the benchmark line cannot be opened");
        return;
    }
    open.choices.applyToAll = true;
    Trevan::CViewSetupHost host(*open.views[0], open.Context(), open.choices, {});
    Trevan::CEditSetup dialog(host);
    int step = 0, wrong = 0;
    double preview = 1e300;
    for (auto _ : state) {
        std::vector<int> before;
        for (Trevan::CGprTrevan* v : open.views) before.push_back(v->RenderCount());
        dialog.Working().settings.contrast = (step++ % 2) * 5;
        const auto start = Clock::now();
        dialog.OnBnClickedPreview();
        preview = std::min(preview, Since(start));
        for (std::size_t i = 0; i < open.views.size(); ++i)
            if (open.views[i]->RenderCount() != before[i] + 1) ++wrong;
    }
    if (wrong != 0) {
        state.SkipWithError("a view did not render exactly once per Preview");
        return;
    }
    state.counters["preview_10_views_ms"] = preview * 1e3;
    state.SetLabel("each of 10 views rendered once per Preview");
}
BENCHMARK(BM_LineViewSetupPreviewToAll)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(4));

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
