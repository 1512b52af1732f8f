// GPS positions of a line with latency correction: a ".gp2" of one fix every 5 traces, read into positions
// for 50,000 and for 100,000 traces. The time must grow linearly with the line, also when the fix times
// never fall below the latency target (a latency longer than the whole file), where a backward walk from
// every fix to the start of the file would grow with the square of the line. That plain backward walk runs
// on the same records in the same program as the peer; the label gives time(100,000) / time(50,000) for
// both (near 2 when linear; no goal of its own).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "bench/verdict.h"
#include "testing/synthetic/synthetic_gps.h"
#include "utils/gps/cgps.h"
#include "utils/gps/gps_file_v2.h"
#include "utils/gps/position_set.h"

namespace {

constexpr uint32_t kTracesPerFix = 5;

const std::string& Gp2(int traces) {
    static std::string bytes[2];
    std::string& b = bytes[traces == 100000 ? 1 : 0];
    if (b.empty()) {
        Orlo::Testing::SyntheticGpsOptions o;
        o.fixes = uint32_t(traces) / kTracesPerFix;
        o.tracesPerFix = kTracesPerFix;
        o.traceInterval_s = 0.1;
        o.speed_m_s = 1.5;
        b = Orlo::Testing::SyntheticGp2Bytes(o);
    }
    return b;
}

// Latency 0.3 s: the target lies a few records back. Latency 20,000 s: before the first fix of the file.
double Latency(bool farTarget) {
    return farTarget ? 20000.0 : 0.3;
}

double Ours(int traces, bool farTarget) {
    Orlo::PositionList positions;
    std::istringstream in(Gp2(traces));
    const double latency = Latency(farTarget), zero = 0.0;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(
        Orlo::IPositionSet::GetPositionData(in, &positions, true, latency, zero, zero, zero, zero));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The peer: the same records, their sentence times, and for every fix the plain walk back towards the
// start of the file until a record at or before the target is met.
struct Records {
    std::vector<double> traces, times;
};

Records Read(int traces) {
    Records r;
    std::istringstream in(Gp2(traces));
    Orlo::GpsFileV2 file;
    file.Load(in, true);
    Orlo::CGps scratch;
    for (auto it = file.Begin(); it != file.End(); ++it) {
        scratch.ParseSentence(it->sentence.c_str());
        r.traces.push_back(double(it->trace));
        r.times.push_back(scratch.GPSCollectedTime());
    }
    return r;
}

double BackwardWalk(const Records& r, double latency) {
    double sum = 0;
    for (std::size_t current = 0; current < r.traces.size(); ++current) {
        const double target = r.times[current] - latency;
        double marker = r.traces[current], trace = marker;
        for (std::size_t k = current + 1; k-- > 0;) {
            const double n_r = r.traces[k];
            if (n_r == marker) continue;
            if (r.times[k] < target) break;
            bool done = false;
            for (std::size_t p = k; p-- > 0;) {
                if (r.traces[p] == n_r) continue;
                if (r.times[p] > target) break;
                if (r.times[k] - r.times[p] <= 2.0 * latency)
                    trace =
                        r.traces[p] + (n_r - r.traces[p]) * (target - r.times[p]) / (r.times[k] - r.times[p]);
                done = true;
                break;
            }
            if (done) break;
            marker = n_r;
        }
        sum += trace;
    }
    return sum;
}

double Peer(int traces, bool farTarget) {
    const Records r = Read(traces);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(BackwardWalk(r, Latency(farTarget)));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GpsPositions(benchmark::State& state) {
    const int traces = int(state.range(0));
    const bool farTarget = state.range(1) != 0;
    for (auto _ : state) {
        Orlo::PositionList positions;
        std::istringstream in(Gp2(traces));
        const double latency = Latency(farTarget), zero = 0.0;
        benchmark::DoNotOptimize(
            Orlo::IPositionSet::GetPositionData(in, &positions, true, latency, zero, zero, zero, zero));
    }
    state.SetItemsProcessed(state.iterations() * traces);
}
BENCHMARK(BM_GpsPositions)
    ->ArgNames({"traces", "far_target"})
    ->Args({50000, 0})
    ->Args({100000, 0})
    ->Args({50000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

// Growth from 50,000 to 100,000 traces, ours and the plain walk's, timed in the same run. Each time is the
// best of five, so that other work on the machine does not pass for growth.
template <double (*F)(int, bool)>
double Best(int traces, bool farTarget) {
    double best = 1e30;
    for (int i = 0; i < 5; ++i) best = std::min(best, F(traces, farTarget));
    return best;
}

void BM_Growth(benchmark::State& state) {
    const bool farTarget = state.range(0) != 0;
    double ours50 = 0, ours100 = 0, peer50 = 0, peer100 = 0;
    for (auto _ : state) {
        ours50 = Best<Ours>(50000, farTarget);
        ours100 = Best<Ours>(100000, farTarget);
        peer50 = Best<Peer>(50000, farTarget);
        peer100 = Best<Peer>(100000, farTarget);
    }
    state.SetLabel(BenchVerdict::Label()
                       .Shown("ours 100,000 / 50,000 traces", ours100 / ours50)
                       .Shown("backward walk 100,000 / 50,000 traces", peer100 / peer50)
                       .Text());
    state.counters["ours_100k_ms"] = ours100 * 1e3;
    state.counters["walk_100k_ms"] = peer100 * 1e3;
}
BENCHMARK(BM_Growth)->ArgNames({"far_target"})->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
