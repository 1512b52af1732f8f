#pragma once
// What the processing benchmarks share: the benchmark line of each size, loaded once with its samples
// written once for the numpy script; the script's time for a step on those samples; the check that a
// peer gives the result of the one it replaced; a stopwatch; the best of several times; and the report
// of a Run against its peer.

#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/verdict.h"
#include "processing/framework/corvel_process.h"
#include "project/line_data/gpr_line_data.h"
#include "testing/corvel_descriptor/table_descriptor.h"
#include "testing/numpy_compare.h"
#include "testing/synthetic/bench_line.h"
#include "utils/gpr/huge_page_allocator.h"

namespace CorvelBench {

/// The traces of every processing benchmark line (0.05 m apart, 250 MHz, 0.4 ns).
inline constexpr uint32_t kTraces = 20000;

/// The benchmark line of that size and the raw float32 copy of its samples for the script.
struct BenchData {
    std::shared_ptr<Orlo::GprLineData> line;
    std::filesystem::path raw;
};

inline BenchData& Data(uint32_t samples) {
    static std::map<uint32_t, BenchData> cache;
    auto& d = cache[samples];
    if (!d.line) {
        d.line = std::make_shared<Orlo::GprLineData>(nullptr);
        if (d.line->Load(Orlo::Testing::BenchLine(kTraces, samples).string()) != 0)
            throw std::runtime_error("the benchmark line does not load");
        d.raw = Orlo::Testing::BenchScratchFile("samples_" + std::to_string(samples) + ".f32");
        const auto& array = *d.line->data();
        Orlo::Testing::WriteSamples(d.raw, array.data(), array.num_elements() * sizeof(float));
    }
    return d;
}

/// The script's best time of `repeat` runs of a numpy step over the line's samples.
inline double Numpy(const std::string& step, uint32_t samples, const std::string& params = "{}",
                    int repeat = 5) {
    Orlo::Testing::NumpyStep s;
    s.step = step;
    s.dtype = "float32";
    s.traces = kTraces;
    s.samples = samples;
    s.params = params;
    s.repeat = repeat;
    return Orlo::Testing::RunNumpyStep(s, Data(samples).raw, false).seconds;
}

/// Checks once per program, on the first `traces` traces of the line of that size, that the peer step
/// `next` gives the result of the step `old` it replaced (as measured before the peer was made fair):
/// the largest difference within 1e-5 of the largest value, float32 rounding. The text for the label.
inline std::string PeerCheck(const std::string& old, const std::string& oldParams, const std::string& next,
                             const std::string& nextParams, uint32_t samples, uint32_t traces = 200) {
    static std::map<std::string, std::string> done;
    const std::string params = "{\"old\": \"" + old + "\", \"old_params\": " + oldParams + ", \"new\": \"" +
                               next + "\", \"new_params\": " + nextParams + "}";
    auto& text = done[params + std::to_string(samples)];
    if (!text.empty()) return text;
    const auto& array = *Data(samples).line->data();
    const auto small = Orlo::Testing::BenchScratchFile("check_" + std::to_string(samples) + ".f32");
    Orlo::Testing::WriteSamples(small, array.data(), std::size_t(traces) * samples * sizeof(float));
    Orlo::Testing::NumpyStep s;
    s.step = "peer_check";
    s.dtype = "float32";
    s.traces = traces;
    s.samples = samples;
    s.params = params;
    s.repeat = 1;
    const auto values = Orlo::Testing::ValuesOf<double>(Orlo::Testing::RunNumpyStep(s, small, true).bytes);
    const double relative = values.size() == 2 && values[1] > 0 ? values[0] / values[1] : 1.0;
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.1e", relative);
    text = "check: " + next + " gives " + old + " on " + std::to_string(traces) +
           " traces, largest difference " + figure + " of the largest value (" +
           (relative <= 1e-5 ? "same within float32 rounding" : "DIFFERS") + ")";
    return text;
}

inline double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// Keeps the best (smallest) time.
struct Best {
    double seconds = 1e300;
    void operator+=(double s) { seconds = std::min(seconds, s); }
};

/// A process whose work is one pass over memory may be held instead to a plain C++ loop doing that pass:
/// at most this many times its time.
inline constexpr double kPlainLoopGoal = 1.2;

/// The best time of `repeat` runs of the plain loop over the line of that size: `pass(out, in, t0, t1)`
/// fills rows t0..t1-1 of `out` from those of `in` (rows of `samples` floats), traces split over all cores
/// as a Run splits them, into fresh memory as a Run writes its fresh destination. Passes over the traces
/// that must come first (the means across traces) run in `prepare(in)` inside the time.
template <class Pass, class Prepare>
double PlainLoop(uint32_t samples, Pass pass, Prepare prepare, int repeat = 5) {
    const auto& array = *Data(samples).line->data();
    const float* in = array.data();
    const long long traces = (long long)(array.num_elements() / samples);
    double best = 1e300;
    for (int r = 0; r < repeat; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        // From the allocator of the line's samples, as a Run's destination: huge pages, nothing written.
        std::vector<float, Orlo::CHugePageAllocator<float>> out(array.num_elements());
        prepare(in);
        tbb::parallel_for(
            tbb::blocked_range<long long>(0, traces),
            [&](const tbb::blocked_range<long long>& b) { pass(out.data(), in, b.begin(), b.end()); });
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

/// The verdict of ours against the plain loop, for the label.
inline std::string PlainLoopVerdict(double ours, double plain) {
    return BenchVerdict::Verdict("ours / plain C++ loop", ours / plain, kPlainLoopGoal);
}

/// The times of a Run on all cores and on one and of its peer as counters; the label: "ours / `peerName`"
/// with its verdict (only the ratio when there is no goal), then `more`.
inline void ReportRun(benchmark::State& state, const Best& ours, const Best& oneCore, double peer,
                      const std::string& peerName, std::optional<double> goal, const std::string& more = {}) {
    state.counters["ours_ms"] = 1e3 * ours.seconds;
    state.counters["one_core_ms"] = 1e3 * oneCore.seconds;
    state.counters["peer_ms"] = 1e3 * peer;
    const std::string what = "ours / " + peerName;
    const double ratio = ours.seconds / peer;
    state.SetLabel(
        BenchVerdict::Label()
            .Add(goal ? BenchVerdict::Verdict(what, ratio, *goal) : BenchVerdict::Shown(what, ratio))
            .Add(more)
            .Text());
}

/// The named process set up over the whole of `line`, its parameters at their defaults but for `values`;
/// null after SkipWithError when the process refuses them.
inline std::shared_ptr<Orlo::Corvel4::ICorvelProcess> Configured(
    benchmark::State& state, const std::string& name,
    const std::vector<std::pair<std::string, std::string>>& values, const Orlo::IGprLineData& line) {
    auto process = Orlo::Corvel4::ICorvelProcess::CreateCorvelProcess(name);
    Orlo::Testing::TableDescriptor d;
    process->GetProcessDescription(d);
    for (const auto& [k, v] : values) d.SetParameterValue(k, v);
    Orlo::Corvel4::ProcessParameterErrorInfo info;
    if (process->SetRunParameters(line, line, d, false, &info) < 0) {
        state.SkipWithError(info.Description().c_str());
        return nullptr;
    }
    return process;
}

}  // namespace CorvelBench
