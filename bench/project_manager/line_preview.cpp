// The line preview's picture of a line of 50,000 traces of 512 samples (250 MHz, 0.4 ns) at a cap of
// 4,000 columns, with its settings asking for dewow, background subtraction over 5 m and SEC2 finding its
// own parameters: the whole rebuild (reading the line, the three steps, the columns and their colours)
// against numpy/scipy doing the same three steps, the column pick and a 256-colour numpy.take over the
// same float32 samples in the same run (bench/numpy_steps/line_preview.py, best of three). Goal: at most
// 0.5x. A repaint without changes makes nothing again (the view's count of built pictures) and costs at
// most 1.2x QPainter::drawImage of the same picture.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/views/previews/trevan.h"
#include "apps/project_manager/views/previews/trevan_frame.h"
#include "bench/least_work.h"
#include "bench/qt_bench_main.h"
#include "bench/verdict.h"
#include "dialogs/modal_run.h"
#include "project/line_data/gpr_line_data.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/numpy_compare.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/bench_line.h"

namespace fs = std::filesystem;
using namespace Orlo::ProjectManager;

namespace {

constexpr double kGoal = 0.5;
constexpr double kRepaintGoal = 1.2;
constexpr uint32_t kTraces = 50000, kSamples = 512;
constexpr int kColumns = 4000;
constexpr int kRepaints = 20;

double Seconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The peer's best time over the samples of the line at `stem`.
double NumpyPicture(const fs::path& stem) {
    Orlo::GprLineData line(nullptr);
    if (line.Load(stem.string()) != 0) throw std::runtime_error("the generated line does not load");
    const auto& array = *line.data();
    const fs::path raw = Orlo::Testing::BenchScratchFile("line_preview.f32");
    Orlo::Testing::WriteSamples(raw, array.data(), array.num_elements() * sizeof(float));
    const auto p = line.GprProcessingParam();
    const std::string params = "{\"dewow\": 10, \"traces\": 101, \"t0\": " + std::to_string(p.TimeZeroIdx) +
                               ", \"dt\": " + std::to_string(p.SampleDeltaT_ns) +
                               ", \"f\": " + std::to_string(p.Freq_MHz) +
                               ", \"columns\": " + std::to_string(kColumns) + "}";
    const Orlo::Testing::NumpyStep step{"line_preview_picture", "float32", kTraces, kSamples, params, 3};
    return Orlo::Testing::RunNumpyStep(step, raw, false).seconds;
}

void BM_LinePreview(benchmark::State& state) {
    Orlo::Testing::ScratchDir home("orlo-bench-line-preview");
    const fs::path qrb = home / "bench.qrb";
    const fs::path stem = Orlo::Testing::BenchLine(kTraces, kSamples);
    int32_t lineId = 0;
    {
        // The fixture's third line becomes the long one, with its settings beside it.
        Orlo::Testing::FixtureProject fixture;
        lineId = fixture.setLines.at(2);
        Orlo::Testing::WriteSyntheticLine(fs::path("set1") / "LINE03",
                                          Orlo::Testing::BenchLineOptions(kTraces, kSamples));
        std::ofstream(fs::path("set1") / "LINE03.ini") << "[Processing]\nBGSUB@0=5.0\n";
        Orlo::Testing::PackFixtureProject(fixture, qrb);
    }
    const Orlo::CScopedModalAnswer reject([](QDialog& dialog) { dialog.reject(); });
    CVADRO_ProjectApp app(home / "settings.ini");
    CVADRO_ProjectDoc* document =
        app.InitInstance({QString::fromStdString(qrb.string())}) ? app.ActiveDocument() : nullptr;
    CTrevanFrame* frame = nullptr;
    std::shared_ptr<Orlo::DB::CDBGprLine> line;
    if (document) {
        document->SelectItem(lineId, false);
        line = document->CurrentLine();
        app.ShowLinePreview(document, line);
        frame = dynamic_cast<CTrevanFrame*>(app.linePreviewFrame.data());
    }
    if (!frame || !line) {
        state.SkipWithError("the line preview does not open");
        return;
    }
    frame->resize(1200, 700);
    frame->show();
    QApplication::processEvents();
    CTrevan& view = *frame->View();
    view.SetMaxBitmapSize(kColumns);

    double ours = 1e300;
    for (auto _ : state) ours = std::min(ours, Seconds([&] { document->UpdateAllViews(kHintContents, 1); }));
    const bool capped = view.SectionImage().width() == kColumns;

    // Repaints without changes against drawing the same picture.
    const int builds = view.ImageBuilds();
    double repaint = 1e300, draw = 1e300;
    QImage target(view.Frame().size(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < kRepaints; ++i) {
        repaint = std::min(repaint, Seconds([&] { view.repaint(); }));
        draw = std::min(draw, Seconds([&] {
                            QPainter painter(&target);
                            painter.drawImage(QPoint(0, 0), view.Frame());
                        }));
    }
    const int rebuilt = view.ImageBuilds() - builds;
    const double peer = NumpyPicture(stem);

    document->SetModifiedFlag(false);
    app.CloseActiveDocument();
    if (!capped) {
        state.SkipWithError("the picture is not capped at its width");
        return;
    }
    state.counters["ours_ms"] = 1e3 * ours;
    state.counters["numpy_ms"] = 1e3 * peer;
    state.counters["repaint_us"] = 1e6 * repaint;
    state.counters["drawImage_us"] = 1e6 * draw;
    state.counters["rebuilds_on_repaint"] = rebuilt;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("preview picture / numpy and scipy", ours / peer, kGoal)
                       .Verdict("repaint / QPainter::drawImage", repaint / draw, kRepaintGoal)
                       .Verdict("rebuilds on repaint", rebuilt, 0)
                       .Text());
}

}  // namespace

BENCHMARK(BM_LinePreview)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(3));

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
