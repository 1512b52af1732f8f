// Loading a line (10,000, 20,000 and 40,000 traces of 1,024 samples) into a line data object and saving it
// as "_p", against a plain read() of the same .HD and .DT1 into a buffer whose pages are already mapped and
// a plain write() of them to other files, in the same run. Targets at 20,000 traces: within 2x of the read
// and write; the memory the load and save add at their peak within 1.1x the float samples.
//
// The line's save is durable (both files flushed to disk before they replace the old pair), which a plain
// write() is not; the second peer flushes its files too (fsync before close), and its ratio is printed
// beside the first.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "project/gpr_line_data.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic_line.h"

namespace {

constexpr uint32_t kSamples = 1024;

struct Fixture {
    Orlo::Testing::ScratchDir dir{"orlo-bench-line"};
    Orlo::Testing::SyntheticLine line;
    explicit Fixture(uint32_t traces) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = traces;
        o.samples = kSamples;
        line = Orlo::Testing::WriteSyntheticLine(dir / "LINE", o);
    }
};

Fixture& Line(uint32_t traces) {
    static std::map<uint32_t, std::unique_ptr<Fixture>> lines;
    auto& f = lines[traces];
    if (!f) f = std::make_unique<Fixture>(traces);
    return *f;
}

/// A field of /proc/self/status in bytes (0 when the kernel does not say).
double Status(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) * 1024.0;
    }
    return 0;
}
/// Starts a new high-water mark at the current resident size.
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear.flush());
}

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// Reads a whole file into the buffer; its size.
size_t ReadFile(const std::string& path, std::vector<char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    return got;
}

void WriteFile(const std::string& path, const char* data, size_t size, bool flush) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) throw std::runtime_error("cannot write " + path);
        done += size_t(n);
    }
    if (flush) ::fsync(fd);
    ::close(fd);
}

void BM_LineLoadSaveVersusReadWrite(benchmark::State& state) {
    const auto traces = uint32_t(state.range(0));
    Fixture& f = Line(traces);
    const std::string base = (f.dir / "LINE").string();
    const std::string hd = f.line.hd.string(), dt1 = f.line.dt1.string();
    // The peer's buffer: the file's size, its pages mapped before the timing starts.
    std::vector<char> buffer(size_t(f.line.dt1Bytes) + 1, 1), header(1 << 16, 1);
    double raw_total = 0, flushed_total = 0, line_total = 0, peak_added = 0;
    for (auto _ : state) {
        for (const bool flush : {false, true}) {
            const auto t0 = std::chrono::steady_clock::now();
            const size_t n = ReadFile(dt1, buffer), h = ReadFile(hd, header);
            WriteFile((f.dir / "RAW_p.dt1").string(), buffer.data(), n, flush);
            WriteFile((f.dir / "RAW_p.hd").string(), header.data(), h, flush);
            (flush ? flushed_total : raw_total) += Seconds(t0);
        }
        const bool measured = ResetPeak();
        const double before = Status("VmRSS");
        {
            const auto t0 = std::chrono::steady_clock::now();
            Orlo::GprLineData line(nullptr);
            if (line.Load(base) != 0 || line.Save(base + "_p", nullptr) != 0) {
                state.SkipWithError("line load or save failed");
                return;
            }
            line_total += Seconds(t0);
        }
        if (measured) peak_added = std::max(peak_added, Status("VmHWM") - before);
    }
    const double n = double(state.iterations());
    const double samples_bytes = double(traces) * kSamples * sizeof(float);
    state.counters["raw_ms"] = 1e3 * raw_total / n;
    state.counters["line_ms"] = 1e3 * line_total / n;
    state.counters["raw_flushed_ms"] = 1e3 * flushed_total / n;
    state.counters["line_over_raw"] = line_total / raw_total;  // target: <= 2
    state.counters["line_over_raw_flushed"] = line_total / flushed_total;
    state.counters["peak_over_samples"] = peak_added / samples_bytes;  // target: <= 1.1
    if (line_total / raw_total > 2.0 || peak_added / samples_bytes > 1.1) state.SetLabel("above target");
}
BENCHMARK(BM_LineLoadSaveVersusReadWrite)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
