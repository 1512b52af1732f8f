// The screen back end on a 1920 x 1080 image: a 100,000-point line run stroked as one path (at weight 3
// against the same run at weight 1, goal at most 3x, and against QPainter::drawLines of the same segments
// with the same pen, goal at most 1.5x, in the same run), 10,000 markers
// stamped from their cached symbol against 10,000 QPainter::drawImage calls of a same-size image at the
// same points (in the same run; the label shows the ratio, which has no goal of its own), and one text
// drawn at 1,000 points. Counters show that the marker symbol is rendered once and the text laid out once.
// The program has its own main: the screen needs a QGuiApplication for its fonts.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#include "bench/least_work.h"
#include "bench/verdict.h"
#include "drawing/gdc/d2d_resource.h"
#include "drawing/gdc/gdc_marker_d2d.h"
#include "drawing/gdc/gdc_text_d2d.h"

namespace {

using namespace Orlo::Gdc::WinDirect2D;

constexpr int kRunPoints = 100000;
constexpr int kMarkers = 10000;
constexpr int kTexts = 1000;

struct Screen {
    Screen() : image(1920, 1080, QImage::Format_ARGB32_Premultiplied) {
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        resource = std::make_shared<D2DResource>();
        resource->BindDC(&image, image.rect());
        gdc = resource->CreateGdc();
    }
    void Begin() {
        resource->BeginDraw();
        resource->Clear(1, 1, 1, 1);
    }
    void End() { resource->EndDraw(); }

    QImage image;
    std::shared_ptr<D2DResource> resource;
    std::shared_ptr<Orlo::Gdc::IGdc> gdc;
};

// A wiggly track across the whole image.
std::vector<QPointF> Points(int n, double wiggle) {
    std::vector<QPointF> pts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        pts[static_cast<size_t>(i)] =
            QPointF(20 + 1880 * t, 540 + 400 * std::sin(t * 40) + wiggle * std::sin(i * 0.7));
    }
    return pts;
}

void DrawRun(Screen& s, Orlo::Gdc::IGdcLine& line, const std::vector<QPointF>& pts) {
    line.BeginDraw();
    for (const auto& p : pts) s.gdc->Draw(line, p.x(), p.y(), 0);
    line.EndDraw();
}

void BM_Run(benchmark::State& state) {
    Screen s;
    const auto pts = Points(kRunPoints, 3);
    auto line = s.resource->CreateLine();
    line->Weight(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        s.Begin();
        DrawRun(s, *line, pts);
        s.End();
    }
    state.SetItemsProcessed(state.iterations() * kRunPoints);
}
// Weight 1 (the default) and a thick line; the wiggle folds the track over itself along every pixel column.
BENCHMARK(BM_Run)->Name("line_run/100k/weight")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

double Seconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A wide run against the same run at weight 1 and against the painter drawing its segments one by one
// (drawLines, the same pen as ours), on the same image.
void BM_WideRun(benchmark::State& state) {
    Screen s;
    const auto pts = Points(kRunPoints, 3);
    std::vector<QLineF> segments;
    segments.reserve(pts.size());
    for (std::size_t i = 1; i < pts.size(); ++i) segments.emplace_back(pts[i - 1], pts[i]);
    auto thin = s.resource->CreateLine();
    auto wide = s.resource->CreateLine();
    wide->Weight(3);
    QPen pen = s.resource->Stroke(Orlo::Gdc::StrokeSolid);
    pen.setWidthF(3);
    double one = 0, three = 0, lines = 0;
    for (auto _ : state) {
        s.Begin();
        // The wide run comes last: the cores it shares its work with may still be spinning a moment
        // after it, which must not slow the one-core peers measured beside it.
        QPainter* painter = s.resource->Painter("bench");
        painter->setPen(pen);
        lines += Seconds([&] { painter->drawLines(segments.data(), static_cast<int>(segments.size())); });
        one += Seconds([&] { DrawRun(s, *thin, pts); });
        three += Seconds([&] { DrawRun(s, *wide, pts); });
        s.End();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["weight1_ms"] = one / n * 1e3;
    state.counters["weight3_ms"] = three / n * 1e3;
    state.counters["drawLines_ms"] = lines / n * 1e3;
    state.SetLabel(BenchVerdict::Verdict("weight 3 / weight 1", three / one, 3) + "; " +
                   BenchVerdict::Verdict("weight 3 / drawLines", three / lines, 1.5));
}
BENCHMARK(BM_WideRun)
    ->Name("line_run/100k/weight3_vs_drawLines")
    ->Iterations(Orlo::Bench::Runs(10))
    ->Unit(benchmark::kMillisecond);

// Our stamps against plain drawImage calls of an image of the symbol's size at the same points.
void BM_Markers(benchmark::State& state) {
    Screen s;
    const auto pts = Points(kMarkers, 0);
    auto marker = std::dynamic_pointer_cast<GdcMarkerD2D>(s.resource->CreateMarker());
    marker->FillColor(0.9f, 0.2f, 0.2f);
    marker->BorderColor(0, 0, 0.5f);
    marker->MarkerStyle(Orlo::DB::MarkerCircle);
    const int rendersBefore = marker->RenderCount();
    // The same symbol image, drawn by the painter alone.
    const QImage same = marker->Symbol();
    double ours = 0, plain = 0, direct = 0;
    for (auto _ : state) {
        s.Begin();
        ours += Seconds([&] {
            for (const auto& p : pts) s.gdc->Draw(*marker, p.x(), p.y(), 0);
        });
        direct += Seconds([&] {
            for (const auto& p : pts) marker->DrawMarker(p.x(), p.y(), 0.0);
        });
        QPainter* painter = s.resource->Painter("bench");
        plain += Seconds([&] {
            for (const auto& p : pts) painter->drawImage(QPointF(p.x() - 9, p.y() - 9), same);
        });
        s.End();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["stamps_ms"] = ours / n * 1e3;
    state.counters["drawImage_ms"] = plain / n * 1e3;
    state.counters["stamps_alone_ms"] = direct / n * 1e3;
    state.SetLabel(BenchVerdict::Shown("stamps / QPainter::drawImage", ours / plain));
    state.counters["renders_during_drawing"] = marker->RenderCount() - rendersBefore;
}
BENCHMARK(BM_Markers)
    ->Name("markers/10k_vs_drawImage")
    ->Iterations(Orlo::Bench::Runs(20))
    ->Unit(benchmark::kMillisecond);

void BM_Text(benchmark::State& state) {
    Screen s;
    const auto pts = Points(kTexts, 0);
    auto text = std::dynamic_pointer_cast<GdcTextD2D>(s.resource->CreateText());
    text->Text("Line 12 / 3.5 m");
    for (auto _ : state) {
        s.Begin();
        for (const auto& p : pts) text->Draw(p.x(), p.y(), false, true);
        s.End();
    }
    state.counters["layouts"] = text->LayoutCount();
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_Text)->Name("text/1000")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
