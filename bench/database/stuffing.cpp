// Writing GPS fixes with elevations into the trace headers of a 36,000-trace line against a plain read and
// write of the same `.DT1` in the same run (target: within 2x). The plain copy reads the whole file into a
// buffer whose pages are already mapped (the floor: no allocation) and writes it once to a new file in the
// same folder, flushed to disk and renamed over a copy of the line, the least any save that may not lose
// the old file does; a copy without the flush is timed beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/least_work.h"
#include "bench/plain_copy.h"
#include "bench/verdict.h"
#include "database/records/lines/my_dt1_file.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"

namespace {

constexpr uint32_t kTraces = 36000;
constexpr uint32_t kSamples = 512;
constexpr uint32_t kTracesPerFix = 10;
constexpr double kGoal = 2;  // the stuffing at most twice the plain flushed copy

struct Fixture {
    Orlo::Testing::ScratchDir dir{"orlo-bench-stuffing"};
    Orlo::Testing::SyntheticLine line;
    std::list<std::shared_ptr<Orlo::IPosition>> fixes;
    Fixture() {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = kTraces;
        o.samples = kSamples;
        o.noise = 50;
        line = Orlo::Testing::WriteSyntheticLine(dir / "bench", o);
        // A fix every ten traces along a gently curving track, its altitude rising and falling.
        for (uint32_t t = 1; t <= kTraces; t += kTracesPerFix) {
            auto p =
                std::make_shared<Orlo::Position<double>>(-75.7 + 1e-6 * t, 45.4 + 2e-7 * t + 1e-9 * (t % 97),
                                                         100 + 20 * ((t / 1000) % 2), Orlo::UNIT_TYPE::METER);
            p->Trace(t);
            fixes.push_back(p);
        }
    }
};

Fixture& Line() {
    static Fixture f;  // generated once per run
    return f;
}

// Reads the line's trace file into the buffer and writes it to a new file beside `target`, flushed when
// asked, then renamed over `target`.
double PlainCopySeconds(const char* source, const std::string& target, std::vector<char>& data, bool flush) {
    const auto t0 = std::chrono::steady_clock::now();
    Orlo::Bench::PlainReplace(source, target, data, flush);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_StuffingVersusPlainReadWrite(benchmark::State& state) {
    Fixture& f = Line();
    const char* dt1 = f.line.dt1.c_str();
    const size_t bytes = size_t(f.line.dt1Bytes);
    const std::string copy = (f.dir / "copy.dt1").string();
    std::vector<char> buffer(bytes, 1);  // one buffer for every plain copy, its pages mapped
    const Orlo::PositionIterator begin(f.fixes.cbegin()), end(f.fixes.cend());
    // Warm the page cache and the paths once, as every timed run below finds them.
    PlainCopySeconds(dt1, copy, buffer, true);
    if (!Orlo::MyDT1File::StuffTraceHeaders(f.line.hd.string(), begin, end, Orlo::POS_GPS, true))
        state.SkipWithError("stuffing failed");
    double plainTotal = 0, unflushedTotal = 0, stuffTotal = 0;
    for (auto _ : state) {
        plainTotal += PlainCopySeconds(dt1, copy, buffer, true);
        unflushedTotal += PlainCopySeconds(dt1, copy, buffer, false);
        const auto t0 = std::chrono::steady_clock::now();
        if (!Orlo::MyDT1File::StuffTraceHeaders(f.line.hd.string(), begin, end, Orlo::POS_GPS, true))
            state.SkipWithError("stuffing failed");
        stuffTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double n = double(state.iterations());
    state.counters["traces"] = kTraces;
    state.counters["fixes"] = double(f.fixes.size());
    state.counters["plain_ms"] = 1e3 * plainTotal / n;
    state.counters["plain_unflushed_ms"] = 1e3 * unflushedTotal / n;
    state.counters["stuff_ms"] = 1e3 * stuffTotal / n;
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("stuffing / plain read and flushed write", stuffTotal / plainTotal, kGoal)
                       .Shown("stuffing / plain read and write, unflushed", stuffTotal / unflushedTotal)
                       .Text());
}
BENCHMARK(BM_StuffingVersusPlainReadWrite)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(10));

// The trace loop alone, on a loaded trace file: what a split across cores could at most save of the whole.
void BM_InterpolateAllTraces(benchmark::State& state) {
    Fixture& f = Line();
    CDT1File file;
    if (file.Load(f.line.dt1.c_str(), kTraces, kSamples) != 0) state.SkipWithError("load failed");
    Orlo::Position<double> a(-75.7, 45.4, 100, Orlo::UNIT_TYPE::METER),
        b(-75.6, 45.5, 120, Orlo::UNIT_TYPE::METER);
    for (auto _ : state) {
        Orlo::MyDT1File::InterpolateAndStuffPosition(file, 0, long(kTraces) + 1, a, b, Orlo::POS_GPS, true,
                                                     Orlo::UNIT_TYPE::FOOT);
        const double x = file.GetTraceHdrPtr(int32_t(kTraces / 2))->GpsX;
        benchmark::DoNotOptimize(x);
    }
    state.counters["traces"] = kTraces;
}
BENCHMARK(BM_InterpolateAllTraces)->Unit(benchmark::kMillisecond);

}  // namespace
