// The line view over a 50,000 x 512 line, offscreen at 1,600 x 900 with its axes, legend and marks. A
// repaint with nothing changed renders nothing (the view's counter) and costs at most 1.2 times one
// QPainter::drawImage of the same pixels in the same run; a sensitivity step (the image rendered anew,
// stretched and cut) costs at most 1.3 times the colour render of the same range alone. The open view's
// peak memory is reported.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QMdiArea>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/settings/colour_map_rep.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "bench/least_work.h"
#include "bench/line_view_bench.h"
#include "bench/qt_bench_main.h"
#include "bench/verdict.h"
#include "testing/synthetic/bench_line.h"
#include "testing/test_paths.h"

namespace {

using LineViewBench::Clock;
using LineViewBench::OpenLineWindow;
using LineViewBench::PeakMegabytes;
using LineViewBench::SHost;
using LineViewBench::Since;

/// The view as the program opens it, its colour image drawn with a shipped map.
struct SOpenView {
    Trevan::CVadro_ViewApp app;
    SHost host;
    Trevan::CVadro_ViewDoc document{app};
    // The line window lives in an MDI area, as in the program, so that it is shown and laid out.
    QMdiArea area;
    Trevan::CChildFrame* frame = nullptr;
    Trevan::CGprTrevan* view = nullptr;
    bool opened = false;

    SOpenView() {
        opened = document.OnOpenDocument(Orlo::Testing::BenchLine(50000, 512).string() + ".HD");
        if (!opened) return;
        frame = OpenLineWindow(app, host, document, area, view);
        view->Settings().settings.colourMap = "bone.cmp";
        view->Settings().settings.colorMap = true;
        view->Settings().settings.bipolarMode = true;
        view->CreateCrossSection(true, true, true);
        view->viewport()->repaint();
    }
    ~SOpenView() { delete frame; }
    SOpenView(const SOpenView&) = delete;
    SOpenView& operator=(const SOpenView&) = delete;
};

void BM_LineViewRepaintAndSensitivity(benchmark::State& state) {
    SOpenView open;
    if (!open.opened || !open.view->RenderedImage()) {
        state.SkipWithError("the benchmark line cannot be opened or drawn");
        return;
    }
    Trevan::CGprTrevan& view = *open.view;
    const QSize size = view.viewport()->size();
    QImage source(size, QImage::Format_RGB32);
    source.fill(Qt::gray);
    QImage target(size, QImage::Format_RGB32);

    // The colour render of the view's rendered range alone, through a colour image of its own.
    Trevan::CColourMapRep alone(view.Display(),
                                Orlo::Testing::SourceDir() / "apps" / "project_manager" / "data");
    Trevan::CViewParam settings = view.Settings();

    double repaint = 1e300, draw = 1e300, step = 1e300, render = 1e300;
    int sensitivity = 0;
    int idleRenders = 0;
    for (auto _ : state) {
        const int before = view.RenderCount();
        auto start = Clock::now();
        view.viewport()->repaint();
        repaint = std::min(repaint, Since(start));
        idleRenders += view.RenderCount() - before;
        start = Clock::now();
        {
            QPainter painter(&target);
            painter.drawImage(0, 0, source);
        }
        draw = std::min(draw, Since(start));
        benchmark::DoNotOptimize(target.constBits());

        view.Settings().settings.sensitivity = 100 - (sensitivity++ % 2) * 5;
        start = Clock::now();
        view.CreateCrossSection(false, false, true);
        step = std::min(step, Since(start));

        settings.settings.sensitivity = view.Settings().settings.sensitivity;
        Orlo::ORLOCBitmap bitmap;
        Trevan::SImageRect rect{view.FirstTrace(), std::max(view.ImageRect().width(), 1),
                                view.LastTrace() - view.FirstTrace(), view.LastSample()};
        start = Clock::now();
        benchmark::DoNotOptimize(alone.GetImage(&bitmap, &settings, &rect));
        render = std::min(render, Since(start));
        // The step queued a repaint; it is not part of the next idle repaint's cost.
        view.viewport()->repaint();
    }
    if (idleRenders != 0) {
        state.SkipWithError("a repaint with nothing changed rendered the image");
        return;
    }
    state.counters["repaint_ms"] = repaint * 1e3;
    state.counters["drawImage_ms"] = draw * 1e3;
    state.counters["step_ms"] = step * 1e3;
    state.counters["render_ms"] = render * 1e3;
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["rendered_traces"] = view.LastTrace() - view.FirstTrace() + 1;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("idle repaint / drawImage", repaint / draw, 1.2)
                       .Verdict("sensitivity step / colour render", step / render, 1.3)
                       .Text());
}
BENCHMARK(BM_LineViewRepaintAndSensitivity)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(8));

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
