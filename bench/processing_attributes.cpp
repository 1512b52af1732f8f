// The attributes, the time median and the amplitude spectra on a line of 20,000 traces of 512 and of
// 1,024 samples (250 MHz, 0.4 ns), each a whole Run on all cores, against the vectorised numpy/scipy
// form of the same step on the same samples in the same run (bench/compare_numpy.py, best of its runs):
//   Envelope, default width (17 taps)  against  correlate1d with the odd-lag kernel, mode 'mirror', and
//                                                sqrt((x^2 + q^2) / 2)
//   Time Median, width 15, mean 1      against  scipy.ndimage.median_filter(x, size=(1, 15), mode='nearest')
//   Amplitude Spectra                  against  numpy.fft.rfft of each trace in the middle of N zeros,
//                                                |F| x 2/N
// Goal for each: ours at most 0.33x numpy. Time Median of width 99 is timed against our own width 15
// in the same run: at most 10x. Each also times the same Run on one core, which writes the same bytes
// (the tests check that); a miss is flagged in the label.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "processing/corvel_process.h"
#include "processing/fft.h"
#include "project/gpr_line_data.h"
#include "testing/bench_line.h"
#include "testing/numpy_compare.h"
#include "utils/core/chelper.h"

namespace {

using namespace Orlo::Corvel4;

constexpr uint32_t kTraces = 20000;
// Largest ratio of our time to numpy's that still passes; equality counts as met. BM_AgainstNumpy
// spells the figure out in its label, so the two must change together.
constexpr double kGoal = 0.33;
constexpr double kWideMedianGoal = 10.0;

// One set of samples in two forms: the line that our processes read, and a file of raw floats for
// numpy.
struct BenchData {
    std::shared_ptr<Orlo::GprLineData> line;
    std::filesystem::path raw;
};

// Loads the line and writes its raw file on the first call for a sample count, then hands out the
// same entry. A std::map never moves its entries, so a returned reference stays good when another
// size is added. The map has no lock, so calls must not overlap.
BenchData& Data(uint32_t samples) {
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

// Best seconds of the numpy step over the raw file kept by Data, which is made here if need be.
// params is JSON text and must describe the same work as the process it is compared with.
double Numpy(const std::string& step, uint32_t samples, const std::string& params, int repeat = 5) {
    Orlo::Testing::NumpyStep s;
    s.step = step;
    s.dtype = "float32";
    s.traces = kTraces;
    s.samples = samples;
    s.params = params;
    s.repeat = repeat;
    return Orlo::Testing::RunNumpyStep(s, Data(samples).raw, false).seconds;
}

double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Keeps the smallest time added, not a sum: 0.20, 0.15 and 0.18 s leave 0.15. The huge start value
// gives way to the first real time.
struct Best {
    double seconds = 1e300;
    void operator+=(double s) { seconds = std::min(seconds, s); }
};

/// Parameters of one process, each at its table's default unless set; whole numbers read as long.
class Descriptor : public IProcessDescriptor, public IRecipe {
public:
    // The current value is held as text, as the definition gives it, and becomes a number only in
    // the GetParameterValue overloads.
    class Parameter : public IParameter {
    public:
        explicit Parameter(ParameterDefinition d) : def_(std::move(d)), value_(def_.default_value) {}
        void Name(const std::string&) override {}
        std::string Name() const override { return def_.name; }
        std::string Shortname() const override { return def_.shortname; }
        void Value(const std::string& v) override { value_ = v; }
        std::string Value() const override { return value_; }
        double DefaultDouble() const override { return std::atof(def_.default_value.c_str()); }
        long DefaultLong() const override { return std::atol(def_.default_value.c_str()); }
        std::string DefaultString() const override { return def_.default_value; }
        std::string MetaParameter(const std::string& key) const override {
            return key == "default" ? def_.default_value : std::string();
        }
        void GetParameterDefinition(ParameterDefinition& d) const override { d = def_; }

    private:
        ParameterDefinition def_;
        std::string value_;
    };

    long long MakeProcess(const SProcessDef&) override { return 1; }
    // Only this overload adds to params_, under the name in the definition; the first argument is
    // not used. emplace drops a second definition of the same name, so the first one and its value
    // stay.
    void SetParameterDefinition(const std::string&, const ParameterDefinition& d) override {
        params_.emplace(d.name, Parameter(d));
    }
    void Id(long long) override {}
    void Id(const std::string&) override {}
    std::string Id() const override { return {}; }
    void Name(const std::string&) override {}
    std::string Name() const override { return {}; }
    void Shortname(const std::string&) override {}
    std::string Shortname(bool, Orlo::Enum<Orlo::UNIT_TYPE>) const override { return {}; }
    void Category(const std::string&) override {}
    std::string Category() const override { return {}; }
    void Description(const std::string&) override {}
    std::string Description() const override { return {}; }
    void ShowProcessInfo(int) const override {}
    std::string ParameterType(const std::string&) const override { return {}; }
    // Fails on every call, because this class only carries parameters; the benchmarks call Run on
    // the process itself.
    EResult Run(Orlo::IGprLineData&, const Orlo::IGprLineData&, const Orlo::IExtent<long long>&,
                std::shared_ptr<Orlo::IMessenger>, IStats*, void*, unsigned) override {
        return RESULT_FAILED;
    }
    const IParameter* FirstParameter() const override { return nullptr; }
    const IParameter* NextParameter() const override { return nullptr; }
    const IParameter* GetParameter(const std::string& name) const override {
        const auto it = params_.find(name);
        return it == params_.end() ? nullptr : &it->second;
    }
    IParameter* GetParameter(const std::string& name) override {
        const auto it = params_.find(name);
        return it == params_.end() ? nullptr : &it->second;
    }
    bool GetParameterValue(const std::string& name, std::string& value) const override {
        const auto* p = GetParameter(name);
        if (p) value = p->Value();
        return p != nullptr;
    }
    // Parses into 32 bits, then widens, and touches value only on success: "15" gives 15, while an
    // unknown name or text that is no whole number gives false. The helper returns 0 when the text
    // is a number, so 0 is the good case.
    bool GetParameterValue(const std::string& name, long& value) const override {
        const auto* p = GetParameter(name);
        int32_t v = 0;
        if (!p || Orlo::IsNotWholeNumber(p->Value().c_str(), true, true, &v, nullptr) != 0) return false;
        value = v;
        return true;
    }
    bool GetParameterValue(const std::string& name, double& value) const override {
        const auto* p = GetParameter(name);
        return p && Orlo::IsNotRealNumber(p->Value().c_str(), true, true, &value, nullptr) == 0;
    }
    // A name without a definition is ignored silently, so a misspelt one would time the default
    // instead. The definitions must be in place first.
    void SetParameterValue(const std::string& name, const std::string& value) override {
        if (auto* p = GetParameter(name)) p->Value(value);
    }
    void SetParameterDefinition(const ParameterDefinition&) override {}
    bool ValidateParameter(const std::string&, const std::string&, ParameterErrorInfo&,
                           const double*) const override {
        return true;
    }
    const boost::property_tree::ptree& Tree() const override { return tree_; }
    boost::property_tree::ptree& Tree() override { return tree_; }
    void Hidden(bool) override {}
    bool Hidden() const override { return false; }

private:
    std::map<std::string, Parameter> params_;
    boost::property_tree::ptree tree_;
};

/// A configured process over the whole benchmark line; null after SkipWithError.
std::shared_ptr<ICorvelProcess> Configured(benchmark::State& state, const std::string& name,
                                           const std::vector<std::pair<std::string, std::string>>& values,
                                           const Orlo::GprLineData& line) {
    // The order matters: GetProcessDescription fills the descriptor with definitions and defaults,
    // the loop replaces some of the values, and SetRunParameters reads the result.
    auto process = ICorvelProcess::CreateCorvelProcess(name);
    Descriptor d;
    process->GetProcessDescription(d);
    for (const auto& [k, v] : values) d.SetParameterValue(k, v);
    ProcessParameterErrorInfo info;
    // The line is passed both as the source and as the extent to process, so the whole of it is
    // covered. A negative result is a failure, described in info.
    if (process->SetRunParameters(line, line, d, false, &info) < 0) {
        state.SkipWithError(info.Description().c_str());
        return nullptr;
    }
    return process;
}

/// The best time of a whole Run on all cores and on one.
void TimeRuns(ICorvelProcess& process, Best& ours, Best& oneCore) {
    {
        // Made before the clock starts and destroyed after it stops, so only the work of Run
        // itself is timed, on a new destination each time.
        Orlo::GprLineData dst(nullptr);
        ours += Seconds([&] { benchmark::DoNotOptimize(process.Run(dst, nullptr, nullptr, 0)); });
    }
    {
        // Caps TBB at one thread while it lives. The end of the block lifts the cap, so the next
        // all-core run is not held back.
        tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
        Orlo::GprLineData dst(nullptr);
        oneCore += Seconds([&] { benchmark::DoNotOptimize(process.Run(dst, nullptr, nullptr, 0)); });
    }
}

void BM_AgainstNumpy(benchmark::State& state, const std::string& name,
                     std::vector<std::pair<std::string, std::string>> values, const std::string& step,
                     std::string params, int repeat) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const auto process = Configured(state, name, values, *data.line);
    if (!process) return;
    // The FFT length depends on the sample count, so the caller leaves "$N" in its JSON and it is
    // filled in here, before Numpy needs the finished text. Params without the mark pass
    // unchanged.
    const auto at = params.find("$N");
    if (at != std::string::npos) params.replace(at, 2, std::to_string(NextFftLength(samples)));
    const double numpy = Numpy(step, samples, params, repeat);
    Best ours, oneCore;
    // Each iteration holds an all-core and a one-core Run, so the time the library reports covers
    // both; the counters below carry the separate figures.
    for (auto _ : state) TimeRuns(*process, ours, oneCore);
    state.counters["ours_ms"] = 1e3 * ours.seconds;
    state.counters["one_core_ms"] = 1e3 * oneCore.seconds;
    state.counters["numpy_ms"] = 1e3 * numpy;
    // Below 1 we are faster: 30 ms against 100 ms is 0.30 and meets the goal, while 34 ms is 0.34
    // and misses it.
    const double ratio = ours.seconds / numpy;
    state.counters["ratio"] = ratio;
    state.SetLabel(ratio <= kGoal ? "goal 0.33x met" : "MISS: goal is 0.33x numpy");
}

void BM_Envelope(benchmark::State& state) {
    // No values are set, so the process runs at its default of 17 taps, which the script's 8 has
    // to match: 2 x 8 + 1 = 17.
    BM_AgainstNumpy(state, "Envelope", {}, "attributes_envelope", "{\"h\": 8}", 5);
}
void BM_TimeMedian15(benchmark::State& state) {
    // The size spans one trace and 15 samples, so its 15 must follow Filter Width. numpy repeats
    // this step three times, not five.
    BM_AgainstNumpy(state, "Time Median", {{"Filter Width", "15"}, {"Mean", "1"}}, "attributes_median",
                    "{\"size\": [1, 15], \"mode\": \"nearest\"}", 3);
}
void BM_AmplitudeSpectra(benchmark::State& state) {
    BM_AgainstNumpy(state, "Amplitude Spectra", {}, "attributes_spectrum", "{\"N\": $N}", 5);
}

/// Width 99 against our own width 15: the cost per sample grows far less than the width.
void BM_TimeMedian99(benchmark::State& state) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const auto narrow = Configured(state, "Time Median", {{"Filter Width", "15"}, {"Mean", "1"}}, *data.line);
    const auto wide = Configured(state, "Time Median", {{"Filter Width", "99"}, {"Mean", "1"}}, *data.line);
    // Configured has already marked the benchmark as skipped, so leaving is enough.
    if (!narrow || !wide) return;
    Best ours, oneCore, narrowOurs, narrowOneCore;
    for (auto _ : state) {
        // Both widths run in every iteration, so a lasting change in the machine's load tends to
        // touch both sides of the ratio.
        TimeRuns(*wide, ours, oneCore);
        TimeRuns(*narrow, narrowOurs, narrowOneCore);
    }
    state.counters["ours_ms"] = 1e3 * ours.seconds;
    state.counters["one_core_ms"] = 1e3 * oneCore.seconds;
    state.counters["width15_ms"] = 1e3 * narrowOurs.seconds;
    const double ratio = ours.seconds / narrowOurs.seconds;
    state.counters["ratio"] = ratio;
    state.SetLabel(ratio <= kWideMedianGoal ? "goal 10x width 15 met" : "MISS: goal is 10x width 15");
}

BENCHMARK(BM_Envelope)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TimeMedian15)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AmplitudeSpectra)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);
// Three iterations of four Runs each, wide and narrow on all cores and on one, make 12 Runs per
// size.
BENCHMARK(BM_TimeMedian99)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
