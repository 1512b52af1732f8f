#pragma once
// Test doubles of the recipe side: the shared process descriptor under its test name, a recipe that
// records what the catalogue tells it, and lines written into a scratch folder.

#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "processing/framework/corvel_process.h"
#include "project/line_data/gpr_line_data.h"
#include "testing/corvel_descriptor/table_descriptor.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/chelper.h"

namespace CorvelTest {

using namespace Orlo::Corvel4;

/// Parameters by name; a value that does not convert makes GetParameterValue false.
using FakeDescriptor = Orlo::Testing::TableDescriptor;

/// A copy of `line` (header included) whose first trace and sample indices are `trace` and `sample`.
inline std::shared_ptr<Orlo::GprLineData> Shifted(const Orlo::GprLineData& line, long long trace,
                                                  long long sample) {
    auto copy = std::make_shared<Orlo::GprLineData>(nullptr, line, false);
    copy->Extent(
        Orlo::CExtent(trace, trace + line.TraceCount() - 1, sample, sample + line.SampleCount() - 1));
    for (long long t = 0; t < line.TraceCount(); ++t)
        for (long long s = 0; s < line.SampleCount(); ++s)
            (*copy->data())[trace + t][sample + s] =
                (*line.data())[line.TraceIdxBegin() + t][line.SampleIdxBegin() + s];
    return copy;
}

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
