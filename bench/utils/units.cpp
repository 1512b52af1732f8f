// Unit conversion is on every hot path of the suite: SMeasure construction and CMeasure::ConvertTo should
// cost about what a plain multiply-add costs. Each benchmark times its subject and a multiply-add over the
// same data in the same run and reports the ratio (goal: at most 2).

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/verdict.h"
#include "utils/core/units/measure.h"

namespace {

constexpr double kGoal = 2;

using Orlo::CMeasure;
using Orlo::SMeasure;
using Unit = Orlo::Enum<Orlo::UNIT_TYPE>;
using Clock = std::chrono::steady_clock;

/// Every ordered pair of distance units, with a value and multiply-add operands for each.
struct PairData {
    std::vector<Unit> from, to;
    std::vector<double> value, a, b;
    PairData() {
        const Unit distances[] = {Orlo::UNIT_TYPE::METER,      Orlo::UNIT_TYPE::CENTIMETER,
                                  Orlo::UNIT_TYPE::MILLIMETER, Orlo::UNIT_TYPE::KILOMETER,
                                  Orlo::UNIT_TYPE::FOOT,       Orlo::UNIT_TYPE::INCH,
                                  Orlo::UNIT_TYPE::MILE};
        int n = 0;
        for (Unit f : distances) {
            for (Unit t : distances) {
                from.push_back(f);
                to.push_back(t);
                value.push_back(1.0 + 0.125 * n);
                a.push_back(1.0 + 1.0 / (n + 1));
                b.push_back(0.5 * n);
                ++n;
            }
        }
    }
    size_t size() const { return from.size(); }
};

const PairData& Data() {
    static const PairData data;
    return data;
}

/// The reference: one independent multiply-add per pair.
void MultiplyAdd(const PairData& d) {
    for (size_t i = 0; i < d.size(); ++i) {
        double r = d.value[i] * d.a[i] + d.b[i];
        benchmark::DoNotOptimize(r);
    }
}

/// Times `subject` and the multiply-add alternately over the same pairs; the benchmark's own time is the
/// subject's, the counters give the per-call costs and the label their ratio.
template <class Subject>
void Compared(benchmark::State& state, Subject subject) {
    const PairData& d = Data();
    constexpr int kRounds = 64;
    double subject_s = 0, baseline_s = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int r = 0; r < kRounds; ++r) subject(d);
        const auto t1 = Clock::now();
        for (int r = 0; r < kRounds; ++r) MultiplyAdd(d);
        const auto t2 = Clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        subject_s += s;
        baseline_s += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(s);
        calls += kRounds * static_cast<int64_t>(d.size());
    }
    state.SetItemsProcessed(calls);
    if (calls > 0 && baseline_s > 0) {
        state.counters["ns_per_call"] = subject_s * 1e9 / static_cast<double>(calls);
        state.counters["muladd_ns"] = baseline_s * 1e9 / static_cast<double>(calls);
        state.SetLabel(BenchVerdict::Verdict("ours / multiply-add", subject_s / baseline_s, kGoal));
    }
}

void BM_SMeasureConstruction(benchmark::State& state) {
    Compared(state, [](const PairData& d) {
        for (size_t i = 0; i < d.size(); ++i) {
            SMeasure m(d.value[i], d.from[i]);
            benchmark::DoNotOptimize(m);
        }
    });
}
BENCHMARK(BM_SMeasureConstruction)->UseManualTime();

void BM_ConvertToDistancePairs(benchmark::State& state) {
    Compared(state, [](const PairData& d) {
        for (size_t i = 0; i < d.size(); ++i) {
            double r = CMeasure::ConvertTo(d.value[i], d.from[i], d.to[i]);
            benchmark::DoNotOptimize(r);
        }
    });
}
BENCHMARK(BM_ConvertToDistancePairs)->UseManualTime();

void BM_ConvertToMeasureDistancePairs(benchmark::State& state) {
    Compared(state, [](const PairData& d) {
        for (size_t i = 0; i < d.size(); ++i) {
            SMeasure r = CMeasure::ConvertTo(SMeasure(d.value[i], d.from[i]), d.to[i]);
            benchmark::DoNotOptimize(r);
        }
    });
}
BENCHMARK(BM_ConvertToMeasureDistancePairs)->UseManualTime();

}  // namespace
