// The line view's images. The redraw core of a 50,000 x 512 line in a 1,200-pixel view (averaged to
// 2,400 columns, then coloured through bone.cmp) costs at most twice a plain loop in the same run that
// reads each sample once, averages the same columns and looks up one colour per pixel (goal 2); besides
// the display buffer it holds only the one reduced copy; the colour map is read once and the chain run
// once while the sensitivity steps between redraws. Wiggles over 1,600 pixels: a line of 50,000 traces
// costs at most 1.3 times one of 5,000 (goal 1.3), as only a curve every 3 pixels is drawn.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "apps/line_viewer/settings/colour_map_rep.h"
#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/settings/view_conversions.h"
#include "apps/line_viewer/settings/wiggle_traces.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "testing/synthetic/bench_line.h"
#include "testing/test_paths.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// One line as a view shows it: its raw data, its display processing and its settings.
struct SView {
    Trevan::CRawGprLine line;
    Trevan::SDisplayProcessing processing;
    Trevan::CViewParam params;
    std::unique_ptr<Trevan::CViewConversions> conversions;
    bool loaded = false;

    SView(uint32_t traces, uint32_t samples) {
        loaded = line.Load(Orlo::Testing::BenchLine(traces, samples).string()) == 0;
        processing.SetDataSource(&line);
        params.settings.colourMap = "bone.cmp";
        params.settings.bipolarMode = true;
        params.settings.sensitivity = 100;
        params.settings.contrast = 0;
        params.settings.currentVelocity.Set(0.1, Orlo::UNIT_TYPE::METER);
        params.settings.wiggleTraceFactor = 1.5;
        params.settings.wiggleTraceShade = 1;
        params.processing.dewow = 1;
        params.processing.processEntry = "None";
        conversions = std::make_unique<Trevan::CViewConversions>(params, processing);
    }
};

/// The plain loop: each output column the rounded mean of its group of traces (the groups the reduction
/// makes), each pixel one look-up in a table of the colour of every sample value, written a row at a time.
void PlainRedraw(const ClvrDataView& v, int columns, const std::vector<uint32_t>& colourOf, QImage& image) {
    const int32_t traces = v.axes[0].last - v.axes[0].first + 1,
                  samples = v.axes[1].last - v.axes[1].first + 1;
    const double r = double(traces) / columns;
    std::vector<int64_t> sums(static_cast<std::size_t>(samples));
    int32_t t = 0;
    for (int c = 0; c < columns; ++c) {
        const auto end =
            c == columns - 1 ? traces : std::min<int32_t>(traces, int32_t(std::floor((c + 1) * r + 0.5)));
        std::fill(sums.begin(), sums.end(), 0);
        const int32_t count = std::max(end - t, 1);
        for (; t < end; ++t) {
            const auto* trace = reinterpret_cast<const int16_t*>(static_cast<const char*>(v.data) +
                                                                 intptr_t(t) * v.axes[0].stride);
            for (int32_t s = 0; s < samples; ++s) sums[std::size_t(s)] += trace[s];
        }
        for (int32_t s = 0; s < samples; ++s) {
            const auto mean = int32_t(sums[std::size_t(s)] / count);
            reinterpret_cast<uint32_t*>(image.scanLine(s))[c] = colourOf[std::size_t(mean + 32768)];
        }
    }
}

void BM_ColourRedraw(benchmark::State& state) {
    SView view(50000, 512);
    if (!view.loaded) {
        state.SkipWithError("the benchmark line cannot be loaded");
        return;
    }
    Trevan::CColourMapRep rep(view.processing,
                              Orlo::Testing::SourceDir() / "apps" / "project_manager" / "data");
    // The first image runs the chain; every later one only redraws.
    Orlo::ORLOCBitmap first;
    Trevan::SImageRect rect{0, 1200, 49999, 511};
    if (!rep.GetImage(&first, &view.params, &rect)) {
        state.SkipWithError("no image");
        return;
    }
    const int m = rect.width;
    std::vector<uint32_t> colourOf(65536);
    for (int value = -32768; value <= 32767; ++value)
        colourOf[std::size_t(value + 32768)] = rep.ColourMap()->MapColour(value) | 0xFF000000u;
    const ClvrDataView display = view.processing.GetDisplayData(view.params, false)->view;
    QImage plain(m + 1, 512, QImage::Format_RGB32);

    double ours = 1e300, peer = 1e300;
    int step = 0;
    // The view keeps its picture between redraws of the same size, as the loop keeps its image.
    Orlo::ORLOCBitmap bitmap;
    for (auto _ : state) {
        // A sensitivity step between redraws: the map is recomputed, the line is not processed again.
        view.params.settings.sensitivity = 100 - (step++ % 2) * 5;
        rect = {0, 1200, 49999, 511};
        auto start = Clock::now();
        const bool drawn = rep.GetImage(&bitmap, &view.params, &rect);
        ours = std::min(ours, Since(start));
        start = Clock::now();
        PlainRedraw(display, m + 1, colourOf, plain);
        peer = std::min(peer, Since(start));
        benchmark::DoNotOptimize(drawn);
        benchmark::DoNotOptimize(plain.bits());
    }
    if (view.processing.RunCount() != 1 || rep.MapReads() != 1) {
        state.SkipWithError("the redraws processed the line again or read the colour map again");
        return;
    }
    const ClvrDataView& reduced = view.processing.ReducedBuffer().view;
    const double reducedBytes = double(reduced.axes[0].last - reduced.axes[0].first + 1) *
                                (reduced.axes[1].last - reduced.axes[1].first + 1) * 2;
    const double displayBytes = double(display.axes[0].last - display.axes[0].first + 1) *
                                (display.axes[1].last - display.axes[1].first + 1) * 2;
    state.counters["columns"] = m + 1;
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["plain_ms"] = peer * 1e3;
    state.counters["chain_runs"] = view.processing.RunCount();
    state.counters["map_reads"] = rep.MapReads();
    state.counters["reduced_MB"] = reducedBytes / 1e6;
    state.counters["display_MB"] = displayBytes / 1e6;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("redraw / plain loop", ours / peer, 2)
                       .Shown("reduced copy / display buffer", reducedBytes / displayBytes)
                       .Text());
}
BENCHMARK(BM_ColourRedraw)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(10));

/// The seconds of the fastest of `rounds` wiggle drawings of the whole line over 1,600 pixels, and the
/// curves drawn.
std::pair<double, int> DrawWiggles(SView& view, int rounds) {
    const Trevan::SHDHeader* h = view.processing.GetSourceLineHDHeader();
    Trevan::SWiggleArea area;
    area.right = 1600;
    area.bottom = 600;
    const double end = h->startPosition.value + (h->numberOfTraces - 1) * h->stepSize.value;
    area.horizontal.Set(h->startPosition.value, end, h->startPosition.units);
    area.line = area.horizontal;
    area.vertical.Set(0, (h->pointsPerTrace - h->timeZeroPoint) * h->sampleInterval, Orlo::UNIT_TYPE::METER);
    area.timeWindow = area.vertical;
    QImage image(1600, 600, QImage::Format_RGB32);
    view.processing.GetDisplayData(view.params, true);
    double best = 1e300;
    int drawn = 0;
    for (int i = 0; i < rounds; ++i) {
        image.fill(Qt::white);
        QPainter painter(&image);
        const auto start = Clock::now();
        drawn = Trevan::DrawWiggleTraces(painter, view.params, view.processing, *view.conversions, area);
        best = std::min(best, Since(start));
    }
    return {best, drawn};
}

void BM_Wiggles(benchmark::State& state) {
    SView longLine(50000, 512), shortLine(5000, 512);
    if (!longLine.loaded || !shortLine.loaded) {
        state.SkipWithError("the benchmark lines cannot be loaded");
        return;
    }
    double ours = 1e300, peer = 1e300;
    int longCurves = 0, shortCurves = 0;
    for (auto _ : state) {
        const auto [l, nl] = DrawWiggles(longLine, 3);
        const auto [s, ns] = DrawWiggles(shortLine, 3);
        ours = std::min(ours, l);
        peer = std::min(peer, s);
        longCurves = nl;
        shortCurves = ns;
    }
    state.counters["long_ms"] = ours * 1e3;
    state.counters["short_ms"] = peer * 1e3;
    state.counters["long_curves"] = longCurves;
    state.counters["short_curves"] = shortCurves;
    state.SetLabel(BenchVerdict::Verdict("50,000 traces / 5,000 traces", ours / peer, 1.3));
}
BENCHMARK(BM_Wiggles)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(3));

}  // namespace
