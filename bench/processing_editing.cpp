// Line editing on a line of 20,000 traces of 512 and of 1,024 samples (250 MHz, 0.4 ns): a whole Run of
// the process on all cores against the vectorised numpy form of the same step on the same samples in the
// same run (bench/compare_numpy.py, best of five):
//   Pad Data - Vertical, 80 samples above the first   against  numpy.pad          goal at most 1.0x
//   Rectify                                            against  np.abs(x)          goal at most 0.33x
//   DC Removal, each trace's own mean                  against  np.clip(x - x.mean(axis=1, keepdims=True),
//                                                               -32767, 32767)     goal at most 0.33x
// Each also times one core; a miss is flagged in the label. Like the script, the benchmark reports the
// best of its runs.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "processing/corvel_process.h"
#include "project/gpr_line_data.h"
#include "testing/bench_line.h"
#include "testing/numpy_compare.h"
#include "utils/core/chelper.h"

namespace {

using namespace Orlo::Corvel4;

constexpr uint32_t kTraces = 20000;
// Sets both the Minimum Time given to our process and the "before" given to numpy, so the two
// sides pad alike. With 512 samples a trace grows to 592, and the line to 20,000 x 592 =
// 11,840,000 cells.
constexpr long long kPadSamples = 80;

struct BenchData {
    std::shared_ptr<Orlo::GprLineData> line;
    std::filesystem::path raw;
};

// Cached per sample count until the program ends, so BM_PadVertical can read the line's parameters
// first and BM_Process then gets the very same line without loading it again.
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

double Numpy(const std::string& step, uint32_t samples, const std::string& params) {
    Orlo::Testing::NumpyStep s;
    s.step = step;
    s.dtype = "float32";
    s.traces = kTraces;
    s.samples = samples;
    s.params = params;
    s.repeat = 5;
    return Orlo::Testing::RunNumpyStep(s, Data(samples).raw, false).seconds;
}

// Wall time of one call. The steady clock is never set back, so the difference cannot turn
// negative; std::function adds one indirect call to a whole Run.
double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Adding a time keeps the smaller of the two, so one slow run among several does not change the
// result. With nothing added it stays at 1e300.
struct Best {
    double seconds = 1e300;
    void operator+=(double s) { seconds = std::min(seconds, s); }
};

/// Parameters of one process, each at its catalogue default unless set.
class Descriptor : public IProcessDescriptor, public IRecipe {
public:
    class Parameter : public IParameter {
    public:
        explicit Parameter(ParameterDefinition d) : def_(std::move(d)), value_(def_.default_value) {}
        // Ignored, since the name is also the key in params_ and a rename here would not move the
        // entry.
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
        // Must stay declared above value_: members are initialised in this order, and value_
        // copies its default out of def_ after the constructor's argument has been moved from.
        ParameterDefinition def_;
        std::string value_;
    };

    long long MakeProcess(const SProcessDef&) override { return 1; }
    // Files the definition under its own name, with the default as the current value. The pointers
    // that GetParameter returns stay good as more are added, since map entries do not move.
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
    EResult Run(Orlo::IGprLineData&, const Orlo::IGprLineData&, const Orlo::IExtent<long long>&,
                std::shared_ptr<Orlo::IMessenger>, IStats*, void*, unsigned) override {
        return RESULT_FAILED;
    }
    // Walking the parameters finds none even when params_ is filled; they can be reached only by
    // name.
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
    // Whole numbers are not served here: a process that asks for a long is told false, and value
    // stays as it was.
    bool GetParameterValue(const std::string&, long&) const override { return false; }
    // The parser writes straight into value, so a caller should use it only after true. An unknown
    // name returns false before any parsing.
    bool GetParameterValue(const std::string& name, double& value) const override {
        const auto* p = GetParameter(name);
        return p && Orlo::IsNotRealNumber(p->Value().c_str(), true, true, &value, nullptr) == 0;
    }
    // Changes only a parameter that is already defined; any other name is passed over without an
    // error.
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

/// A whole Run of the process on all cores and on one, against the numpy step; the goal is a ratio.
void BM_Process(benchmark::State& state, const std::string& name,
                const std::vector<std::pair<std::string, std::string>>& values, const std::string& step,
                const std::string& params, double goal) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const auto process = ICorvelProcess::CreateCorvelProcess(name);
    Descriptor d;
    // Has to come before the loop below, which can only set values on parameters that the
    // description has defined.
    process->GetProcessDescription(d);
    for (const auto& [k, v] : values) d.SetParameterValue(k, v);
    ProcessParameterErrorInfo info;
    if (process->SetRunParameters(*data.line, *data.line, d, false, &info) < 0) {
        state.SkipWithError(info.Description().c_str());
        return;
    }
    // Timed once, outside the loop, as the step makes its own five repeats.
    const double numpy = Numpy(step, samples, params);
    Best ours, oneCore;
    long long cells = 0;
    for (auto _ : state) {
        {
            // A new destination for each Run, made outside the timed call, so no Run finds the
            // output of the one before.
            Orlo::GprLineData dst(nullptr);
            ours += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
            // Read while dst still exists. The counts are those of the output, so added samples
            // show in the "cells" counter.
            cells = dst.TraceCount() * dst.SampleCount();
        }
        {
            // Holds TBB to one thread until the block ends; the all-core run of the next iteration
            // is free of it again.
            tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
            Orlo::GprLineData dst(nullptr);
            oneCore += Seconds([&] { benchmark::DoNotOptimize(process->Run(dst, nullptr, nullptr, 0)); });
        }
    }
    state.counters["ours_ms"] = 1e3 * ours.seconds;
    state.counters["one_core_ms"] = 1e3 * oneCore.seconds;
    state.counters["numpy_ms"] = 1e3 * numpy;
    state.counters["cells"] = double(cells);
    const double ratio = ours.seconds / numpy;
    state.counters["ratio"] = ratio;
    // to_string writes six decimals, so four characters keep two of them: 0.33 turns from
    // "0.330000" into "0.33", and 1.0 into "1.00".
    const std::string g = std::to_string(goal).substr(0, 4);
    state.SetLabel(ratio <= goal ? "goal " + g + "x met" : "MISS: goal is " + g + "x numpy");
}

void BM_PadVertical(benchmark::State& state) {
    // Times count from the line's time zero, so its index is subtracted before scaling to
    // nanoseconds. With index 0 and 0.4 ns the result is -80.5 x 0.4 = -32.2 ns; divided by 0.4
    // again it is -80.5, which truncates to -80.
    const auto p = Data(uint32_t(state.range(0))).line->GprProcessingParam();
    // Half a sample beyond index -80, so that truncation toward zero lands on -80 whatever the rounding.
    const double time = (double(-kPadSamples) - 0.5 - p.TimeZeroIdx) * p.SampleDeltaT_ns;
    // The shortest exact text of a double needs at most 24 characters, so 32 are enough and the
    // error code need not be read.
    char text[32];
    // to_chars gives text that reads back as the very same double and ignores the locale's decimal
    // sign. It writes no closing zero, so the string is built from both ends.
    const auto end = std::to_chars(text, text + sizeof text, time).ptr;
    BM_Process(state, "Pad Data - Vertical", {{"Minimum Time", std::string(text, end)}},
               "corvel4_pad_vertical", "{\"before\": " + std::to_string(kPadSamples) + "}", 1.0);
}
void BM_Rectify(benchmark::State& state) {
    BM_Process(state, "Rectify", {}, "corvel4_rectify", "{}", 0.33);
}
void BM_DcRemoval(benchmark::State& state) {
    BM_Process(state, "DC Removal", {{"Offset", "Auto"}}, "corvel4_dc_removal", "{}", 0.33);
}

// Arg arrives as state.range(0), the sample count. The fixed number of iterations sets how many
// runs the best time is taken from.
BENCHMARK(BM_PadVertical)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Rectify)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DcRemoval)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
