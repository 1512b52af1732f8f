// Deconvolution on a line of 20,000 traces of 512 and of 1,024 samples (250 MHz, 0.4 ns, Auto values: a
// filter of 30 taps) against the same steps in numpy/scipy on the same float32 samples in the same run
// (bench/compare_numpy.py, best of five), in float32 throughout as a scipy user runs them: each trace
// less its mean, the part from time zero on convolved with the filter by scipy.signal.oaconvolve along
// axis 1, and the rescale to the input's average peak-to-peak. Goal at both sizes: a whole Run on all
// cores at most 0.33x the peer. The peer is checked once on 200 traces against the float64 form it
// replaced (the label shows the largest difference). One core is timed too.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <sstream>
#include <string>

#include "bench/corvel_bench.h"
#include "bench/least_work.h"
#include "processing/temporal/deconvolution.h"
#include "testing/corvel_descriptor/table_descriptor.h"

namespace {

using namespace Orlo::Corvel4;
using namespace CorvelBench;

constexpr double kGoal = 0.33;

void BM_Deconvolution(benchmark::State& state) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const auto process = Configured(state, CDecon::Name(), {}, *data.line);
    if (!process) return;
    // One run first, for the filter and the lengths the numpy steps take.
    {
        Orlo::GprLineData dst(nullptr);
        if (process->Run(dst, nullptr, nullptr, 0) != RESULT_WHOLE) {
            state.SkipWithError(process->GetNoDataExplain().c_str());
            return;
        }
    }
    const SDeconDesign design = dynamic_cast<const CDecon&>(*process).Design();
    std::ostringstream params;
    params.precision(17);
    params << "{\"h\": [";
    for (std::size_t i = 0; i < design.filter.size(); ++i) params << (i ? ", " : "") << design.filter[i];
    params << "], \"t0\": " << static_cast<long long>(data.line->GprProcessingParam().TimeZeroIdx)
           << ", \"taken\": " << design.taken << "}";
    const double peer = Numpy("deconvolution_f32", samples, params.str());
    const std::string check =
        PeerCheck("deconvolution", params.str(), "deconvolution_f32", params.str(), samples);
    Best ours, oneCore;
    for (auto _ : state) {
        {
            Orlo::GprLineData dst(nullptr);
            ours += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
        }
        tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
        Orlo::GprLineData dst(nullptr);
        oneCore += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
    }
    state.counters["taps"] = double(design.length);
    ReportRun(state, ours, oneCore, peer, "scipy oaconvolve float32", kGoal, check);
}

BENCHMARK(BM_Deconvolution)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(5));

}  // namespace
