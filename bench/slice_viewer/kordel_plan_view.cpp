// The slice viewer's plan view: painting a 2,000 x 2,000-cell slice zoomed to 8 times in a 1,000 x 800
// view, against one QPainter::drawImage of the visible source rectangle without smoothing, in the same run
// on the same image (goal: within 2x). No image larger than the view is made.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <chrono>

#include "apps/slice_viewer/views/drn_plan_view.h"
#include "bench/least_work.h"
#include "bench/qt_bench_main.h"
#include "bench/verdict.h"

namespace {

constexpr double kGoal = 2.0;
constexpr int kCells = 2000;
constexpr double kZoom = 8.0;

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_PlanViewPaintVersusOneDrawImage(benchmark::State& state) {
    QImage cells(kCells, kCells, QImage::Format_RGB32);
    for (int y = 0; y < kCells; ++y) {
        auto* row = reinterpret_cast<QRgb*>(cells.scanLine(y));
        for (int x = 0; x < kCells; ++x) row[x] = qRgb((x * 7) & 255, (y * 3) & 255, (x + y) & 255);
    }
    QImage view(1000, 800, QImage::Format_RGB32);
    // The slice fills 1,000 pixels at zoom 1: at 8 times it spans 8,000, its middle in view.
    const double side = 1000 * kZoom;
    const QRectF data(500 - side / 2, 400 - side / 2, side, side);
    const QRectF area(0, 0, 1000, 800);
    const double perCell = side / kCells;
    const QRectF source((area.left() - data.left()) / perCell, (area.top() - data.top()) / perCell,
                        area.width() / perCell, area.height() / perCell);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        {
            QPainter painter(&view);
            const auto t0 = std::chrono::steady_clock::now();
            Orlo::Kordel::CDRNPlanView::DrawVisibleCells(painter, cells, data, area);
            painter.end();
            ours += Since(t0);
        }
        {
            QPainter painter(&view);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            const auto t1 = std::chrono::steady_clock::now();
            painter.drawImage(area, cells, source);
            painter.end();
            peer += Since(t1);
        }
        benchmark::DoNotOptimize(view.constBits());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["paint_ms"] = 1e3 * ours / n;
    state.counters["drawImage_ms"] = 1e3 * peer / n;
    state.SetLabel(BenchVerdict::Label().Verdict("plan paint / one drawImage", ours / peer, kGoal).Text());
}
BENCHMARK(BM_PlanViewPaintVersusOneDrawImage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(50));

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
