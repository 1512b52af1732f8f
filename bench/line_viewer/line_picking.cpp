// Assisted picking on a 50,000 x 512 line. Preparing the pick data (dewow, background removal over the
// whole line, migration, envelope) costs at most 1.1 times the same four stages built by hand on a
// legacy chain over the same line and pulled once in the same run (goal 1.1); clicks afterwards, each a
// preparation with the same velocity and window and one search near the click, process nothing again
// (the run counter stays at 1) and their time is reported.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "apps/line_viewer/settings/assisted_pick.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "legacy_chain/cdp_process.h"
#include "legacy_chain/process_chain.h"
#include "testing/synthetic/bench_line.h"
#include "utils/core/file_type.h"
#include "utils/gpr/clvr_data.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// The peer: the four stages with the same parameters on a chain of their own, pulled once.
int HandChain(const Trevan::CRawGprLine& line, const std::string& window, const std::string& timeZero) {
    CProcessChain chain(&line);
    for (const char* code : {"DEWOW@", "BGSUB@", "MIGRAT", "ENVLP@"})
        chain.AddProcess(Orlo::Str2UID(code), -1, false);
    chain.GetProcessPtr(1)->SetParams(window.c_str());
    chain.GetProcessPtr(2)->SetParams("VELOC@=0.100");
    chain.GetProcessPtr(2)->SetParams(timeZero.c_str());
    chain.GetProcessPtr(3)->SetParams("FILWID= 15");
    ClvrDataPtr out;
    CdpClear(&out);
    const int r = chain.ResultData()->GetDataCdp(out, nullptr, nullptr);
    benchmark::DoNotOptimize(out.view.data);
    CdpRelease(&out);
    return r;
}

void BM_PickData(benchmark::State& state) {
    Trevan::CRawGprLine line;
    if (line.Load(Orlo::Testing::BenchLine(50000, 512).string()) != 0 || !line.GetHDFile().GetHeader()) {
        state.SkipWithError("the benchmark line cannot be loaded");
        return;
    }
    const Trevan::SHDHeader& header = *line.GetHDFile().GetHeader();
    const Trevan::SPickRequest request{0.1, 0, 0.05, header.timeZeroPoint};
    const std::string window = "WINDOW=" + std::to_string(header.numberOfTraces - 1);
    char timeZero[64];
    std::snprintf(timeZero, sizeof timeZero, "TZ@@@@=%.3f", header.timeZeroPoint);

    double ours = 1e300, peer = 1e300, clicks = 0;
    int runs = 0, found = 0, round = 0;
    constexpr int kClicks = 200;
    for (auto _ : state) {
        // Each goes first in turn, so neither alone pays for reading the line into memory.
        Trevan::CPickData data;
        bool peerFailed = false;
        const auto peerRun = [&] {
            const auto start = Clock::now();
            peerFailed = HandChain(line, window, timeZero) < 0;
            peer = std::min(peer, Since(start));
        };
        if (round % 2 == 1) peerRun();
        auto start = Clock::now();
        data.Prepare(line, header, request);
        ours = std::min(ours, Since(start));
        if (round++ % 2 == 0) peerRun();
        if (!data.HasData() || peerFailed) {
            state.SkipWithError("a chain gave no data");
            return;
        }

        start = Clock::now();
        for (int k = 0; k < kClicks; ++k) {
            data.Prepare(line, header, request);
            double trace = (k * 2477) % 50000, sample = 100 + (k * 37) % 300;
            found += data.FindBrightestNear(trace, sample);
        }
        clicks = Since(start) / kClicks;
        runs = data.RunCount();
    }
    if (runs != 1) {
        state.SkipWithError("a click processed the line again");
        return;
    }
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["hand_chain_ms"] = peer * 1e3;
    state.counters["click_us"] = clicks * 1e6;
    state.counters["pick_runs"] = runs;
    state.counters["found"] = found;
    state.SetLabel(BenchVerdict::Verdict("pick data / hand-built chain", ours / peer, 1.1));
}
BENCHMARK(BM_PickData)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(4));

}  // namespace
