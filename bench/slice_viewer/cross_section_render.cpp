// The slice viewer's cross-section renderer on two generated lines, a long one (20,000 traces of 512
// samples) and a deep one (50 traces of 2,048 samples), each drawn whole into a 1,200 x 800 data area:
// - Speed: the renderer's picture plus the one scaled drawImage that shows it, against colour-mapping
//   every visible sample into a QImage through a table of all 65,536 colours (built once, outside the
//   timing) plus one scaled drawImage of that, in the same run on the same level in memory. Goal: within
//   2x.
// - Memory: the bytes a drawing holds beyond the level (its picture and its colour table) per pixel of
//   the area. Goal: at most 4, one 32-bit picture of the area.
// - The skip list: raw-trace reads for skip flags over all the drawings of a line. Goal: 1.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "apps/slice_viewer/slices/processed_line_mng.h"
#include "apps/slice_viewer/slices/tests/recording_document.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/slice_viewer/views/cross_section.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "gridfile/jql_xml_file.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"

namespace {

using namespace Orlo::Kordel;
using Line = CProcessedGridLine;
constexpr int kWidth = 1200, kHeight = 800;
constexpr double kSpeedGoal = 2, kMemoryGoal = 4;

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Opened {
    Orlo::Testing::ScratchDir dir{"orlo-bench-xsection"};
    Testing::RecordingDocument doc;
    Orlo::CJQLXmlFile file;
    std::unique_ptr<Orlo::CJqlDataBlockInterface_V110> block;
    std::unique_ptr<CProcessedLineMng> mng;

    Opened() {
        Testing::Grid g;
        g.length = 50.0;
        g.lines.push_back(Testing::With([](Testing::GridLine& l) {
            l.traces = 20000;
            l.samples = 512;
            l.skipped = {3, 7};
        }));
        g.lines.push_back(Testing::With([](Testing::GridLine& l) {
            l.alongX = false;
            l.traces = 50;
            l.samples = 2048;
        }));
        const std::filesystem::path path = Testing::WriteGrid(dir.path(), g);
        std::strcpy(doc.settings.view.xsColourMap.data(), "bone.cmp");
        doc.settings.view.xsSensitivity = 100;
        file.Initialize(path.string());
        std::string messages;
        auto iface = Orlo::CJqlDataBlockInterface::CreateAndInit(&file, 0, &messages);
        block.reset(dynamic_cast<Orlo::CJqlDataBlockInterface_V110*>(iface.release()));
        mng = std::make_unique<CProcessedLineMng>(&doc, block.get(), 0);
        std::string error;
        mng->LoadDataSet(path, error);
        mng->DoInitialSetup();
    }
    /// A renderer of its own for each benchmark, so that its skip-list reads are that line's.
    std::unique_ptr<CCrossSection> Renderer() {
        return std::make_unique<CCrossSection>(mng.get(), &doc, Orlo::Testing::ProgramDir() / "COLMAP");
    }
};

Opened& Grid() {
    static Opened opened;
    return opened;
}

/// The peer: every sample of the level through the colour table into a picture of one pixel a sample,
/// then one scaled drawing of it into the area.
void Peer(const ClvrDataPtr& level, const std::vector<QRgb>& colours, QImage& target) {
    const ClvrDataView& v = level.view;
    const int traces = v.axes[0].last + 1, samples = v.axes[1].last + 1;
    QImage picture(traces, samples, QImage::Format_RGB32);
    const auto* base = static_cast<const char*>(v.data);
    for (int t = 0; t < traces; ++t) {
        const auto* trace =
            reinterpret_cast<const int16_t*>(base + intptr_t(t - v.axes[0].first) * v.axes[0].stride +
                                             intptr_t(-v.axes[1].first) * v.axes[1].stride);
        for (int s = 0; s < samples; ++s)
            reinterpret_cast<QRgb*>(picture.scanLine(s))[t] = colours[size_t(trace[s] + 32768)];
    }
    QPainter painter(&target);
    painter.drawImage(QRect(0, 0, kWidth, kHeight), picture);
}

void Ours(CCrossSection& renderer, int index, int type, const ClvrDataPtr& level, QImage& target) {
    QImage picture;
    std::vector<int> skipped;
    const SCrossSectionWindow window{
        0, double(level.view.axes[0].last + 1), 0, double(level.view.axes[1].last + 1), kWidth, kHeight};
    renderer.DrawWindow(index, type, Line::eRaw, window, picture, skipped);
    QPainter painter(&target);
    painter.drawImage(QRect(0, 0, kWidth, kHeight), picture);
}

void Render(benchmark::State& state, int type, CCrossSection& renderer) {
    Opened& g = Grid();
    Line* line = g.mng->GetProcessedLine(0, type);
    int steps = 0;
    const ClvrDataPtr* level = line ? line->GetLevelCdp(Line::eRaw, steps, 0) : nullptr;
    if (!level) {
        state.SkipWithError("the generated line cannot be loaded");
        return;
    }
    std::vector<QRgb> colours(65536);
    for (int value = -32768; value <= 32767; ++value) {
        const uint32_t c = renderer.GetColourMap().MapColour(value);
        colours[size_t(value + 32768)] = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    }
    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Ours(renderer, 0, type, *level, target);
        ours += Since(t0);
        t0 = std::chrono::steady_clock::now();
        Peer(*level, colours, target);
        peer += Since(t0);
        benchmark::DoNotOptimize(target.constBits());
    }
    QImage picture;
    std::vector<int> skipped;
    renderer.DrawWindow(
        0, type, Line::eRaw,
        {0, double(level->view.axes[0].last + 1), 0, double(level->view.axes[1].last + 1), kWidth, kHeight},
        picture, skipped);
    const double extra = double(picture.sizeInBytes()) + 65536.0 * sizeof(QRgb);
    const int reads = renderer.SkipListReads();
    BenchVerdict::Label label;
    label.Verdict("ours / peer", ours / peer, kSpeedGoal)
        .Verdict("memory bytes / area pixels", extra / (double(kWidth) * kHeight), kMemoryGoal)
        .Verdict("skip list reads", reads, 1);
    state.SetLabel(label.Text());
}

void LongLine(benchmark::State& state) {
    static const std::unique_ptr<CCrossSection> renderer = Grid().Renderer();
    Render(state, 2, *renderer);
}
void DeepLine(benchmark::State& state) {
    static const std::unique_ptr<CCrossSection> renderer = Grid().Renderer();
    Render(state, 3, *renderer);
}

}  // namespace

BENCHMARK(LongLine)->Unit(benchmark::kMillisecond)->MinTime(Orlo::Bench::MinSeconds(1.0));
BENCHMARK(DeepLine)->Unit(benchmark::kMillisecond)->MinTime(Orlo::Bench::MinSeconds(1.0));
