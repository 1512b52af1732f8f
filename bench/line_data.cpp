// Loading a 20,000-trace, 1,024-sample line into a line data object and saving it as "_p", against the
// trace file's own read and write of the same .DT1 bytes in the same run. Targets: within 2x of the raw
// read and write; the memory the operation adds at its peak reported against the sample array.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "project/gpr_line_data.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic_line.h"
#include "utils/gpr/dt1_file.h"

namespace {

constexpr uint32_t kTraces = 20000;
constexpr uint32_t kSamples = 1024;

struct Fixture {
    Orlo::Testing::ScratchDir dir{"orlo-bench-line"};
    Orlo::Testing::SyntheticLine line;
    Fixture() {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = kTraces;
        o.samples = kSamples;
        line = Orlo::Testing::WriteSyntheticLine(dir / "LINE", o);
    }
};

Fixture& Line() {
    static Fixture f;
    return f;
}

/// Resident-set high-water mark since the last reset, in bytes (0 when the kernel does not say).
double PeakResident() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
    }
    return 0;
}
double Resident() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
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

void BM_LineLoadSaveVersusRawDT1(benchmark::State& state) {
    Fixture& f = Line();
    const std::string base = (f.dir / "LINE").string();
    const std::string raw_out = (f.dir / "RAW_p.dt1").string();
    double raw_total = 0, line_total = 0, peak_added = 0;
    for (auto _ : state) {
        {
            const auto t0 = std::chrono::steady_clock::now();
            CDT1File file;
            if (file.Load(f.line.dt1.c_str(), kTraces, kSamples) != 0 ||
                file.Save(raw_out.c_str(), true) != 0) {
                state.SkipWithError("raw read or write failed");
                return;
            }
            raw_total += Seconds(t0);
        }
        const bool measured = ResetPeak();
        const double before = Resident();
        {
            const auto t0 = std::chrono::steady_clock::now();
            Orlo::GprLineData line(nullptr);
            if (line.Load(base) != 0 || line.Save(base + "_p", nullptr) != 0) {
                state.SkipWithError("line load or save failed");
                return;
            }
            line_total += Seconds(t0);
        }
        if (measured) peak_added = std::max(peak_added, PeakResident() - before);
    }
    const double n = double(state.iterations());
    const double samples_bytes = double(kTraces) * kSamples * sizeof(float);
    state.counters["raw_ms"] = 1e3 * raw_total / n;
    state.counters["line_ms"] = 1e3 * line_total / n;
    state.counters["line_over_raw"] = line_total / raw_total;  // target: <= 2
    // The line holds its sample array and its trace buffer (headers and 16-bit samples) by design.
    state.counters["peak_over_samples"] = peak_added / samples_bytes;
    if (line_total / raw_total > 2.0) state.SetLabel("above the 2x target");
}
BENCHMARK(BM_LineLoadSaveVersusRawDT1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
