// The time and background filters of the trace processing library on a line of 20,000 traces of 512 and
// of 1,024 samples (250 MHz, 0.4 ns): a whole Run on all cores against the vectorised numpy/scipy form of
// the same step on the same samples in the same run (bench/compare_numpy.py, best of five):
//   Dewow, 21 taps                        against  x less its window means from cumulative sums
//   AGC, 23 taps                          against  the same over abs(x), then the gain
//   Background Average Subtraction        against  x - x.mean(axis=0)
//   Bandpass at its defaults              against  rfft, weights, irfft
// Goal for each at both sizes: ours on all cores at most 0.33x numpy; a miss is flagged in the label.
// Each benchmark also times one core, and the destination's set-up (part of every Run) alone.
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

// Used both for the line that is generated and for the shape told to the numpy script, so the two
// sides can't drift apart in size.
constexpr uint32_t kTraces = 20000;
// Highest accepted ratio of our all-core time to numpy's. The label texts in BM_Filter spell out
// 0.33 themselves, so a change here has to be made there too.
constexpr double kGoal = 0.33;

/// The benchmark line of that size, loaded once, with its samples written once for the script.
struct BenchData {
    // Source of each timed Run; shared by the benchmarks of the same sample count.
    std::shared_ptr<Orlo::GprLineData> line;
    // Holds the same samples as raw floats, read by the numpy side.
    std::filesystem::path raw;
};

// The cache is keyed by sample count and lives until the program ends, so the four filters share
// one line per size. The returned reference stays good when another size is added, because
// std::map doesn't move its elements.
BenchData& Data(uint32_t samples) {
    static std::map<uint32_t, BenchData> cache;
    auto& d = cache[samples];
    if (!d.line) {
        d.line = std::make_shared<Orlo::GprLineData>(nullptr);
        if (d.line->Load(Orlo::Testing::BenchLine(kTraces, samples).string()) != 0)
            throw std::runtime_error("the benchmark line does not load");
        d.raw = Orlo::Testing::BenchScratchFile("filters_" + std::to_string(samples) + ".f32");
        const auto& array = *d.line->data();
        // The size is given in bytes: 20,000 traces of 512 floats come to 40,960,000. The element
        // type has to stay float, since Numpy() declares the file as float32.
        Orlo::Testing::WriteSamples(d.raw, array.data(), array.num_elements() * sizeof(float));
    }
    return d;
}

// Returns the script's time in seconds for one step. Calling Data() here makes sure the sample
// file has been written before the script needs it.
double Numpy(const std::string& step, uint32_t samples, const std::string& params) {
    Orlo::Testing::NumpyStep s;
    s.step = step;
    s.dtype = "float32";
    s.traces = kTraces;
    s.samples = samples;
    s.params = params;
    // Matches the Iterations(5) of the registrations, so both sides get the same number of tries.
    s.repeat = 5;
    return Orlo::Testing::RunNumpyStep(s, Data(samples).raw, false).seconds;
}

// Times one call of f on a monotonic clock. Whatever the caller builds outside f, and destroys
// after it, is not counted.
double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// Keeps the best (smallest) time.
struct Best {
    // Larger than any real time, so the first measurement replaces it: 0.012, 0.010 and 0.011 in
    // turn leave 0.010.
    double seconds = 1e300;
    void operator+=(double s) { seconds = std::min(seconds, s); }
};

/// Parameters of one process, each at its table's default unless set.
class Descriptor : public IProcessDescriptor, public IRecipe {
public:
    class Parameter : public IParameter {
    public:
        // The value is copied from def_, not from d, which has been moved from by then. This
        // relies on def_ being declared before value_.
        explicit Parameter(ParameterDefinition d) : def_(std::move(d)), value_(def_.default_value) {}
        // Renaming is ignored, which keeps the name equal to the key in params_.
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
    // Stored under the definition's own name; the separate name argument is ignored. emplace keeps
    // the first entry if a name comes twice.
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
    // Not the Run being measured: BM_Filter calls the process's own Run, and this one only
    // satisfies the interface.
    EResult Run(Orlo::IGprLineData&, const Orlo::IGprLineData&, const Orlo::IExtent<long long>&,
                std::shared_ptr<Orlo::IMessenger>, IStats*, void*, unsigned) override {
        return RESULT_FAILED;
    }
    const IParameter* FirstParameter() const override { return nullptr; }
    const IParameter* NextParameter() const override { return nullptr; }
    // Gives nullptr for an unknown name. The pointer refers into params_ and belongs to the
    // descriptor.
    const IParameter* GetParameter(const std::string& name) const override {
        const auto it = params_.find(name);
        return it == params_.end() ? nullptr : &it->second;
    }
    IParameter* GetParameter(const std::string& name) override {
        const auto it = params_.find(name);
        return it == params_.end() ? nullptr : &it->second;
    }
    // Leaves value untouched when the name is unknown.
    bool GetParameterValue(const std::string& name, std::string& value) const override {
        const auto* p = GetParameter(name);
        if (p) value = p->Value();
        return p != nullptr;
    }
    bool GetParameterValue(const std::string&, long&) const override { return false; }
    // Succeeds only if the parameter exists and its text parses as a real number, which
    // IsNotRealNumber reports with 0.
    bool GetParameterValue(const std::string& name, double& value) const override {
        const auto* p = GetParameter(name);
        return p && Orlo::IsNotRealNumber(p->Value().c_str(), true, true, &value, nullptr) == 0;
    }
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

/// A whole Run of the process at its defaults, on all cores and on one, against the numpy step.
void BM_Filter(benchmark::State& state, const std::string& name, const std::string& step,
               const std::function<std::string(uint32_t)>& params) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const auto process = ICorvelProcess::CreateCorvelProcess(name);
    Descriptor d;
    process->GetProcessDescription(d);
    ProcessParameterErrorInfo info;
    // Parameters are set once, before any timing; a negative result ends the benchmark with the
    // process's own error text.
    if (process->SetRunParameters(*data.line, *data.line, d, false, &info) < 0) {
        state.SkipWithError(info.Description().c_str());
        return;
    }
    // Measured once, ahead of the loop, so the script never runs between our timed sections.
    const double numpy = Numpy(step, samples, params(samples));
    Best ours, oneCore, init;
    for (auto _ : state) {
        {
            // A new destination for each Run, so the set-up of its storage is part of the time. It
            // is declared outside the lambda, which leaves its destruction out.
            Orlo::GprLineData dst(nullptr);
            ours += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
        }
        {
            Orlo::GprLineData dst(nullptr);
            init += Seconds([&] { dst.InitializeDestination(*data.line); });
        }
        // Limits TBB to one thread until the end of this iteration. It must come after the
        // all-core Run, and its destruction restores the parallelism for the next iteration.
        tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
        Orlo::GprLineData dst(nullptr);
        oneCore += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
    }
    state.counters["ours_ms"] = 1e3 * ours.seconds;
    state.counters["one_core_ms"] = 1e3 * oneCore.seconds;
    state.counters["init_dest_ms"] = 1e3 * init.seconds;
    state.counters["numpy_ms"] = 1e3 * numpy;
    // Only the all-core time is judged: 30 ms against 100 ms gives 0.30 and meets the goal, 34 ms
    // gives 0.34 and misses it.
    const double ratio = ours.seconds / numpy;
    state.counters["ratio"] = ratio;
    state.SetLabel(ratio <= kGoal ? "goal 0.33x met" : "MISS: goal is 0.33x numpy");
}

void BM_Dewow(benchmark::State& state) {
    // h is the half width: 2 x 10 + 1 = 21 taps.
    BM_Filter(state, "Dewow", "corvel4_dewow", [](uint32_t) { return std::string("{\"h\": 10}"); });
}
void BM_Agc(benchmark::State& state) {
    // Here 2 x 11 + 1 = 23 taps.
    BM_Filter(state, "AGC", "corvel4_agc", [](uint32_t) { return std::string("{\"h\": 11}"); });
}
void BM_BackgroundAverageSubtraction(benchmark::State& state) {
    BM_Filter(state, "Background Average Subtraction", "corvel4_background_average",
              [](uint32_t) { return std::string("{\"plain\": true}"); });
}
void BM_Bandpass(benchmark::State& state) {
    BM_Filter(state, "Bandpass", "corvel4_bandpass", [](uint32_t samples) {
        // The length depends on the sample count, which is why params is a function. Taking it
        // from NextFftLength gives numpy the library's own padded length.
        return "{\"length\": " + std::to_string(NextFftLength(samples)) + ", \"f\": 250, \"dt\": 0.4}";
    });
}

// The time the framework prints covers a whole iteration, with both Runs and the separate set-up;
// the counters hold the figures to compare.
BENCHMARK(BM_Dewow)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Agc)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BackgroundAverageSubtraction)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Bandpass)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
