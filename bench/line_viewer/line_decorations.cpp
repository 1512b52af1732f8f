// The frame decorations of a line view: its four scales, grid, legend with colour bar and the trace
// marks on a 1,600 x 900 view of a line with 2,000 fiducials and 5,000 skipped traces, zoomed to 500
// traces. Laying out and drawing them for a 50,000-trace line costs at most 1.2 times the same for a
// 5,000-trace line (goal 1.2): the marks in view are found by search, not by a walk over all of them.
// The time for the whole 50,000-trace line in view, every mark drawn, is reported.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstring>
#include <memory>

#include "apps/viewer_common/decorations/graph_axis.h"
#include "apps/viewer_common/decorations/trace_marks.h"
#include "apps/viewer_common/linefiles/hd_file.h"
#include "apps/viewer_common/paint/log_font.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "apps/viewer_common/paint/prg_font.h"
#include "bench/qt_bench_main.h"
#include "bench/verdict.h"
#include "utils/gpr/dt1_file.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFiducials = 2000, kSkipped = 5000, kZoomTraces = 500;
constexpr double kStep = 0.05;

/// A line of `traces` traces with the marks spread evenly along it.
struct SLine {
    CDT1File dt1;
    Trevan::SHDHeader header;

    explicit SLine(int32_t traces) {
        dt1.AllocateBuffer(2, traces, 8);
        for (int i = 0; i < kSkipped; ++i)
            dt1.GetTraceHdrPtr(int32_t(int64_t(i) * traces / kSkipped))->Flags = 4;
        for (int i = 0; i < kFiducials; ++i) {
            SDT1TraceHeader* h = dt1.GetTraceHdrPtr(int32_t(int64_t(i) * traces / kFiducials));
            h->CommentFlag = 1;
            std::strncpy(h->Comment, "Marker  ", sizeof(h->Comment));
        }
        dt1.ImportFiducials();
        header.numberOfTraces = traces;
        header.startPosition.Set(0, Orlo::UNIT_TYPE::METER);
        header.stepSize.Set(kStep, Orlo::UNIT_TYPE::METER);
    }
};

/// A view's decorations over one line.
struct SView {
    Orlo::CPrgFont font;
    QString legend = QStringLiteral(
        "\tFreq: \t250 MHz \tVel: \t0.100 m/ns \tPalette: \tgrey \t \tcolbar \tS%: \t50 "
        "\tC%: \t70 \tGain/Filter: \tDewow + AGC");
    Orlo::CGraphAxis axis;
    Orlo::CTraceMarks marks;
    Orlo::CGraphAxis::SParam p;

    SView() {
        Orlo::SLogFont description = Orlo::DefaultLogFont();
        description.faceName = "DejaVu Sans";
        font.CreateFromLogFont(description);
        axis.Init(&font, &legend, Qt::gray);
        axis.Legend().SetColourBar([](Orlo::ORLOCBitmap* b) { b->GetBitmap()->fill(Qt::darkGray); }, nullptr,
                                   0, 0, 100, 20);
        marks.SetFont(&font);
        marks.SetFlags(true, true, true);
        p.rcClient = {0, 0, 1600, 900};
        p.windowTop = Orlo::SMeasure(0.0, Orlo::UNIT_TYPE::NANOSECOND);
        p.windowBottom = Orlo::SMeasure(100.0, Orlo::UNIT_TYPE::NANOSECOND);
        p.velocity = Orlo::SMeasure(0.1, Orlo::Enum<Orlo::UNIT_TYPE>(65544));
        p.antennaSep = Orlo::SMeasure(0.25, Orlo::UNIT_TYPE::METER);
        p.nLayout = Orlo::CGraphAxis::LAYOUT_DEPTH;
        p.bAxesOn = 1;
        p.bLegendOn = 1;
        p.position = {true, QStringLiteral("Position"), 1, 0, 0};
        p.time = {true, QStringLiteral("Time"), 0, 0, 0};
        p.depth = {true, QStringLiteral("Depth"), 1, 0, 0};
    }

    /// Lays out and draws everything for the traces [first, first + count) of the line.
    void Frame(QPainter& painter, SLine& line, double first, double count) {
        p.positionRange =
            Orlo::S2DMeasure(first * kStep, (first + count - 1) * kStep, Orlo::UNIT_TYPE::METER);
        axis.SetParams(p, painter);
        const Orlo::SFrameRect& r = axis.FrameRect();
        marks.SetFiles(&line.dt1, &line.header);
        marks.SetRange(r.left, r.top, r.right, r.bottom, p.positionRange.x, p.positionRange.y,
                       Orlo::UNIT_TYPE::METER);
        painter.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), Qt::lightGray);
        axis.Draw(painter);
        marks.Draw(painter, Qt::red);
    }
};

void BM_DecorationsZoomed(benchmark::State& state) {
    SLine small(5000), large(50000);
    SView view;
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    double small_s = 0, large_s = 0, whole_s = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        view.Frame(painter, small, (5000 - kZoomTraces) / 2.0, kZoomTraces);
        const auto t1 = Clock::now();
        view.Frame(painter, large, (50000 - kZoomTraces) / 2.0, kZoomTraces);
        const auto t2 = Clock::now();
        view.Frame(painter, large, 0, 50000);
        const auto t3 = Clock::now();
        small_s += std::chrono::duration<double>(t1 - t0).count();
        large_s += std::chrono::duration<double>(t2 - t1).count();
        whole_s += std::chrono::duration<double>(t3 - t2).count();
    }
    state.counters["lines5000_ms"] = small_s * 1e3 / double(state.iterations());
    state.counters["lines50000_ms"] = large_s * 1e3 / double(state.iterations());
    state.counters["whole_line_ms"] = whole_s * 1e3 / double(state.iterations());
    state.SetLabel(BenchVerdict::Verdict("50,000 / 5,000 traces zoomed to 500", large_s / small_s, 1.2));
}
BENCHMARK(BM_DecorationsZoomed)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
