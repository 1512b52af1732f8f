// Loading the .DT1 of a line of 10,000, 20,000 and 40,000 traces of 1,024 samples against one plain read()
// of the same file from the page cache, in the same run, into fresh memory: pages the process never
// touched, mapped for that read, as any load must allocate its buffer (the floor; goal: the load within
// 1.2x of it). The read into a buffer whose pages are already mapped, the cost of the copy alone, is
// timed too and its ratio shown beside it, as before. The load holds the samples once (goal: the block
// the size of the file, nothing more).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "bench/least_work.h"
#include "bench/plain_copy.h"
#include "bench/verdict.h"

#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/gpr/dt1_file.h"

namespace {

constexpr uint32_t kSamples = 1024;
constexpr double kFloorGoal = 1.2;
constexpr double kHeldGoal = 1;

struct Fixture {
    Orlo::Testing::ScratchDir dir{"orlo-bench-dt1"};
    Orlo::Testing::SyntheticLine line;
    explicit Fixture(uint32_t traces) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = traces;
        o.samples = kSamples;
        o.fiducials = {{10, "A"}, {traces / 2, "B"}};
        line = Orlo::Testing::WriteSyntheticLine(dir / "bench", o);
    }
};

Fixture& Line(uint32_t traces) {
    static std::map<uint32_t, std::unique_ptr<Fixture>> lines;  // each generated once per run
    auto& f = lines[traces];
    if (!f) f = std::make_unique<Fixture>(traces);
    return *f;
}

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One plain read() of the whole file into fresh pages or, when given, into a buffer whose pages are
// already mapped. Like the load's, the time ends before the buffer is given back.
double PlainReadSeconds(const char* path, size_t bytes, std::vector<char>* warm = nullptr) {
    const auto t0 = std::chrono::steady_clock::now();
    if (warm) {
        benchmark::DoNotOptimize((*warm)[Orlo::Bench::ReadAll(path, *warm) / 2]);
        return Since(t0);
    }
    Orlo::Bench::FreshPages fresh(bytes);
    benchmark::DoNotOptimize(fresh.data()[Orlo::Bench::ReadInto(path, fresh.data(), bytes) / 2]);
    return Since(t0);
}

void BM_DT1LoadVersusRead(benchmark::State& state) {
    const auto kTraces = uint32_t(state.range(0));
    Fixture& f = Line(kTraces);
    const char* path = f.line.dt1.c_str();
    const size_t bytes = size_t(f.line.dt1Bytes);
    std::vector<char> warm(bytes, 1);
    PlainReadSeconds(path, bytes, &warm);  // warms the page cache
    {
        CDT1File first;  // and a first load, as the read had its own
        if (first.Load(path, kTraces, kSamples) != 0) state.SkipWithError("load failed");
    }
    double readTotal = 0, warmTotal = 0, loadTotal = 0;
    double held = 0;
    for (auto _ : state) {
        readTotal += PlainReadSeconds(path, bytes);
        warmTotal += PlainReadSeconds(path, bytes, &warm);
        const auto t0 = std::chrono::steady_clock::now();
        CDT1File file;
        if (file.Load(path, kTraces, kSamples) != 0) state.SkipWithError("load failed");
        loadTotal += Since(t0);
        held = double(file.GetCDP().block ? file.GetCDP().block->size : 0);
        benchmark::DoNotOptimize(file.GetFiducialCount());
    }
    const double n = double(state.iterations());
    state.counters["fresh_read_ms"] = 1e3 * readTotal / n;
    state.counters["load_ms"] = 1e3 * loadTotal / n;
    state.counters["read_mapped_ms"] = 1e3 * warmTotal / n;
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("load / read into fresh memory", loadTotal / readTotal, kFloorGoal)
                       .Shown("load / read into mapped pages", loadTotal / warmTotal)
                       .Verdict("bytes held / file", held / double(bytes), kHeldGoal)
                       .Text());
}
BENCHMARK(BM_DT1LoadVersusRead)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(10));

}  // namespace
