#pragma once
// Shared set-up of the line data tests: a scratch folder that is current during the test, synthetic lines
// written into it, and an error sink that records the description.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "project/line_data/gpr_line_data.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/interfaces/i_process_parameter_error_info.h"

namespace LineTest {

namespace fs = std::filesystem;

class Sink : public Orlo::IProcessParameterErrorInfo {
public:
    void Code(int c) override { code = c; }
    int Code() const override { return code; }
    void Description(const std::string& text) override { description = text; }
    std::string Description() const override { return description; }
    int code = 0;
    std::string description;
};

class LineDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        before_ = fs::current_path();
        fs::current_path(scratch_.path());
    }
    void TearDown() override { fs::current_path(before_); }

    /// Writes a synthetic line STEM.HD / STEM.DT1 into the scratch folder.
    Orlo::Testing::SyntheticLine Write(const std::string& stem, Orlo::Testing::SyntheticLineOptions o = {}) {
        return Orlo::Testing::WriteSyntheticLine(scratch_ / stem, o);
    }
    /// A loaded line; fails the test when it does not load.
    std::shared_ptr<Orlo::GprLineData> Loaded(const std::string& path) {
        auto line = std::make_shared<Orlo::GprLineData>(nullptr);
        EXPECT_EQ(line->Load(path), 0);
        return line;
    }

    fs::path before_;
    Orlo::Testing::ScratchDir scratch_{"line-data"};
};

}  // namespace LineTest
