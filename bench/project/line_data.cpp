// Loading a line (10,000, 20,000 and 40,000 traces of 1,024 samples) into a line data object and saving it
// as "_p", durably (both files flushed to disk before they replace the old pair), against the floor of
// the same work in fresh memory, in the same run: a small loop that reads the .HD and .DT1 into pages
// the process never touched, converts the samples to float in a new array and back into a new copy of
// the file, writes both files, flushes them with fsync and renames them into place (goal: within 1.3x).
// The memory the load and save add at their peak: goal within 1.1x the float samples.
//
// The old peers are timed and their ratios shown beside it: a plain read() of the same files into a
// buffer whose pages are already mapped and a plain write() of them to other files, once unflushed and
// once flushed with fsync.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/least_work.h"
#include "bench/plain_copy.h"
#include "bench/verdict.h"
#include "project/line_data/gpr_line_data.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"

namespace {

constexpr uint32_t kSamples = 1024;
constexpr uint32_t kTraceHeader = 128;
constexpr double kFloorGoal = 1.3;
constexpr double kPeakGoal = 1.1;
// The line holds millivolts: a count of 32,767 is 50 mV.
constexpr float kToMillivolts = 50.0f / 32767.0f;
constexpr float kToCounts = 32767.0f / 50.0f;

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

/// The floor of a load and durable "_p" save: both files read into fresh pages, the 16-bit samples
/// converted to millivolts in a new float array and back to rounded counts in a new copy of the trace
/// file (headers as read), both
/// written to new files, flushed and renamed to `target` + ".HD" and ".DT1". Its seconds, which end
/// before the memory is given back, as the line's own end before the line is destroyed.
double FloorSeconds(const std::string& hd, const std::string& dt1, size_t hdBytes, size_t dt1Bytes,
                    uint32_t traces, const std::string& target) {
    const auto t0 = std::chrono::steady_clock::now();
    Orlo::Bench::FreshPages header(hdBytes), file(dt1Bytes);
    if (Orlo::Bench::ReadInto(hd.c_str(), header.data(), hdBytes) != hdBytes ||
        Orlo::Bench::ReadInto(dt1.c_str(), file.data(), dt1Bytes) != dt1Bytes)
        throw std::runtime_error("the floor read a short file");
    const size_t record = kTraceHeader + kSamples * sizeof(int16_t);
    Orlo::Bench::FreshPages samples(size_t(traces) * kSamples * sizeof(float)), copy(dt1Bytes);
    auto* values = reinterpret_cast<float*>(samples.data());
    for (size_t t = 0; t < traces; ++t) {
        const auto* in = reinterpret_cast<const int16_t*>(file.data() + t * record + kTraceHeader);
        float* row = values + t * kSamples;
        for (uint32_t k = 0; k < kSamples; ++k) row[k] = float(in[k]) * kToMillivolts;
    }
    for (size_t t = 0; t < traces; ++t) {
        std::memcpy(copy.data() + t * record, file.data() + t * record, kTraceHeader);
        auto* out = reinterpret_cast<int16_t*>(copy.data() + t * record + kTraceHeader);
        const float* row = values + t * kSamples;
        for (uint32_t k = 0; k < kSamples; ++k) {
            const float c = std::clamp(row[k] * kToCounts, -32767.0f, 32767.0f);
            out[k] = int16_t(c + (c < 0 ? -0.5f : 0.5f));
        }
    }
    Orlo::Bench::WriteNew(target + ".HD.new", header.data(), hdBytes, true);
    Orlo::Bench::WriteNew(target + ".DT1.new", copy.data(), dt1Bytes, true);
    if (::rename((target + ".HD.new").c_str(), (target + ".HD").c_str()) != 0 ||
        ::rename((target + ".DT1.new").c_str(), (target + ".DT1").c_str()) != 0)
        throw std::runtime_error("the floor cannot rename its files");
    return Seconds(t0);
}

void BM_LineLoadSaveVersusReadWrite(benchmark::State& state) {
    const auto traces = uint32_t(state.range(0));
    Fixture& f = Line(traces);
    const std::string base = (f.dir / "LINE").string();
    const std::string hd = f.line.hd.string(), dt1 = f.line.dt1.string();
    // The peer's buffer: the file's size, its pages mapped before the timing starts.
    std::vector<char> buffer(size_t(f.line.dt1Bytes) + 1, 1), header(1 << 16, 1);
    const size_t hdBytes = size_t(std::filesystem::file_size(hd)), dt1Bytes = size_t(f.line.dt1Bytes);
    double raw_total = 0, flushed_total = 0, floor_total = 0, line_total = 0, peak_added = 0;
    for (auto _ : state) {
        floor_total += FloorSeconds(hd, dt1, hdBytes, dt1Bytes, traces, (f.dir / "FLOOR_p").string());
        for (const bool flush : {false, true}) {
            const auto t0 = std::chrono::steady_clock::now();
            const size_t n = Orlo::Bench::ReadAll(dt1.c_str(), buffer);
            const size_t h = Orlo::Bench::ReadAll(hd.c_str(), header);
            Orlo::Bench::WriteNew((f.dir / "RAW_p.dt1").string(), buffer.data(), n, flush);
            Orlo::Bench::WriteNew((f.dir / "RAW_p.hd").string(), header.data(), h, flush);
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
    state.counters["line_ms"] = 1e3 * line_total / n;
    state.counters["floor_ms"] = 1e3 * floor_total / n;
    state.counters["raw_ms"] = 1e3 * raw_total / n;
    state.counters["raw_flushed_ms"] = 1e3 * flushed_total / n;
    state.SetLabel(
        BenchVerdict::Label()
            .Verdict("load and save / same work in fresh memory", line_total / floor_total, kFloorGoal)
            .Shown("load and save / read and write into mapped pages", line_total / raw_total)
            .Shown("load and save / the same, flushed", line_total / flushed_total)
            .Verdict("added peak memory / float samples", peak_added / samples_bytes, kPeakGoal)
            .Text());
}
BENCHMARK(BM_LineLoadSaveVersusReadWrite)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(10));

}  // namespace
