#pragma once
// Shared pieces of the recipe tests: a scratch folder with synthetic lines, the catalogue recipe, and a
// registered test process whose "Mode" parameter makes it succeed, find no data, fail or run out of memory.

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

#include "processing/framework/corvel_process.h"
#include "project/line_data/gpr_line_data.h"
#include "recipe/recipe.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"

namespace RecipeTest {

using Orlo::Corvel4::EResult;
using Orlo::Corvel4::ICorvelProcess;
using Orlo::Corvel4::IProcessDescriptor;
using Orlo::Corvel4::IStats;
using Orlo::Corvel4::ParameterDefinition;
using Orlo::Corvel4::ProcessParameterErrorInfo;
using Orlo::Corvel4::SProcessDef;

/// Adds its "Step" value to every sample. Mode "nodata" finds no data, "fail" fails, "nomem" runs out of
/// memory, "reject" has its parameters rejected.
class TestStep : public ICorvelProcess {
public:
    static const std::string& Name() {
        static const std::string name = "Recipe Test Step";
        return name;
    }
    static bool Enroll() { return Register<TestStep>(); }
    const SProcessDef& ProcessDef() const override { return def_; }
    std::string GetNoDataExplain() override { return "Nothing in the window. "; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return rows_; }
    int SetParams(IProcessDescriptor& d, bool, ProcessParameterErrorInfo* info) override {
        d.GetParameterValue("Mode", mode_);
        d.GetParameterValue("Step", step_);
        if (mode_ == "reject") {
            if (info) {
                info->Parameter("Mode");
                info->Description("rejected");
                info->Severity(Orlo::SEVERITY_ERROR);
            }
            return -1;
        }
        return 1;
    }
    void ApplyProcess(Orlo::IGprLineData& dst, EResult& result, IStats*, void*, unsigned) override {
        if (mode_ == "nomem") throw std::bad_alloc();
        if (mode_ == "fail") {
            result = Orlo::Corvel4::RESULT_FAILED;
            return;
        }
        const auto in = Src()->data();
        const auto out = dst.data();
        for (long long t = dst.TraceIdxBegin(); t <= dst.TraceIdxLast(); ++t)
            for (long long s = dst.SampleIdxBegin(); s <= dst.SampleIdxLast(); ++s)
                (*out)[t][s] = (*in)[t][s] + static_cast<float>(step_);
        if (mode_ == "nodata") result = Orlo::Corvel4::RESULT_NO_OVERLAP;
    }

private:
    std::string mode_;
    double step_ = 0;
    SProcessDef def_{"Operations", Name(), "TS", "A test step", ""};
    ParameterDefinition rows_[3] = {{"Mode", "M", "", "text", "ok", "", "", "", "", "", "", "", ""},
                                    {"Step", "S", "", "double", "1", "", "", "", "", "", "", "", ""},
                                    {}};
};

/// The catalogue's definition of a process.
SProcessDef Definition(const std::string& name);

/// A recipe node for the process of that catalogue name, with its parameters at their defaults.
std::shared_ptr<IProcessDescriptor> CatalogueProcess(const std::string& name);

class RecipeFixture : public ::testing::Test {
protected:
    /// A synthetic line written to COLL/<stem> in the scratch folder and loaded.
    std::shared_ptr<Orlo::GprLineData> MakeLine(const std::string& stem,
                                                Orlo::Testing::SyntheticLineOptions o = {});
    Orlo::Testing::ScratchDir scratch_{"recipe-test"};
};

}  // namespace RecipeTest
