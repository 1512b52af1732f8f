#pragma once
// Test doubles of the recipe side: a parameter, a process descriptor holding parameters by name, a
// recipe that records what the catalogue tells it, and lines written into a scratch folder.

#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "processing/corvel_process.h"
#include "project/gpr_line_data.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic_line.h"
#include "utils/core/chelper.h"

namespace CorvelTest {

using namespace Orlo::Corvel4;

class FakeParameter : public IParameter {
public:
    FakeParameter(std::string name, std::string value, std::string def)
        : name_(std::move(name)), value_(std::move(value)), default_(std::move(def)) {}
    void Name(const std::string& name) override { name_ = name; }
    std::string Name() const override { return name_; }
    std::string Shortname() const override { return name_; }
    void Value(const std::string& value) override { value_ = value; }
    std::string Value() const override { return value_; }
    double DefaultDouble() const override { return std::atof(default_.c_str()); }
    long DefaultLong() const override { return std::atol(default_.c_str()); }
    std::string DefaultString() const override { return default_; }
    std::string MetaParameter(const std::string& key) const override {
        return key == "default" ? default_ : key == "value" ? value_ : std::string();
    }
    void GetParameterDefinition(ParameterDefinition& d) const override {
        d.name = name_;
        d.default_value = default_;
    }

private:
    std::string name_, value_, default_;
};

/// Parameters by name; a value that does not convert makes GetParameterValue false.
class FakeDescriptor : public IProcessDescriptor {
public:
    FakeDescriptor& Set(const std::string& name, const std::string& value, const std::string& def = "") {
        params_.insert_or_assign(name, FakeParameter(name, value, def));
        return *this;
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
        if (!p) return false;
        value = p->Value();
        return true;
    }
    bool GetParameterValue(const std::string& name, long& value) const override {
        const auto* p = GetParameter(name);
        int32_t v = 0;
        if (!p || Orlo::IsNotWholeNumber(p->Value().c_str(), true, true, &v, nullptr) != 0) return false;
        value = v;
        return true;
    }
    bool GetParameterValue(const std::string& name, double& value) const override {
        const auto* p = GetParameter(name);
        double v = 0;
        if (!p || Orlo::IsNotRealNumber(p->Value().c_str(), true, true, &v, nullptr) != 0) return false;
        value = v;
        return true;
    }
    void SetParameterValue(const std::string& name, const std::string& value) override { Set(name, value); }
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
    std::map<std::string, FakeParameter> params_;
    boost::property_tree::ptree tree_;
};

/// Records the process nodes and parameter rows it is given.
class FakeRecipe : public IRecipe {
public:
    struct Node {
        SProcessDef def;
        std::vector<ParameterDefinition> params;
    };
    long long MakeProcess(const SProcessDef& def) override {
        nodes.push_back({def, {}});
        return static_cast<long long>(nodes.size());
    }
    void SetParameterDefinition(const std::string& process, const ParameterDefinition& d) override {
        for (auto& n : nodes)
            if (n.def.name == process) n.params.push_back(d);
    }
    std::vector<Node> nodes;
};

/// A scratch folder with synthetic lines loaded from it.
class LineFixture : public ::testing::Test {
protected:
    std::shared_ptr<Orlo::GprLineData> MakeLine(const std::string& stem,
                                                Orlo::Testing::SyntheticLineOptions o = {}) {
        Orlo::Testing::WriteSyntheticLine(scratch_ / stem, o);
        auto line = std::make_shared<Orlo::GprLineData>(nullptr);
        EXPECT_EQ(line->Load((scratch_ / stem).string()), 0);
        return line;
    }
    /// A line of the given samples [trace][sample], bases at (traceBase, sampleBase), with no header.
    static std::shared_ptr<Orlo::GprLineData> Plain(const std::vector<std::vector<float>>& rows,
                                                    long long traceBase = 0, long long sampleBase = 0) {
        using range = Orlo::SampleArray::extent_range;
        const long long t = static_cast<long long>(rows.size());
        const long long s = rows.empty() ? 0 : static_cast<long long>(rows[0].size());
        auto array = std::make_shared<Orlo::SampleArray>(
            boost::extents[range(traceBase, traceBase + t)][range(sampleBase, sampleBase + s)]);
        for (long long i = 0; i < t; ++i)
            for (long long j = 0; j < s; ++j) (*array)[traceBase + i][sampleBase + j] = rows[i][j];
        return std::make_shared<Orlo::GprLineData>(nullptr, array);
    }

    Orlo::Testing::ScratchDir scratch_{"corvel4"};
};

}  // namespace CorvelTest

#include "testing/numpy_compare.h"

namespace CorvelTest {

/// The samples of a line's extent, [trace][sample].
inline std::vector<float> SamplesOf(const Orlo::IGprLineData& line) {
    std::vector<float> out;
    const auto data = line.data();
    for (long long t = line.TraceIdxBegin(); t <= line.TraceIdxLast(); ++t)
        for (long long s = line.SampleIdxBegin(); s <= line.SampleIdxLast(); ++s)
            out.push_back((*data)[t][s]);
    return out;
}

/// Runs a step of the numpy script over samples [traces][count]; its result as doubles.
inline std::vector<double> Numpy(const std::filesystem::path& folder, const std::string& step,
                                 const std::vector<float>& samples, std::size_t traces, std::size_t count,
                                 const std::string& params) {
    const auto input = folder / "numpy-input.f32";
    Orlo::Testing::WriteSamples(input, samples.data(), samples.size() * sizeof(float));
    Orlo::Testing::NumpyStep s;
    s.step = step;
    s.dtype = "float32";
    s.traces = traces;
    s.samples = count;
    s.params = params;
    s.repeat = 1;
    return Orlo::Testing::ValuesOf<double>(Orlo::Testing::RunNumpyStep(s, input, true).bytes);
}

}  // namespace CorvelTest
