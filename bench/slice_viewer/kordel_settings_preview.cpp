// The slice viewer's display Settings dialog over a plan view of a generated grid:
// - Preview after a change of sensitivity or contrast alone: the dialog hands the settings over, the plan
//   view builds its slice image anew and paints, against one DrawSlice of the same slice plus one
//   QPainter::drawImage of its pixels onto an image of the view's size, in the same run. Goal: within
//   1.5x. Each Preview builds the image once, paints once and computes no processing level (counters).
// - The dialog's 200 ms tick with nothing changed: 100 ticks build no image, paint nothing and find no
//   change (counters, which must read 0).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QSlider>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/slice_viewer/app/ini_settings_file.h"
#include "apps/slice_viewer/dialogs/settings_dlg.h"
#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/render/slice.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/slice_viewer/views/drn_plan_view.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "bench/least_work.h"
#include "bench/qt_bench_main.h"
#include "bench/verdict.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace Orlo::Kordel;

constexpr double kGoal = 1.5;
constexpr int kLines = 40, kTraces = 1000;

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

/// The document, counting the processing levels its lines compute for the views.
class CCountingDoc : public CDRNDoc {
public:
    using CDRNDoc::CDRNDoc;
    void EndBusy(int steps) override { levelsComputed += steps; }
    int levelsComputed = 0;
};

/// Counts the paint events of a widget.
class CPaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

/// A grid of crossing lines, 20 m long in slices of 1,000 x 1,000 cells, on a plan view of 1,000 x 800 with
/// the Settings dialog over it.
struct SOpenPlan {
    Orlo::Testing::ScratchDir dir{"orlo-bench-kordel-settings"};
    fs::path colours = Orlo::Testing::SourceDir() / "apps" / "project_manager" / "data" / "COLMAP";
    Orlo::INIAccess ini{"Kordel"};
    CIniSettingsFile settings{ini};
    std::unique_ptr<CCountingDoc> doc;
    std::unique_ptr<CDRNPlanView> view;

    bool Open() {
        Testing::Grid grid;
        grid.length = 20.0;
        for (int d = 0; d < 2; ++d)
            for (int i = 0; i < kLines / 2; ++i)
                grid.lines.push_back(Testing::With([&](Testing::GridLine& l) {
                    l.alongX = d == 0;
                    l.across = i * 1.0;
                    l.traces = kTraces;
                    l.diffractor = true;
                }));
        const fs::path path = Testing::WriteGrid(dir.path(), grid);
        ini.Initialize((dir / "VQ_Mapper.ini").string(), false);
        doc = std::make_unique<CCountingDoc>(1, nullptr, &settings);
        if (!doc->OnOpenDocument(path.string())) return false;
        // Cells as fine as the traces: a slice of 1,000 x 1,000.
        SProcessParams params = doc->GetProcessParams();
        params.sliceResolution = Orlo::SMeasure(20.0 / kTraces, Orlo::UNIT_TYPE::METER);
        doc->SaveProcessParams(params);
        view = std::make_unique<CDRNPlanView>(doc.get(), nullptr);
        view->resize(1000, 800);
        view->show();
        view->grab();  // the first paint builds the slice image
        QCoreApplication::processEvents();
        return !view->SliceImage().isNull();
    }
};

void BM_SettingsPreviewVersusDrawSlice(benchmark::State& state) {
    SOpenPlan open;
    if (!open.Open()) {
        state.SkipWithError("the grid did not open on a plan view");
        return;
    }
    CDRNPlanView& view = *open.view;
    CSettingsDlg dialog;
    dialog.Init(open.doc.get(), {}, false, open.colours);
    dialog.show();
    auto* sensitivity = static_cast<QSlider*>(dialog.Control(CSettingsDlg::kSensitivitySlider));
    auto* contrast = static_cast<QSlider*>(dialog.Control(CSettingsDlg::kContrastSlider));

    // The peer draws the same slice of the same lines under the same settings.
    CManagerLineSource source(open.doc->GetProcessedLineMng(), open.doc.get());
    CSlice slice(&source, &open.doc->GetSettings(), open.colours.string());
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);

    CPaintCounter paints;
    view.installEventFilter(&paints);
    double preview = 1e300, peer = 1e300;
    int step = 0, extraBuilds = 0, extraPaints = 0, levels = 0;
    for (auto _ : state) {
        // Sensitivity and contrast in turn, each to a new value.
        ++step;
        if (step % 2) {
            sensitivity->setValue(sensitivity->value() == 30 ? 35 : 30);
        } else {
            contrast->setValue(contrast->value() == 10 ? 15 : 10);
        }
        const int builds = view.ImageBuilds(), painted = paints.paints, computed = open.doc->levelsComputed;
        auto t0 = Clock::now();
        dialog.Preview();
        // The view paints when the event loop next runs, as in the program.
        QCoreApplication::processEvents();
        preview = std::min(preview, Since(t0));
        extraBuilds += view.ImageBuilds() - builds - 1;
        extraPaints += paints.paints - painted - 1;
        levels += open.doc->levelsComputed - computed;

        t0 = Clock::now();
        Orlo::ORLOCBitmap bitmap;
        if (!slice.DrawSlice(open.doc->GetCurrentSlice(), &bitmap, nullptr) || !bitmap.GetBitmap()) {
            state.SkipWithError("the peer's slice cannot be drawn");
            return;
        }
        {
            QPainter painter(&target);
            painter.drawImage(target.rect(), *bitmap.GetBitmap());
        }
        peer = std::min(peer, Since(t0));
        benchmark::DoNotOptimize(target.constBits());
    }

    // The idle ticks.
    const int builds = view.ImageBuilds(), changed = dialog.ChangedTicks(), painted = paints.paints;
    for (int tick = 0; tick < 100; ++tick) dialog.ApplyIfChanged();
    QCoreApplication::processEvents();
    const int idleBuilds = view.ImageBuilds() - builds, idleChanges = dialog.ChangedTicks() - changed;
    const int idlePaints = paints.paints - painted;
    view.removeEventFilter(&paints);

    state.counters["preview_ms"] = preview * 1e3;
    state.counters["drawslice_drawimage_ms"] = peer * 1e3;
    state.counters["slice_width"] = view.SliceImage().width();
    state.counters["slice_height"] = view.SliceImage().height();
    state.counters["levels_computed_by_previews"] = levels;
    state.counters["extra_image_builds"] = extraBuilds;
    state.counters["extra_paints"] = extraPaints;
    state.counters["idle_image_builds"] = idleBuilds;
    state.counters["idle_paints"] = idlePaints;
    state.counters["idle_changed_ticks"] = idleChanges;
    const bool quiet = levels == 0 && extraBuilds == 0 && extraPaints == 0 && idleBuilds == 0 &&
                       idlePaints == 0 && idleChanges == 0;
    state.SetLabel(
        BenchVerdict::Label()
            .Verdict("preview / DrawSlice+drawImage", preview / peer, kGoal)
            .Add(std::string(
                     "no level computed, one image and one paint per Preview, idle ticks redraw nothing (") +
                 (quiet ? "met" : "missed") + ")")
            .Text());
    dialog.reject();
}
BENCHMARK(BM_SettingsPreviewVersusDrawSlice)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(10))
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
