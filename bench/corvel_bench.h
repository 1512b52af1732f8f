#pragma once
// What the processing benchmarks share: the benchmark line of each size, loaded once with its samples
// written once for the numpy script; the script's time for a step on those samples; a stopwatch; and the
// best of several times.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "processing/corvel_process.h"
#include "project/gpr_line_data.h"
#include "testing/bench_line.h"
#include "testing/corvel_descriptor/table_descriptor.h"
#include "testing/numpy_compare.h"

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
