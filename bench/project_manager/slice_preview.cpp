// The 3D preview stepping its depth slider over 50 slices of a generated 40-line grid, each slice a
// 1,000 x 1,000 JPEG: one step (the project's slice moved, the hint to every view, the plan's new image
// and its repaint) against QImageReader decoding the same JPEG alone, in the same run. Goal: at most
// 1.5x. Each step decodes exactly one image and processes no line (the counters).
// Where the plan pane shows no more than a half (a quarter, an eighth) of the slice's pixels, the plan has
// the reader shrink the image by that much while decoding, in the JPEG transform; otherwise it decodes
// the whole image as the peer does. Here the pane is a little wider than half the slice, so each step
// decodes it whole: the counters decoded_width and plan_width show the two sizes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImageReader>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/views/previews/kordel.h"
#include "apps/project_manager/views/previews/kordel_frame.h"
#include "apps/project_manager/views/previews/trevan.h"
#include "bench/least_work.h"
#include "bench/qt_bench_main.h"
#include "bench/verdict.h"
#include "database/records/collections/collection.h"
#include "dialogs/modal_run.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/fixture_project/fixture_slices.h"
#include "testing/fixture_project/slice_images.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/grid_file.h"
#include "testing/synthetic/synthetic_line.h"

namespace fs = std::filesystem;
using namespace Orlo::ProjectManager;

namespace {

constexpr double kGoal = 1.5;
constexpr int kLines = 40;
constexpr int kSlices = 50;
constexpr int kSliceSize = 1000;

double Seconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The generated grid "Big" of 40 lines in the work folder of the open project, read into it, with its
/// slices.
std::shared_ptr<Orlo::DB::CDBCollection> MakeGrid(Orlo::Project& project) {
    Orlo::Testing::GridFileOptions options;
    options.lines = kLines;
    options.alongY = false;
    options.traces = 60;
    options.samples = 128;
    const fs::path folder = project.WorkDir() / "Big";
    fs::create_directories(folder);
    Orlo::Testing::WriteSyntheticGrid(folder / "Big.jql", options);
    Orlo::Testing::SyntheticLineOptions line;
    line.traces = 60;
    line.samples = 128;
    for (int l = 1; l <= kLines; ++l)
        Orlo::Testing::WriteSyntheticLine(folder / Orlo::Testing::GridDataFileName(options, l, 1), line);
    if (project.ReadGrid("Big\\Big.jql") <= 0 || !Orlo::Testing::MakeGridSliceCapable(project, "Big"))
        return {};
    const std::shared_ptr<Orlo::DB::CDBCollection> grid = project.Collection("Big");
    const fs::path slices = project.WorkDir() / grid->Folder() / Orlo::Project::SLICE_FOLDER_NAME;
    if (!Orlo::Testing::WriteSliceImages(slices, kSlices, kSliceSize)) return {};
    if (!Orlo::Testing::GiveGridSlices(project, "Big", kSlices, 0.05)) return {};
    return grid;
}

void BM_SlicePreviewSteps(benchmark::State& state) {
    Orlo::Testing::ScratchDir home("orlo-bench-slice-preview");
    const fs::path qrb = home / "bench.qrb";
    {
        Orlo::Testing::FixtureProject fixture;
        Orlo::Testing::PackFixtureProject(fixture, qrb);
    }
    const Orlo::CScopedModalAnswer reject([](QDialog& dialog) { dialog.reject(); });
    CVADRO_ProjectApp app(home / "settings.ini");
    CVADRO_ProjectDoc* document =
        app.InitInstance({QString::fromStdString(qrb.string())}) ? app.ActiveDocument() : nullptr;
    const std::shared_ptr<Orlo::DB::CDBCollection> grid =
        document ? MakeGrid(document->ProjectPtr()) : std::shared_ptr<Orlo::DB::CDBCollection>();
    if (!grid) {
        state.SkipWithError("the sliced grid could not be made");
        return;
    }
    auto frame = std::make_unique<CKordelFrame>(*document);
    frame->resize(1200, 900);
    frame->show();
    frame->SetCollection(grid);
    QApplication::processEvents();
    CKordelSplitWnd& split = *frame->SplitWindow();
    CKordel& plan = *split.PlanView();

    double ours = 0, peer = 0;
    int decodes = 0, lineBuilds = 0, steps = 0;
    for (auto _ : state) {
        const int decodedBefore = plan.Decodes();
        const int builtBefore = split.XLinePane()->ImageBuilds() + split.YLinePane()->ImageBuilds();
        for (int position = 1; position <= kSlices; ++position) {
            ours += Seconds([&] {
                frame->OnSliceSlider(position);
                plan.repaint();
            });
            const QString file = QString::fromStdString(plan.SlicePath().string());
            peer += Seconds([&] {
                QImageReader reader(file);
                benchmark::DoNotOptimize(reader.read());
            });
            ++steps;
        }
        decodes += plan.Decodes() - decodedBefore;
        lineBuilds += split.XLinePane()->ImageBuilds() + split.YLinePane()->ImageBuilds() - builtBefore;
    }
    const int decodedWidth = plan.SliceImage().width();
    const int planWidth = plan.width();
    frame.reset();
    document->SetModifiedFlag(false);
    app.CloseActiveDocument();

    state.counters["step_ms"] = 1e3 * ours / steps;
    state.counters["decode_ms"] = 1e3 * peer / steps;
    state.counters["decodes_per_step"] = static_cast<double>(decodes) / steps;
    state.counters["lines_processed_per_step"] = static_cast<double>(lineBuilds) / steps;
    state.counters["decoded_width"] = decodedWidth;
    state.counters["plan_width"] = planWidth;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("slider step / QImageReader::read", ours / peer, kGoal)
                       .Verdict("decodes per step", static_cast<double>(decodes) / steps, 1)
                       .Verdict("lines processed per step", static_cast<double>(lineBuilds) / steps, 0)
                       .Text());
}

}  // namespace

BENCHMARK(BM_SlicePreviewSteps)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(2));

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
