#pragma once
// A synthetic line of 300 traces of 512 samples, loaded as the raw line, with its samples in a file for
// the numpy steps; the line pulled through a chain of stages on all cores or on one.

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "legacy_chain/cdp_process.h"
#include "legacy_chain/process_chain.h"
#include "legacy_chain/tests/memory_source.h"
#include "testing/numpy_compare.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/file_type.h"

class RawLineFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<Orlo::Testing::ScratchDir>("orlo-corvel3");
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 300;
        o.samples = 512;
        o.timeZeroPt = 25.4;
        o.timeWindow_ns = 128;
        o.frequency_MHz = 250;
        Orlo::Testing::WriteSyntheticLine(*dir_ / "LINE", o);
        line_ = std::make_unique<CRawGprLine>();
        ASSERT_EQ(line_->LoadData((*dir_ / "LINE").string(), nullptr), 0);
        ClvrDataPtr raw;
        CdpClear(&raw);
        ASSERT_EQ(line_->GetDataCdp(raw, nullptr, nullptr), 0);
        raw_ = Samples(raw);
        CdpRelease(&raw);
        Orlo::Testing::WriteSamples(*dir_ / "raw.i16", raw_.data(), raw_.size() * 2);
    }
    static void TearDownTestSuite() {
        line_.reset();
        dir_.reset();
    }

    /// The line's time zero, sample interval and frequency as JSON members for a numpy step.
    static std::string HeaderJson() {
        const auto* h = line_->GprParamPtr();
        return "\"t0\": " + std::to_string(h->timeZero) + ", \"dt\": " + std::to_string(h->sampleInterval) +
               ", \"f\": " + std::to_string(h->frequency);
    }

    static std::vector<int16_t> Numpy(const std::string& step, const std::string& params) {
        Orlo::Testing::NumpyStep s{step, "int16", 300, 512, "{" + params + ", " + HeaderJson() + "}", 1};
        return Orlo::Testing::ValuesOf<int16_t>(
            Orlo::Testing::RunNumpyStep(s, *dir_ / "raw.i16", true).bytes);
    }

    /// The line pulled through a chain of (code, text) stages, on all cores or on one.
    static std::vector<int16_t> Pull(const std::vector<std::pair<const char*, const char*>>& stages,
                                     bool oneCore = false) {
        std::unique_ptr<tbb::global_control> limit;
        if (oneCore)
            limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
        CProcessChain chain(line_.get());
        for (const auto& [code, text] : stages) {
            EXPECT_TRUE(chain.AddProcess(Orlo::Str2UID(code), -1, false));
            EXPECT_EQ(chain.GetProcessPtr(chain.Size() - 1)->SetParams(text), 0) << code;
        }
        ClvrDataPtr out;
        CdpClear(&out);
        EXPECT_EQ(chain.ResultData()->GetDataCdp(out, nullptr, &chain), 0);
        std::vector<int16_t> samples = Samples(out);
        CdpRelease(&out);
        return samples;
    }

    inline static std::unique_ptr<Orlo::Testing::ScratchDir> dir_;
    inline static std::unique_ptr<CRawGprLine> line_;
    inline static std::vector<int16_t> raw_;
};
