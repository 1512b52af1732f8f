// A DXF drawing of 100,000 line segments on one layer, written through the DXF drawing context (header,
// tables, a polyline through the context, objects, atomic save) and with dxflib alone (its own writer and
// its LINE entities, nothing else). The ratio benchmark times both in one run and shows ours / dxflib in
// its label (no goal of its own).

#include <dxflib/dl_dxf.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/least_work.h"
#include "bench/verdict.h"
#include "drawing/cad/cad_gdc.h"
#include "testing/scratch_dir.h"
#include "utils/core/geometry/position.h"

namespace {

constexpr size_t kSegments = 100000;
constexpr Orlo::UNIT_TYPE::type kMetre = Orlo::UNIT_TYPE::METER;

const std::vector<Orlo::Position<double>>& Path() {
    static const std::vector<Orlo::Position<double>> path = [] {
        std::vector<Orlo::Position<double>> p;
        // The bound is inclusive: 100,000 segments need 100,001 points, and DxflibAlone reads p[i
        // + 1] up to index 100,000.
        for (size_t i = 0; i <= kSegments; ++i) {
            const double t = static_cast<double>(i) * 0.01;
            p.emplace_back(500000 + t * 7.3 + std::sin(t), 4649776 + t * 2.1, 200 + std::cos(t), kMetre);
        }
        return p;
    }();
    return path;
}

// Returns the seconds for one complete export, or NAN when the header or the closing step fails.
// The clock starts before the resource is built and is read before it is destroyed, so
// construction counts and destruction does not.
double Ours(const std::filesystem::path& file) {
    const auto start = std::chrono::steady_clock::now();
    Orlo::CadResource resource;
    resource.Open(file);
    Orlo::DB::SLineSettings style;
    resource.AddLayer("Horizon 1", style, false);
    if (resource.WriteHeader() != 0) return NAN;
    auto gdc = resource.CreateGdc();
    auto line = gdc->CreateLineStyle();
    // The name has to match the layer added above, and DxflibAlone uses it too, so both drawings
    // put their geometry on a layer of the same name.
    gdc->SetActiveLayer("Horizon 1");
    resource.BeginDraw();
    gdc->Draw(*line, Orlo::PathIterator(Path().cbegin()), Orlo::PathIterator(Path().cend()));
    resource.EndDraw();
    // Closing comes before the clock is read so that finishing the file is part of the measured
    // time.
    if (!resource.Close()) return NAN;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double DxflibAlone(const std::filesystem::path& file) {
    const auto start = std::chrono::steady_clock::now();
    DL_Dxf dxf;
    // out() hands over a writer the caller must delete, hence the unique_ptr; it is null when the
    // file cannot be opened.
    std::unique_ptr<DL_WriterA> w(dxf.out(file.c_str(), DL_Codes::AC1015));
    if (!w) return NAN;
    dxf.writeHeader(*w);
    // writeHeader leaves the header section open for further variables, so it must be ended here
    // before the entities section begins.
    w->sectionEnd();
    w->sectionEntities();
    const auto& p = Path();
    for (size_t i = 0; i < kSegments; ++i) {
        DL_Attributes attributes;
        attributes.setLayer("Horizon 1");
        // Every segment is an entity of its own with both ends written out, so an inner point is
        // read and formatted twice.
        dxf.writeLine(*w,
                      DL_LineData(p[i].X(kMetre), p[i].Y(kMetre), p[i].Z(kMetre), p[i + 1].X(kMetre),
                                  p[i + 1].Y(kMetre), p[i + 1].Z(kMetre)),
                      attributes);
    }
    w->sectionEnd();
    w->dxfEOF();
    // Closes the stream while the clock still runs, so that flushing buffered output is timed as
    // well.
    w->close();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Ours(benchmark::State& state) {
    Orlo::Testing::ScratchDir dir("bench-dxf");
    // Builds the shared points before the loop; otherwise the first iteration would pay for them.
    Path();
    for (auto _ : state) benchmark::DoNotOptimize(Ours(dir / "ours.dxf"));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSegments));
}
BENCHMARK(BM_Ours)->Name("cad_export/100k")->Unit(benchmark::kMillisecond);

void BM_Dxflib(benchmark::State& state) {
    Orlo::Testing::ScratchDir dir("bench-dxf");
    Path();
    for (auto _ : state) benchmark::DoNotOptimize(DxflibAlone(dir / "dxflib.dxf"));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSegments));
}
BENCHMARK(BM_Dxflib)->Name("dxflib_alone/100k")->Unit(benchmark::kMillisecond);

void BM_Ratio(benchmark::State& state) {
    Orlo::Testing::ScratchDir dir("bench-dxf");
    Path();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // Both exports run in each iteration, so the two totals cover equal work under like
        // conditions. A NAN from either one carries through its total into the ratio, which makes
        // a failed export visible.
        ours += Ours(dir / "ours.dxf");
        theirs += DxflibAlone(dir / "dxflib.dxf");
    }
    const double n = static_cast<double>(state.iterations() * kSegments);
    state.counters["ours_ns"] = ours / n * 1e9;
    state.counters["dxflib_ns"] = theirs / n * 1e9;
    state.SetLabel(BenchVerdict::Shown("ours / dxflib", ours / theirs));
    // The sizes are those of the files left by the last iteration, and must be read while the
    // scratch folder object is still alive.
    state.counters["ours_bytes"] = static_cast<double>(std::filesystem::file_size(dir / "ours.dxf"));
    state.counters["dxflib_bytes"] = static_cast<double>(std::filesystem::file_size(dir / "dxflib.dxf"));
}
BENCHMARK(BM_Ratio)->Name("ratio_dxf_100k")->Iterations(Orlo::Bench::Runs(3))->Unit(benchmark::kMillisecond);

}  // namespace
