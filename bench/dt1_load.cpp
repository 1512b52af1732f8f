// Loading the .DT1 of a line of 10,000, 20,000 and 40,000 traces of 1,024 samples against one plain read()
// of the same file from the page cache, in the same run: into a buffer whose pages are already mapped (the
// honest floor, target: the load within 1.5x of it) and into a fresh buffer. The load holds the samples
// once (the block is the file's size, nothing more).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>

#include "testing/scratch_dir.h"
#include "testing/synthetic_line.h"
#include "utils/gpr/dt1_file.h"

namespace {

constexpr uint32_t kSamples = 1024;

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

// One plain read() of the whole file into a heap buffer: a fresh one, as any loader needs one, or (when
// given) one whose pages are already mapped, for the floor of copying alone.
double PlainReadSeconds(const char* path, size_t bytes, char* warm = nullptr) {
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<char, decltype(&std::free)> fresh(warm ? nullptr : static_cast<char*>(std::malloc(bytes)),
                                                      &std::free);
    char* buf = warm ? warm : fresh.get();
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !buf) throw std::runtime_error("cannot read the bench file");
    size_t got = 0;
    while (got < bytes) {
        const ssize_t n = ::read(fd, buf + got, bytes - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buf[got / 2]);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_DT1LoadVersusRead(benchmark::State& state) {
    const auto kTraces = uint32_t(state.range(0));
    Fixture& f = Line(kTraces);
    const char* path = f.line.dt1.c_str();
    const size_t bytes = size_t(f.line.dt1Bytes);
    std::unique_ptr<char, decltype(&std::free)> warm(static_cast<char*>(std::malloc(bytes)), &std::free);
    PlainReadSeconds(path, bytes, warm.get());  // warms the page cache and maps the buffer's pages
    {
        CDT1File first;  // and a first load, as the read had its own
        if (first.Load(path, kTraces, kSamples) != 0) state.SkipWithError("load failed");
    }
    double readTotal = 0, warmTotal = 0, loadTotal = 0;
    double held = 0;
    for (auto _ : state) {
        readTotal += PlainReadSeconds(path, bytes);
        warmTotal += PlainReadSeconds(path, bytes, warm.get());
        const auto t0 = std::chrono::steady_clock::now();
        CDT1File file;
        if (file.Load(path, kTraces, kSamples) != 0) state.SkipWithError("load failed");
        loadTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        held = double(file.GetCDP().block ? file.GetCDP().block->size : 0);
        benchmark::DoNotOptimize(file.GetFiducialCount());
    }
    const double n = double(state.iterations());
    state.counters["read_ms"] = 1e3 * readTotal / n;
    state.counters["load_ms"] = 1e3 * loadTotal / n;
    state.counters["read_mapped_ms"] = 1e3 * warmTotal / n;
    state.counters["load_over_read"] = loadTotal / readTotal;
    state.counters["load_over_mapped_read"] = loadTotal / warmTotal;  // target: <= 1.5
    state.counters["bytes_held_over_file"] = held / double(bytes);    // 1: one copy of the samples
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    if (loadTotal / warmTotal > 1.5) state.SetLabel("above 1.5x a read into mapped pages");
}
BENCHMARK(BM_DT1LoadVersusRead)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
