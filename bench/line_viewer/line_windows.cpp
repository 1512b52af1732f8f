// The line viewer's main window with ten line windows, each over a view that shows a cached 1600 x 900
// picture. An offscreen grab of the whole window against the least any painting of it must do, the ten
// pictures drawn with QPainter::drawImage where the windows show them into one window-sized image, in
// the same run (goal: within 1.2x). And the status read-out of one mouse move over a view with ten
// windows open against one (goal: within 1.1x: the read-out does not grow with the windows).
//
// The views do not read their line yet (they show their picture), so the windows are over documents
// that were not loaded: what is measured is the windows' painting and the status bar, not the line.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/frame/line_view_stub.h"
#include "apps/line_viewer/frame/main_frame.h"
#include "bench/least_work.h"
#include "bench/qt_bench_main.h"
#include "bench/verdict.h"

namespace {

constexpr double kGrabGoal = 1.2;
constexpr double kStatusGoal = 1.1;
const QSize kPicture(1600, 900);
const QSize kWindow(1600, 1000);

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// The processor time of the whole process (all its threads) in seconds: on a busy machine it shows
/// what the work itself took, where the clock also counts the waits for a core.
double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

/// A main window with `count` line windows, tiled, each view showing its own picture.
struct SViewer {
    explicit SViewer(int count) : frame(app) {
        frame.resize(kWindow);
        frame.show();
        for (int i = 0; i < count; ++i) {
            documents.push_back(std::make_unique<Trevan::CVadro_ViewDoc>(app));
            auto* child = new Trevan::CChildFrame(*documents.back(), frame);
            QImage picture = Trevan::StubLineImage(kPicture, QString("LINE%1").arg(i + 1));
            views.push_back(new Trevan::CLineViewStub(*child, std::string(), std::move(picture)));
            // A tenth of the line and half its time range in view, as a line window opens on a long line.
            views.back()->SetRanges({0, 50}, {0, 500}, {0, 0, 1, 50}, {0, 0, 1, 100});
            frame.MdiArea()->addSubWindow(child);
            child->show();
        }
        frame.MdiArea()->tileSubWindows();
        QCoreApplication::processEvents();
    }
    ~SViewer() {
        for (QMdiSubWindow* window : frame.MdiArea()->subWindowList()) delete window;
    }
    Trevan::CVadro_ViewApp app;
    Trevan::CMainFrame frame;
    std::vector<std::unique_ptr<Trevan::CVadro_ViewDoc>> documents;
    std::vector<Trevan::CLineViewStub*> views;
};

void BM_MainWindowGrabVersusDrawImage(benchmark::State& state) {
    SViewer viewer(10);
    // Where each view's picture lands in the window, and how much of it shows.
    std::vector<QRect> shown;
    for (Trevan::CLineViewStub* view : viewer.views)
        shown.emplace_back(view->viewport()->mapTo(&viewer.frame, QPoint(0, 0)), view->viewport()->size());
    QImage target(viewer.frame.size(), QImage::Format_ARGB32_Premultiplied);
    double grabTotal = 0, drawTotal = 0, grabCpu = 0, drawCpu = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        double c0 = ProcessSeconds();
        const QPixmap grabbed = viewer.frame.grab();
        benchmark::DoNotOptimize(grabbed.cacheKey());
        grabTotal += Since(t0);
        grabCpu += ProcessSeconds() - c0;
        t0 = std::chrono::steady_clock::now();
        c0 = ProcessSeconds();
        {
            QPainter painter(&target);
            for (std::size_t i = 0; i < shown.size(); ++i)
                painter.drawImage(shown[i].topLeft(), viewer.views[i]->Image(),
                                  QRect(QPoint(0, 0), shown[i].size()));
        }
        benchmark::DoNotOptimize(target.constBits());
        drawTotal += Since(t0);
        drawCpu += ProcessSeconds() - c0;
    }
    const double n = double(state.iterations());
    state.counters["grab_ms"] = 1e3 * grabTotal / n;
    state.counters["draw_image_ms"] = 1e3 * drawTotal / n;
    state.SetLabel(
        BenchVerdict::Label()
            .Verdict("main window grab / drawImage of the ten pictures", grabTotal / drawTotal, kGrabGoal)
            .Shown("processor time, grab / drawImage", grabCpu / drawCpu)
            .Text());
}
BENCHMARK(BM_MainWindowGrabVersusDrawImage)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(20));

/// The time of `moves` mouse moves over the first view of `viewer`.
double StatusMoves(SViewer& viewer, int moves) {
    QWidget* viewport = viewer.views.front()->viewport();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < moves; ++i) {
        const QPointF at(10 + i % 200, 10 + i % 100);
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
    }
    return Since(t0);
}

void BM_StatusReadOutTenWindowsVersusOne(benchmark::State& state) {
    SViewer one(1);
    SViewer ten(10);
    constexpr int kMoves = 2000;
    double oneTotal = 0, tenTotal = 0;
    for (auto _ : state) {
        oneTotal += StatusMoves(one, kMoves);
        tenTotal += StatusMoves(ten, kMoves);
    }
    const double n = double(state.iterations()) * kMoves;
    state.counters["one_us"] = 1e6 * oneTotal / n;
    state.counters["ten_us"] = 1e6 * tenTotal / n;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("status per move, ten windows / one", tenTotal / oneTotal, kStatusGoal)
                       .Text());
}
BENCHMARK(BM_StatusReadOutTenWindowsVersusOne)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(10));

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
