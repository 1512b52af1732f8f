// The legacy chain's stages pulled over a 16-bit line of 20,000 traces of 512 and of 1,024 samples on all
// cores: CONST@, AGC@@@ and SECCGN each alone and the three chained, DEWOW@, BGSUB@ (window 10) and
// ENVLP@, against a vectorised numpy evaluation of the same steps run by bench/compare_numpy.py on the
// same samples in the same run. Target: each stage and the gain chain at most 0.33x numpy's time. MIGRAT
// against numpy's Stolt (rfft2, the mapping on whole arrays, irfft2), target 0.5x, adding at most 2.5
// spectra (16 nx (nt/2 + 1) bytes) of memory: the counter "added_spectra" is the growth of the peak
// resident set over the first pull, in spectra. The display chain DEWOW@ -> BGSUB@ -> MIGRAT -> ENVLP@
// is timed too, with no goal of its own: its ratios are shown. Ratios are best run against best run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/least_work.h"
#include "bench/verdict.h"
#include "legacy_chain/cdp_process.h"
#include "legacy_chain/process_chain.h"
#include "testing/numpy_compare.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/file_type.h"
#include "utils/gpr/raw_gpr_line.h"

namespace {

constexpr uint32_t kTraces = 20000;

struct Line {
    Orlo::Testing::ScratchDir dir{"orlo-bench-legacy"};
    CRawGprLine raw;
    std::filesystem::path samples;
    explicit Line(uint32_t n) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = kTraces;
        o.samples = n;
        o.timeZeroPt = 25.4;
        Orlo::Testing::WriteSyntheticLine(dir / "LINE", o);
        if (raw.LoadData((dir / "LINE").string(), nullptr) != 0) throw std::runtime_error("line not loaded");
        ClvrDataPtr all;
        CdpClear(&all);
        raw.GetDataCdp(all, nullptr, nullptr);
        samples = dir / "raw.i16";
        // The raw view is one block of whole trace records: write its samples trace after trace.
        std::vector<int16_t> flat(size_t(kTraces) * n);
        for (uint32_t t = 0; t < kTraces; ++t)
            for (uint32_t s = 0; s < n; ++s)
                flat[size_t(t) * n + s] = *reinterpret_cast<const int16_t*>(
                    static_cast<const char*>(all.view.data) + intptr_t(t) * all.view.axes[1].stride + s * 2);
        CdpRelease(&all);
        Orlo::Testing::WriteSamples(samples, flat.data(), flat.size() * 2);
    }
};

Line& LineOf(uint32_t samples) {
    static std::map<uint32_t, std::unique_ptr<Line>> lines;
    auto& l = lines[samples];
    if (!l) l = std::make_unique<Line>(samples);
    return *l;
}

constexpr double kGoal = 0.33;
constexpr double kMigrationGoal = 0.5;
constexpr double kMemoryGoal = 2.5;

struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> stages;
    const char* step;
    const char* params;
    double goal = 0;  ///< ours / numpy at most; 0: none, the ratio is shown
};

const Case kCases[] = {
    {"CONST@", {{"CONST@", "GAIN@@=2.50"}}, "legacy_const", "\"gain\": 2.5", kGoal},
    {"AGC@@@",
     {{"AGC@@@", "WINDOW=1.5\nMAXGN@=500"}},
     "legacy_agc",
     "\"window\": 1.5, \"maxgain\": 500",
     kGoal},
    {"SECCGN",
     {{"SECCGN", "ATTENU=5\nSTRTGN=1\nMAXGN@=500"}},
     "legacy_sec2",
     "\"attenu\": 5, \"start\": 1, \"max\": 500",
     kGoal},
    {"chain",
     {{"CONST@", "GAIN@@=2.50"},
      {"AGC@@@", "WINDOW=1.5\nMAXGN@=500"},
      {"SECCGN", "ATTENU=5\nSTRTGN=1\nMAXGN@=500"}},
     "legacy_chain",
     "\"gain\": 2.5, \"window\": 1.5, \"maxgain\": 500, \"attenu\": 5, \"start\": 1, \"max\": 500",
     kGoal},
    {"DEWOW@", {{"DEWOW@", "WINDOW=1.33"}}, "legacy_dewow", "\"window\": 1.33", kGoal},
    {"BGSUB@", {{"BGSUB@", "WINDOW=10"}}, "legacy_bgsub", "\"window\": 10", kGoal},
    {"ENVLP@", {{"ENVLP@", "FILWID=1"}}, "legacy_envelope", "\"width\": 1", kGoal},
    {"MIGRAT", {{"MIGRAT", "VELOC@=0.1"}}, "legacy_stolt", "\"v\": 0.1", kMigrationGoal},
    {"display",
     {{"DEWOW@", "WINDOW=1.33"}, {"BGSUB@", "WINDOW=10"}, {"MIGRAT", "VELOC@=0.1"}, {"ENVLP@", "FILWID=1"}},
     "legacy_display_chain",
     "\"dewow\": 1.33, \"window\": 10, \"v\": 0.1, \"width\": 1"},
};

/// The peak resident set so far, bytes.
double PeakResident() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) * 1024;
}

double NumpySeconds(Line& line, uint32_t samples, const Case& c) {
    const auto* h = line.raw.GprParamPtr();
    const std::string params = std::string("{") + c.params + ", \"t0\": " + std::to_string(h->timeZero) +
                               ", \"dt\": " + std::to_string(h->sampleInterval) +
                               ", \"f\": " + std::to_string(h->frequency) +
                               ", \"dx\": " + std::to_string(h->step) + "}";
    Orlo::Testing::NumpyStep step{c.step, "int16", kTraces, samples, params, 3};
    return Orlo::Testing::RunNumpyStep(step, line.samples, false).seconds;
}

void BM_LegacyGains(benchmark::State& state) {
    const auto samples = uint32_t(state.range(0));
    const Case& c = kCases[state.range(1)];
    Line& line = LineOf(samples);
    CProcessChain chain(&line.raw);
    for (const auto& [code, text] : c.stages) {
        chain.AddProcess(Orlo::Str2UID(code), -1, false);
        if (chain.GetProcessPtr(chain.Size() - 1)->SetParams(text) != 0) {
            state.SkipWithError("parameter text refused");
            return;
        }
    }
    double best = 1e30, added = 0;
    bool first = true;
    for (auto _ : state) {
        const double before = first ? PeakResident() : 0;
        ClvrDataPtr out;
        CdpClear(&out);
        const auto t0 = std::chrono::steady_clock::now();
        const int r = chain.ResultData()->GetDataCdp(out, nullptr, &chain);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (first) added = PeakResident() - before;
        first = false;
        benchmark::DoNotOptimize(out.view.data);
        CdpRelease(&out);
        if (r != 0) {
            state.SkipWithError("pull failed");
            return;
        }
    }
    const double numpy = NumpySeconds(line, samples, c);
    state.counters["ours_ms"] = best * 1e3;
    state.counters["numpy_ms"] = numpy * 1e3;
    const double nt = std::exp2(std::trunc(1 + std::log2(double(samples))));
    const double nx = std::exp2(std::trunc(1 + std::log2(double(kTraces))));
    const double spectra = added / (16 * nx * (nt / 2 + 1));
    BenchVerdict::Label label;
    label.Add(std::string(c.name) + " x " + std::to_string(samples));
    if (c.goal > 0)
        label.Verdict("ours / numpy", best / numpy, c.goal);
    else
        label.Shown("ours / numpy", best / numpy);
    // The memory goal is the migration's; the display chain, which migrates too, shows its own.
    if (c.goal == kMigrationGoal)
        label.Verdict("added memory / one spectrum", spectra, kMemoryGoal);
    else if (std::string(c.name) == "display")
        label.Shown("added memory / one spectrum", spectra);
    state.SetLabel(label.Text());
}

}  // namespace

BENCHMARK(BM_LegacyGains)
    ->ArgsProduct({{512, 1024}, {0, 1, 2, 3, 4, 5, 6, 7, 8}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(Orlo::Bench::MinSeconds(0.5))
    ->UseRealTime();
