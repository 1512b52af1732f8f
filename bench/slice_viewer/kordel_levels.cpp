// The slice viewer's processed lines on a generated grid of 100 lines (50 X, 50 Y, 2,000 traces of 512
// samples each):
// - Cold: level 7 (slice values) of every line with caching off, every step on and both gains in User
//   mode, against the same legacy-chain steps called directly on buffers read from the same .DT1 files
//   in the same run (dewow of every line for the grid's average trace, then background removal,
//   migration, envelope, amplitude equalisation, trace reduction and slice means). Goal: within 1.15x.
// - Warm: every line's cached level 7 read back by a fresh manager (nothing computed), against one plain
//   read() of each "[Slice]" file into a buffer already mapped. Goal: within 2x.
// - Memory: the peak that the whole-grid reads (GetMaxDepth, ReportLoadErrors) add, against the size
//   of two lines' raw levels. Goal: at most 1. Measured first, before other runs leave freed memory
//   resident in the allocator.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "apps/slice_viewer/slices/processed_line_mng.h"
#include "apps/slice_viewer/slices/tests/recording_document.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "bench/least_work.h"
#include "bench/peak_memory.h"
#include "bench/plain_copy.h"
#include "bench/verdict.h"
#include "gridfile/jql_xml_file.h"
#include "legacy_chain/process_toolbox.h"
#include "legacy_chain/sample_stats.h"
#include "testing/scratch_dir.h"

namespace {

using namespace Orlo::Kordel;
using Line = CProcessedGridLine;
constexpr int kLinesPerDirection = 50, kTraces = 2000, kSamples = 512;
constexpr double kColdGoal = 1.15, kWarmGoal = 2, kMemoryGoal = 1;
const Orlo::Enum<Orlo::UNIT_TYPE> kMetresPerNs(int32_t(Orlo::UNIT_TYPE::METER) << 16 |
                                               int32_t(Orlo::UNIT_TYPE::NANOSECOND));

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct BenchGrid {
    Orlo::Testing::ScratchDir dir{"orlo-bench-kordel"};
    std::filesystem::path path;
    BenchGrid() {
        Testing::Grid g;
        g.length = 50.0;
        for (int d = 0; d < 2; ++d)
            for (int i = 0; i < kLinesPerDirection; ++i)
                g.lines.push_back(Testing::With([&](Testing::GridLine& l) {
                    l.alongX = d == 0;
                    l.across = i * 1.0;
                    l.traces = kTraces;
                    l.samples = kSamples;
                }));
        path = Testing::WriteGrid(dir.path(), g);
    }
};

BenchGrid& Grid() {
    static BenchGrid grid;
    return grid;
}

SProcessParams Params() {
    SProcessParams p;
    p.backgroundSubtraction = p.sliceProcessing = p.migration = p.dewow = p.envelope = true;
    p.amplitudeEqualization = p.gain = true;
    p.gainMode = p.ampEqMode = 2;
    p.secGain = {2, 1, 500, false};
    p.ampEqAttenuation = 1;
    p.ampEqStartGain = 1;
    p.ampEqMaxGain = 2000;
    p.gprVelocity = Orlo::SMeasure(0.1, kMetresPerNs);
    p.sliceResolution = Orlo::SMeasure(0.05, Orlo::UNIT_TYPE::METER);
    p.sliceThickness = Orlo::SMeasure(0.1, Orlo::UNIT_TYPE::METER);
    p.maxSliceDepth = Orlo::SMeasure(100, Orlo::UNIT_TYPE::METER);
    return p;
}

struct Opened {
    Testing::RecordingDocument doc;
    Orlo::CJQLXmlFile file;
    std::unique_ptr<Orlo::CJqlDataBlockInterface_V110> block;
    std::unique_ptr<CProcessedLineMng> mng;
    explicit Opened(int tempFiles) {
        doc.settings.process = Params();
        doc.ini["General/TempFiles"] = tempFiles;
        file.Initialize(Grid().path.string());
        std::string messages;
        auto iface = Orlo::CJqlDataBlockInterface::CreateAndInit(&file, 0, &messages);
        block.reset(dynamic_cast<Orlo::CJqlDataBlockInterface_V110*>(iface.release()));
        mng = std::make_unique<CProcessedLineMng>(&doc, block.get(), 0);
        std::string error;
        mng->LoadDataSet(Grid().path, error);
        mng->DoInitialSetup();
    }
    std::vector<Line*> Lines() const {
        std::vector<Line*> out;
        for (int type : {2, 3})
            for (int i = 0; i < mng->GetLineCount(type); ++i) out.push_back(mng->GetProcessedLine(i, type));
        return out;
    }
};

/// Every line's level 7, one line held at a time; false when one cannot be had.
bool AllSliceLevels(Opened& o, int& steps) {
    for (Line* l : o.Lines()) {
        if (!l->GetLevelCdp(Line::eSlice, steps, 0)) return false;
        l->DeleteData(Line::eSlice);
    }
    return true;
}

// ---- the peer: the same chain steps, called directly ----

/// A trace-by-trace buffer (traces on axis 0), rows of `first`..`first + length - 1`.
bool Rows(ClvrDataPtr& p, int rows, int first, int length) {
    if (!CdpAllocate(&p, 2, first, first + length - 1, 0, rows - 1, 0, 0, 1)) return false;
    CdpSwapAxes(&p, 0, 1);
    return true;
}

/// The sample part of a trace-by-trace buffer in the chain's layout.
ClvrDataPtr Samples(ClvrDataPtr& p) {
    ClvrDataPtr v{};
    CdpSwapAxes(&p, 0, 1);
    CdpSelectDT1(&v, 'T', &p);
    CdpSwapAxes(&p, 0, 1);
    return v;
}

struct PeerLine {
    std::string dt1;
    int reduced = 0;
    std::vector<std::pair<int, int>> windows;  // slice sample windows
};

/// One line from its raw file to its slice values with the given grid average trace (null: the pass
/// that makes the line's mean trace into `mean`).
int64_t PeerLevel7(const PeerLine& pl, const Line::SGPRParam& g, ClvrDataPtr* background, ClvrDataPtr* mean) {
    const int rowWords = kSamples + 64;
    ClvrDataPtr raw{}, a{}, b{};
    Rows(raw, kTraces, -64, rowWords);
    Orlo::Bench::ReadInto(pl.dt1.c_str(), static_cast<char*>(raw.block->memory), size_t(raw.block->size));
    Rows(a, kTraces, -64, rowWords);
    const double f = g.frequency, dt = g.samplingInterval.value, t0 = g.timeZero;
    auto step = [&](ClvrDataPtr& out, ClvrDataPtr& in, auto call) {
        ClvrDataPtr o = Samples(out), i = Samples(in);
        call(o, i);
        CdpRelease(&o);
        CdpRelease(&i);
    };
    ClvrDataPtr m{};
    CdpAllocate(&m, 2, 0, kSamples - 1, 0, 0, 0, 0, 1);
    step(a, raw, [&](ClvrDataPtr& o, ClvrDataPtr& i) {
        CCdpProcessToolbox::CdpDewow(o, i, mean ? mean : &m, 1.33, f, dt);
    });
    CdpRelease(&m);
    int64_t checksum = 0;
    if (!background) {
        CdpRelease(&raw);
        CdpRelease(&a);
        return 0;
    }
    Rows(b, kTraces, -64, rowWords);
    step(b, a, [&](ClvrDataPtr& o, ClvrDataPtr& i) {
        CCdpProcessToolbox::CdpBackgroundSubtract(o, i, background, 0);
    });
    step(a, b, [&](ClvrDataPtr& o, ClvrDataPtr& i) {
        CCdpProcessToolbox::CdpMigrate(o, i, 0.1, t0, g.stepSize.Meters(), dt);
    });
    SCDPPrc_DataStatsMode stats;
    SCDPPrc_InitStats(&stats);
    stats.flags = 1;
    ClvrDataPtr records{};
    stats.target = &records;
    step(b, a, [&](ClvrDataPtr& o, ClvrDataPtr& i) {
        CCdpProcessToolbox::CdpEnvelope(o, i, stats, int((1500 / f) / dt));
    });
    CdpRelease(&records);
    step(a, b, [&](ClvrDataPtr& o, ClvrDataPtr& i) {
        CCdpProcessToolbox::CdpSec2Gain(o, i, 1, 1, 2000, t0, dt, f, nullptr);
    });
    ClvrDataPtr reduced{};
    Rows(reduced, pl.reduced, 0, kSamples);
    ClvrDataPtr in = Samples(a);
    CdpSwapAxes(&in, 0, 1);
    CCdpProcessToolbox::CdpAverageReduction(reduced, in, 0);
    CdpRelease(&in);
    const auto* r = static_cast<const int16_t*>(reduced.view.data);
    std::vector<int16_t> values(size_t(pl.reduced) * pl.windows.size());
    for (int t = 0; t < pl.reduced; ++t)
        for (size_t k = 0; k < pl.windows.size(); ++k) {
            const auto [s0, s1] = pl.windows[k];
            int32_t sum = 0;
            for (int s = std::max(s0, 0); s < std::min(s1, kSamples); ++s)
                sum += r[size_t(t) * kSamples + size_t(s)];
            values[size_t(t) * pl.windows.size() + k] = int16_t(sum / (s1 - s0));
            checksum += values.back();
        }
    CdpRelease(&reduced);
    CdpRelease(&raw);
    CdpRelease(&a);
    CdpRelease(&b);
    return checksum;
}

double PeerSeconds(Opened& o) {
    const Line::SGPRParam& g = *o.mng->GetGPRParam();
    std::vector<PeerLine> lines;
    for (Line* l : o.Lines()) {
        PeerLine pl;
        pl.dt1 = l->GetDataFilePath() + ".DT1";
        pl.reduced = l->ReducedTraceCount();
        std::vector<Line::SSliceInfo> table;
        l->GetAvailableSlices(&table);
        for (const auto& s : table) {
            int s0 = int(l->Time2SampleIdx(s.time.x)), s1 = int(l->Time2SampleIdx(s.time.y));
            if (s0 == s1) s1 = s0 + 1;
            pl.windows.emplace_back(s0, s1);
        }
        lines.push_back(pl);
    }
    const auto t0 = std::chrono::steady_clock::now();
    ClvrDataPtr avg{}, sums{}, counts{}, mean{};
    CdpAllocate(&avg, 2, 0, kSamples - 1, 0, 0, 0, 0, 1);
    CdpAllocate(&sums, 4, 0, kSamples - 1, 0, 0, 0, 0, 1);
    CdpAllocate(&counts, 4, 0, kSamples - 1, 0, 0, 0, 0, 1);
    CdpAllocate(&mean, 2, 0, kSamples - 1, 0, 0, 0, 0, 1);
    for (const PeerLine& pl : lines) {
        PeerLevel7(pl, g, nullptr, &mean);
        averageCDP(mean, sums, counts, false);
    }
    averageCDP(avg, sums, counts, true);
    int64_t checksum = 0;
    for (const PeerLine& pl : lines) checksum += PeerLevel7(pl, g, &avg, nullptr);
    benchmark::DoNotOptimize(checksum);
    const double s = Since(t0);
    for (ClvrDataPtr* p : {&avg, &sums, &counts, &mean}) CdpRelease(p);
    return s;
}

void BM_KordelWholeGridReadsMemory(benchmark::State& state) {
    double ratio = 0;
    for (auto _ : state) {
        Opened o(0);
        const double twoLines = 2.0 * kTraces * (kSamples + 64) * 2;
        BenchMemory::ResetPeak();
        const double before = BenchMemory::StatusBytes("VmRSS");
        o.mng->GetMaxDepth(0.1);
        if (o.mng->ReportLoadErrors() || o.Lines().size() != 2 * kLinesPerDirection)
            state.SkipWithError("the grid's raw data could not be read");
        ratio = (BenchMemory::StatusBytes("VmHWM") - before) / twoLines;
        // The reads must show: less than one line's raw level means the measure missed them.
        if (ratio < 0.4) state.SkipWithError("the peak does not show the raw levels read");
    }
    state.SetLabel(BenchVerdict::Verdict("peak added / two raw lines", ratio, kMemoryGoal));
}
BENCHMARK(BM_KordelWholeGridReadsMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KordelColdSliceLevels(benchmark::State& state) {
    double ours = 0, peer = 0;
    for (auto _ : state) {
        Opened o(0);
        int steps = 0;
        const auto t0 = std::chrono::steady_clock::now();
        if (!AllSliceLevels(o, steps)) state.SkipWithError("a level could not be had");
        ours += Since(t0);
        peer += PeerSeconds(o);
    }
    state.counters["ours_s"] = ours;
    state.counters["peer_s"] = peer;
    state.SetLabel(BenchVerdict::Verdict("ours / peer", ours / peer, kColdGoal));
}
BENCHMARK(BM_KordelColdSliceLevels)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KordelWarmSliceLevels(benchmark::State& state) {
    {
        Opened first(3);
        int steps = 0;
        if (!AllSliceLevels(first, steps)) state.SkipWithError("a level could not be had");
        first.doc.ini["General/TempFiles"] = 3;  // kept at close
    }
    double ours = 0, peer = 0;
    int computed = 0;
    for (auto _ : state) {
        Opened o(3);
        const auto t0 = std::chrono::steady_clock::now();
        if (!AllSliceLevels(o, computed)) state.SkipWithError("a level could not be had");
        ours += Since(t0);
        // The strongest plain form: one read() of each file into a buffer already mapped.
        std::vector<std::string> files;
        size_t largest = 0;
        for (Line* l : o.Lines()) {
            files.push_back(l->LevelFilePath("Slice").string());
            largest = std::max(largest, size_t(std::filesystem::file_size(files.back())));
        }
        std::vector<char> buffer(largest, 1);
        const auto t1 = std::chrono::steady_clock::now();
        for (const std::string& f : files)
            benchmark::DoNotOptimize(buffer[Orlo::Bench::ReadInto(f.c_str(), buffer.data(), largest) / 2]);
        peer += Since(t1);
    }
    if (computed != 0) state.SkipWithError("a warm run computed levels");
    state.counters["ours_ms"] = ours * 1000 / double(state.iterations());
    state.counters["peer_ms"] = peer * 1000 / double(state.iterations());
    state.SetLabel(BenchVerdict::Verdict("ours / peer", ours / peer, kWarmGoal));
}
BENCHMARK(BM_KordelWarmSliceLevels)
    ->Iterations(Orlo::Bench::Runs(5))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
