// The interpretations over the line view: a 50,000 x 512 line, offscreen at 1,600 x 900, carrying four
// interpretations of 500 polylines of 50 vertices each (2,000 polylines in all, each interpretation in its
// own style) spread over the whole line.
// - A repaint with the interpretations costs at most 1.5 times a repaint without them plus the same
//   polylines, with the same pens, drawn by QPainter::drawPolyline straight from screen points made
//   beforehand, in the same run. Pens, brushes and fonts are made once per style in a repaint: the
//   handler's counter grows by five per repaint (the four styles and the anchors'), whatever the
//   polylines.
// - A mouse move in select mode over the interpretations repaints only the strips of the marks and the
//   cross-hair (the pixels of its paint events are reported as a share of the view) and neither renders
//   the image nor composes the picture again (the view's counters). Its time is reported.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "apps/line_viewer/interp/i_draw.h"
#include "bench/least_work.h"
#include "bench/line_view_bench.h"
#include "bench/qt_bench_main.h"
#include "bench/verdict.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/shapes/scale_info.h"
#include "database/records/lines/line_settings.h"
#include "dialogs/widgets/picker_buttons.h"

namespace {

using namespace LineViewBench;
using Orlo::DB::CInterpDatabase;

constexpr int kInterpretations = 4;
constexpr int kPolylines = 500;  // per interpretation
constexpr int kColumns = 20;     // polylines side by side along the line

/// Vertex v of polyline s of interpretation i, as trace and two-way time: twenty columns of polylines
/// of 2,450 traces along the line, a hundred rows of them down the time window.
Orlo::S3DPoint Vertex(int i, int s, int v) {
    const int n = i * kPolylines + s;
    const int column = n % kColumns;
    const int row = n / kColumns;
    return {1.0 + column * 2500.0 + v * 50.0, 0.0, 12.0 + row * 1.6 + (v % 7) * 0.4};
}

/// The four styles: lines without markers in four colours, two of them wider or dashed.
Orlo::DB::SLineSettings StyleOf(int i) {
    Orlo::DB::SLineSettings s;
    const uint32_t colours[kInterpretations] = {0x3366cc, 0x22aa44, 0xcc33aa, 0x00ccff};
    s.line_color = colours[i];
    s.line_type = 1;
    s.line_weight = i == 2 ? 2 : 1;
    s.line_style = i == 3 ? 1 : 0;
    s.marker_type = 0;
    return s;
}

void WriteInterpretations(CInterpDatabase& db, int32_t lineId) {
    for (int i = 0; i < kInterpretations; ++i) {
        auto interp = std::make_shared<Orlo::DB::CInterpretation>(
            db, ("Horizon " + std::to_string(i)).c_str(), "horizon");
        interp->SetShapeType("Polyline", false);
        interp->SetLineSettings(StyleOf(i), nullptr, false);
        for (int s = 0; s < kPolylines; ++s) {
            std::vector<Orlo::S3DPoint> points;
            for (int v = 0; v < InterpBench::kVertices; ++v) points.push_back(Vertex(i, s, v));
            std::vector<Orlo::S3DPoint*> pointers;
            for (auto& p : points) pointers.push_back(&p);
            auto o = std::make_unique<Orlo::DB::CObservation>(db);
            o->SetLine(lineId);
            o->SetTitle("obs", nullptr);
            o->SetShape(Orlo::DB::CShape(db, "Polyline", pointers));
            interp->AddObservation(std::move(o), false);
        }
        interp->Write(false);
        interp->DeleteAllObservations();
    }
}

/// The polylines in screen points at the list's scale, and their pens, made before the peer is timed.
struct SPeer {
    std::vector<std::vector<QPolygon>> polylines;
    std::vector<QPen> pens;

    explicit SPeer(const Orlo::SScaleInfo& scale) {
        for (int i = 0; i < kInterpretations; ++i) {
            const Orlo::DB::SLineSettings s = StyleOf(i);
            pens.emplace_back(Trevan::CIDraw::ColourOf(s.line_color), s.line_weight,
                              Orlo::PenStyleOf(s.line_style));
            polylines.emplace_back();
            for (int p = 0; p < kPolylines; ++p) {
                QPolygon polygon(InterpBench::kVertices);
                for (int v = 0; v < InterpBench::kVertices; ++v) {
                    Orlo::POINT out;
                    Orlo::DB::GetScreenPointXandT(Vertex(i, p, v), scale, out);
                    polygon.setPoint(v, out.x, out.y);
                }
                polylines.back().push_back(std::move(polygon));
            }
        }
    }

    void Draw(QImage& target, const QRect& clip) const {
        QPainter painter(&target);
        painter.setClipRect(clip);
        painter.setBrush(Qt::NoBrush);
        for (size_t i = 0; i < pens.size(); ++i) {
            painter.setPen(pens[i]);
            for (const QPolygon& polygon : polylines[i]) painter.drawPolyline(polygon);
        }
    }
};

void BM_InterpretationRepaint(benchmark::State& state) {
    SProjectView open(WriteInterpretations);
    if (!open.opened || !open.view->RenderedImage() || open.link->List().InterpCount() != kInterpretations) {
        state.SkipWithError("the benchmark line or its interpretations cannot be opened");
        return;
    }
    Trevan::CGprTrevan& view = *open.view;
    Trevan::CInterpretationList& list = open.link->List();
    const int shown = list.ShowLevel();
    const SPeer peer(list.GetScale());
    QImage target(view.viewport()->size(), QImage::Format_RGB32);
    target.fill(Qt::white);

    double with = 1e300, without = 1e300, direct = 1e300;
    int builds = 0, renders = 0, composes = 0;
    for (auto _ : state) {
        const int buildsBefore = open.link->Handler().StyleBuilds();
        const int rendersBefore = view.RenderCount();
        const int composesBefore = view.ComposeCount();
        auto start = Clock::now();
        view.viewport()->repaint();
        with = std::min(with, Since(start));
        builds = open.link->Handler().StyleBuilds() - buildsBefore;
        renders += view.RenderCount() - rendersBefore;
        composes += view.ComposeCount() - composesBefore;

        list.ShowLevel(shown | 1);  // nothing of the list is drawn
        start = Clock::now();
        view.viewport()->repaint();
        without = std::min(without, Since(start));
        list.ShowLevel(shown);

        start = Clock::now();
        peer.Draw(target, view.ImageRect());
        direct = std::min(direct, Since(start));
        benchmark::DoNotOptimize(target.constBits());
    }
    if (renders != 0 || composes != 0) {
        state.SkipWithError("a repaint with nothing changed rendered the image or composed the picture");
        return;
    }
    state.counters["with_ms"] = with * 1e3;
    state.counters["without_ms"] = without * 1e3;
    state.counters["drawPolyline_ms"] = direct * 1e3;
    state.counters["style_builds"] = builds;
    state.counters["peak_MB"] = PeakMegabytes();
    BenchVerdict::Label label;
    label.Verdict("repaint with interpretations / (repaint without + drawPolyline)",
                  with / (without + direct), 1.5);
    // The four styles and the anchors' own, which the list draws after them.
    label.Shown("style builds per repaint / styles drawn", double(builds) / (kInterpretations + 1));
    state.SetLabel(label.Text());
}
BENCHMARK(BM_InterpretationRepaint)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(30));

void BM_SelectModeMouseMove(benchmark::State& state) {
    SProjectView open(WriteInterpretations);
    if (!open.opened || !open.view->RenderedImage() || open.link->List().InterpCount() != kInterpretations) {
        state.SkipWithError("the benchmark line or its interpretations cannot be opened");
        return;
    }
    Trevan::CGprTrevan& view = *open.view;
    Trevan::CInterpretationList& list = open.link->List();
    // The first interpretation chosen, as the selector leaves it, and the select tool on.
    list.InterpActivate(0, true);
    open.state.activeIndex = 0;
    list.SelectionLevel(Orlo::DB::SELECT_OBSERVATIONS);
    open.link->Handler().SetToolType(Trevan::EDIT_SELECT, true);
    view.viewport()->repaint();
    const QRect image = view.ImageRect();
    CPaintRecorder recorder(*view.viewport());

    // The pointer crosses the data area on a diagonal, a few pixels a move.
    int step = 0;
    const auto next = [&] {
        const int k = step++ % 400;
        return QPoint(image.left() + 20 + k * (image.width() - 40) / 400,
                      image.top() + 20 + k * (image.height() - 40) / 400);
    };
    open.Mouse(QEvent::MouseMove, next(), Qt::NoButton);
    QCoreApplication::processEvents();

    double best = 1e300, total = 0;
    int renders = 0, composes = 0, moves = 0, hovers = 0;
    const long long pixelsBefore = recorder.pixels;
    const int paintsBefore = recorder.paints;
    for (auto _ : state) {
        const int rendersBefore = view.RenderCount();
        const int composesBefore = view.ComposeCount();
        const auto start = Clock::now();
        open.Mouse(QEvent::MouseMove, next(), Qt::NoButton);
        QCoreApplication::processEvents();  // the repaint the move asked for
        const double took = Since(start);
        best = std::min(best, took);
        total += took;
        ++moves;
        hovers += open.link->Handler().PointerState() == Trevan::CInterpHandler::POINTER_HOVER;
        renders += view.RenderCount() - rendersBefore;
        composes += view.ComposeCount() - composesBefore;
    }
    const int paints = recorder.paints - paintsBefore;
    const double share = paints > 0 ? double(recorder.pixels - pixelsBefore) / paints /
                                          (view.viewport()->width() * double(view.viewport()->height()))
                                    : 0;
    if (renders != 0 || composes != 0) {
        state.SkipWithError("a mouse move rendered the image or composed the picture");
        return;
    }
    if (paints == 0) {
        state.SkipWithError("the mouse moves repainted nothing");
        return;
    }
    state.counters["move_best_ms"] = best * 1e3;
    state.counters["move_mean_ms"] = total / moves * 1e3;
    state.counters["paints"] = paints;
    state.counters["hovers"] = hovers;
    BenchVerdict::Label label;
    label.Shown("painted share of the view per paint", share);
    state.SetLabel(label.Text());
}
BENCHMARK(BM_SelectModeMouseMove)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(200));

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
