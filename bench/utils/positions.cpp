// Deriving the positions of every trace of a line from its GPS file: a ".gp2" of 20,000 fixes for a line
// of 100,000 traces, with latency correction, smoothing and the antenna offset, then each trace placed on
// the resulting path. Reported per trace.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "testing/synthetic/synthetic_gps.h"
#include "utils/gps/interpolation.h"
#include "utils/gps/position_set.h"

namespace {

const std::string& Gp2() {
    static const std::string bytes = [] {
        Orlo::Testing::SyntheticGpsOptions o;
        o.fixes = 20000;
        o.tracesPerFix = 5;
        o.traceInterval_s = 0.1;
        o.speed_m_s = 1.5;
        return Orlo::Testing::SyntheticGp2Bytes(o);
    }();
    return bytes;
}

constexpr int kTraces = 100000;

void BM_DerivePositions(benchmark::State& state) {
    const std::string& bytes = Gp2();
    const double latency = 0.3, offX = 0.2, offY = 0.5, offZ = 0.0, width = 2.0;
    for (auto _ : state) {
        Orlo::PositionList positions;
        std::istringstream in(bytes);
        Orlo::IPositionSet::GetPositionData(in, &positions, true, latency, offX, offY, offZ, width);
        benchmark::DoNotOptimize(positions.size());
    }
    state.SetItemsProcessed(state.iterations() * kTraces);
    state.counters["ns_per_trace"] = benchmark::Counter(
        double(kTraces), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DerivePositions)->Unit(benchmark::kMillisecond);

void BM_PlaceEveryTrace(benchmark::State& state) {
    Orlo::PositionList positions;
    std::istringstream in(Gp2());
    const double zero = 0.0;
    Orlo::IPositionSet::GetPositionData(in, &positions, true, zero, zero, zero, zero, zero);
    for (auto _ : state) {
        Orlo::Interpolator interp(Orlo::PositionIterator(positions.cbegin()),
                                  Orlo::PositionIterator(positions.cend()));
        Orlo::Position<double> out;
        for (int t = 1; t <= kTraces; ++t) interp.PositionAlongLine(t, out);
        benchmark::DoNotOptimize(out.X(Orlo::UNIT_TYPE::METER));
    }
    state.SetItemsProcessed(state.iterations() * kTraces);
}
BENCHMARK(BM_PlaceEveryTrace)->Unit(benchmark::kMillisecond);

}  // namespace
