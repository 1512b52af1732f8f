// The four gains against a numpy evaluation of the same steps, on one core and on all; their edge
// cases; requests partly outside the data; the automatic SEC2 setting against a Python evaluation.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "legacy_chain/cdp_process.h"
#include "legacy_chain/process_chain.h"
#include "legacy_chain/process_toolbox.h"
#include "legacy_chain/sample_stats.h"
#include "legacy_chain/tests/memory_source.h"
#include "legacy_chain/tests/raw_line_fixture.h"
#include "testing/numpy_compare.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/file_type.h"

namespace {

using Orlo::Testing::NumpyStep;

uint32_t Uid(const char* code) {
    return Orlo::Str2UID(code);
}

// Adds the tolerance check to the raw line fixture. The tests below take the line, its raw
// samples, the scratch directory and the Pull and Numpy helpers from RawLineFixture.
class Corvel3GainLine : public RawLineFixture {
protected:
    /// Equal but for one count where numpy's and our product sit on an exact half.
    static void ExpectClose(const std::vector<int16_t>& ours, const std::vector<int16_t>& numpy) {
        // A failed ASSERT leaves ExpectClose but not the test that called it, so the loop below
        // can rely on equal sizes while the caller still runs on.
        ASSERT_EQ(ours.size(), numpy.size());
        std::size_t off = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const int d = std::abs(int(ours[i]) - int(numpy[i]));
            ASSERT_LE(d, 1) << "sample " << i;
            // Past the assert d is 0 or 1, so the sum is the number of samples that differ.
            off += d;
        }
        // One sample in a thousand may be off by one. The division is an integer one: 300 traces
        // of 512 samples allow 153 differences, and fewer than 1000 samples would allow none.
        EXPECT_LE(off, ours.size() / 1000);
    }
};

TEST_F(Corvel3GainLine, EachGainEqualsNumpyOnOneCoreAndOnAll) {
    // One gain with its parameters written twice: text goes to our stage, params is the JSON piece
    // handed to the numpy step. The two must state the same values, or the comparison fails for no
    // fault of the gain.
    struct Case {
        const char* code;
        const char* text;
        const char* step;
        const char* params;
    };
    const Case cases[] = {
        {"CONST@", "GAIN@@=100", "legacy_const", "\"gain\": 100"},
        {"AGC@@@", "WINDOW=1.5\nMAXGN@=500", "legacy_agc", "\"window\": 1.5, \"maxgain\": 500"},
        {"AGC@@@", "WINDOW=12.0\nMAXGN@=20", "legacy_agc", "\"window\": 12.0, \"maxgain\": 20"},
        {"SECCGN", "ATTENU=5\nSTRTGN=1\nMAXGN@=500", "legacy_sec2",
         "\"attenu\": 5, \"start\": 1, \"max\": 500"},
        {"SECCGN", "ATTENU=20\nSTRTGN=3\nMAXGN@=50", "legacy_sec2",
         "\"attenu\": 20, \"start\": 3, \"max\": 50"},
        {"KTQGN@", "ALPHA@=1\nBETA@@=0.4", "legacy_ktq", "\"alpha\": 1, \"beta\": 0.4"},
        {"KTQGN@", "ALPHA@=0.10\nBETA@@=3", "legacy_ktq", "\"alpha\": 0.1, \"beta\": 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.params);
        const std::vector<int16_t> all = Pull({{c.code, c.text}});
        // Both runs are ours, so they must agree exactly, without the one count that numpy is
        // granted. A difference here means that the result depends on how the work is split.
        EXPECT_EQ(Pull({{c.code, c.text}}, true), all);
        // Catches a stage that hands its input through unchanged.
        EXPECT_NE(all, raw_);
        ExpectClose(all, Numpy(c.step, c.params));
    }
}

// Each stage works on what the one before it put out, so the order of the list is part of what is
// tested. The single numpy step takes the parameters of the three together.
TEST_F(Corvel3GainLine, ChainOfThreeGainsEqualsNumpy) {
    const std::vector<std::pair<const char*, const char*>> stages = {
        {"CONST@", "GAIN@@=2.50"},
        {"AGC@@@", "WINDOW=3.0\nMAXGN@=200"},
        {"SECCGN", "ATTENU=8\nSTRTGN=2\nMAXGN@=300"}};
    const std::vector<int16_t> all = Pull(stages);
    EXPECT_EQ(Pull(stages, true), all);
    ExpectClose(all, Numpy("legacy_chain",
                           "\"gain\": 2.5, \"window\": 3.0, \"maxgain\": 200, \"attenu\": 8, "
                           "\"start\": 2, \"max\": 300"));
}

TEST_F(Corvel3GainLine, Sec2LastIndexIsTheLastSampleBelowTheMaximum) {
    ClvrDataPtr in, out;
    CdpClear(&in);
    CdpClear(&out);
    ASSERT_EQ(line_->GetDataCdp(in, nullptr, nullptr), 0);
    // The toolbox routine is called directly here, without a stage to make its output, so the test
    // allocates 300 traces of 512 two-byte samples itself.
    ASSERT_TRUE(CdpAllocateCounts(&out, 2, 512, 300, 1, 0));
    const auto* h = line_->GprParamPtr();
    for (const double attenuation : {5.0, 40.0}) {
        // No valid index is negative, so a routine that never writes through the pointer can't
        // pass by accident.
        int last = -5;
        EXPECT_EQ(CCdpProcessToolbox::CdpSec2Gain(out, in, attenuation, 1, 200, h->timeZero,
                                                  h->sampleInterval, h->frequency, &last),
                  0);
        // This step answers with a single int32 index instead of samples, which is why the size is
        // checked before expected[0] is read. std::to_string writes 5.0 as 5.000000, which JSON
        // accepts.
        NumpyStep s{"legacy_sec2_last",
                    "int16",
                    300,
                    512,
                    "{\"attenu\": " + std::to_string(attenuation) + ", \"start\": 1, \"max\": 200, " +
                        HeaderJson() + "}",
                    1};
        const auto expected =
            Orlo::Testing::ValuesOf<int32_t>(Orlo::Testing::RunNumpyStep(s, *dir_ / "raw.i16", true).bytes);
        ASSERT_EQ(expected.size(), 1u);
        EXPECT_EQ(last, expected[0]) << attenuation;
        // 511 is the last of 512 samples and also the answer when the maximum is never reached.
        // Staying below it proves that both attenuations do reach the maximum of 200 within the
        // trace.
        EXPECT_LT(last, 511);
    }
    int last = 0;
    EXPECT_EQ(CCdpProcessToolbox::CdpSec2Gain(out, in, 0, 1, 32767, h->timeZero, h->sampleInterval,
                                              h->frequency, &last),
              0);
    EXPECT_EQ(last, 511);  // never reached: the input's last sample
    CdpRelease(&in);
    CdpRelease(&out);
}

TEST(Corvel3AutoSec2, MatchesPython) {
    // Amplitudes that fall off exponentially with depth: the setting finds the attenuation that levels them.
    CMemorySource source(120, 512, [](int32_t t, int32_t s) {
        // The envelope falls from 20000 at sample 0 to about 68 at sample 511, and t % 5 adds 0 to
        // 4, so the values fit in int16_t.
        return std::lround(20000 * std::exp(-s / 90.0) * std::sin(0.3 * s + 0.1 * t)) + t % 5;
    });
    const auto* h = source.GprParamPtr();
    ClvrDataPtr raw, stats;
    CdpClear(&raw);
    CdpClear(&stats);
    ASSERT_EQ(source.GetDataCdp(raw, nullptr, nullptr), 0);
    Orlo::Testing::ScratchDir dir("orlo-corvel3-sec2");
    const std::vector<int16_t> samples = Samples(raw);
    Orlo::Testing::WriteSamples(dir / "raw.i16", samples.data(), samples.size() * 2);
    // The JSON names follow the arguments of SecAutoSetParamStruct below: 0.5, 0.1, 0 and 0.01 are
    // a to d, 90 and 250 are epct and fpct. A value changed in one place has to be changed in the
    // other, and in the stage form further down.
    NumpyStep s{"legacy_sec2_auto",
                "int16",
                120,
                512,
                "{\"a\": 0.5, \"b\": 0.1, \"c\": 0, \"d\": 0.01, \"epct\": 90, \"fpct\": 250, \"t0\": " +
                    std::to_string(h->timeZero) + ", \"dt\": " + std::to_string(h->sampleInterval) +
                    ", \"f\": " + std::to_string(h->frequency) + "}",
                1};
    const auto expected =
        Orlo::Testing::ValuesOf<double>(Orlo::Testing::RunNumpyStep(s, dir / "raw.i16", true).bytes);
    ASSERT_EQ(expected.size(), 3u);

    CCdpProcessToolbox toolbox;
    ASSERT_TRUE(toolbox.GetDataMinMaxStats(stats, raw, false));
    Sec2GainParam p;
    // The calls in these tests that fill the struct return -100, not 0, so 0 is not the success
    // code to test for.
    EXPECT_EQ(CCdpProcessToolbox::SecAutoSetParamStruct(&p, h, 0.5, 0.1, 0, 0.01, &stats, 90, 250), -100);
    // The search ends near 500 when it finds no level, as EqualSlopesKeepTheAttenuationReached
    // shows. A value strictly between these bounds is one it settled on.
    EXPECT_GT(p.attenuation, 1);
    EXPECT_LT(p.attenuation, 499);
    EXPECT_NEAR(p.attenuation, expected[0], 1e-6 * std::fabs(expected[0]));
    EXPECT_NEAR(p.startGain, expected[1], 1e-6 * std::fabs(expected[1]));
    EXPECT_NEAR(p.maxGain, expected[2], 1e-6 * std::fabs(expected[2]));

    // The stage form builds the statistics itself and applies the values, rounded as its text prints them.
    CProcessChain chain(&source);
    ASSERT_TRUE(chain.AddProcess(Uid("SECCGN"), -1, false));
    CCdpProcess* stage = chain.GetProcessPtr(0);
    const int applied = chain.GetToolboxPtr()->SecAutoSetParams(stage, 0.5, 0.1, 0, 0.01, nullptr, 90, 250);
    char text[200];
    // Two decimals for the attenuation and start gain, none for the maximum: 12.3456 becomes 12.35
    // and 48.7 becomes 49. The stage must therefore be compared with a second stage given this
    // rounded text, not with p itself.
    std::snprintf(text, sizeof text, "ATTENU=%.2f\nSTRTGN=%.2f\nMAXGN@=%.0f", p.attenuation, p.startGain,
                  p.maxGain);
    CCdpProcess* check = toolbox.GetProcess(Uid("SECCGN"));
    // The stage form passes on the result of SetParams, so the same text has to give the same code
    // on both stages.
    EXPECT_EQ(applied, check->SetParams(text));
    EXPECT_EQ(stage->GetParams(), check->GetParams());
    CdpRelease(&raw);
    CdpRelease(&stats);
}

TEST(Corvel3AutoSec2, ArgumentsAndMissingInputs) {
    CMemorySource source(4, 64, [](int32_t t, int32_t s) { return (s % 7 - 3) * (200 - s) + t; });
    CCdpProcessToolbox toolbox;
    CCdpProcess* sec2 = toolbox.GetProcess(Uid("SECCGN"));
    CCdpProcess* agc = toolbox.GetProcess(Uid("AGC@@@"));
    // The refusals in order: -999 for no stage or one of another type, -200 for a stage without a
    // data source, then the codes for the arguments.
    EXPECT_EQ(toolbox.SecAutoSetParams(nullptr, 0.5, 0.1, 0, 0.01, nullptr, 90, 250), -999);
    EXPECT_EQ(toolbox.SecAutoSetParams(agc, 0.5, 0.1, 0, 0.01, nullptr, 90, 250), -999);
    // Has to stay ahead of SetDataSource below, since the missing source is what it tests.
    EXPECT_EQ(toolbox.SecAutoSetParams(sec2, 0.5, 0.1, 0, 0.01, nullptr, 90, 250), -200);
    sec2->SetDataSource(&source);
    EXPECT_EQ(toolbox.SecAutoSetParams(sec2, 0, 0.1, 0, 0.01, nullptr, 90, 250), -201);
    // b must lie above 0 and not above 1: 1.5 and 0 are refused here, while b = 1 is accepted
    // further down.
    EXPECT_EQ(toolbox.SecAutoSetParams(sec2, 0.5, 1.5, 0, 0.01, nullptr, 90, 250), -202);
    EXPECT_EQ(toolbox.SecAutoSetParams(sec2, 0.5, 0, 0, 0.01, nullptr, 90, 250), -202);
    EXPECT_EQ(toolbox.SecAutoSetParams(sec2, 0.5, 0.1, 0, 0, nullptr, 90, 250), -204);

    // Known values, so that the check after the three refused calls can tell that the struct was
    // left alone.
    Sec2GainParam p{1, 2, 3};
    ClvrDataPtr none;
    CdpClear(&none);
    EXPECT_EQ(CCdpProcessToolbox::SecAutoSetParamStruct(&p, source.GprParamPtr(), 0.5, 0.1, 0, 0.01, nullptr,
                                                        90, 250),
              -205);
    EXPECT_EQ(CCdpProcessToolbox::SecAutoSetParamStruct(&p, source.GprParamPtr(), 0.5, 0.1, 0, 0.01, &none,
                                                        90, 250),
              -205);
    // Header and statistics are both unusable here, and -201 instead of -205 shows that the header
    // is checked first.
    EXPECT_EQ(CCdpProcessToolbox::SecAutoSetParamStruct(&p, nullptr, 0.5, 0.1, 0, 0.01, &none, 90, 250),
              -201);
    EXPECT_EQ(p.attenuation, 1);  // untouched

    // A frequency or interval of 0 is refused as a missing header would be, before any division.
    source.Header().frequency = 0;
    EXPECT_EQ(toolbox.SecAutoSetParams(sec2, 0.5, 0.1, 0, 0.01, nullptr, 90, 250), -201);
    source.Header().frequency = 250;
    source.Header().sampleInterval = -0.1;
    EXPECT_EQ(toolbox.SecAutoSetParams(sec2, 0.5, 0.1, 0, 0.01, nullptr, 90, 250), -201);
    source.Header().sampleInterval = 0.2;

    // b = 1 takes the last sample alone as the tail; a >= 1 is the maximum gain itself.
    ClvrDataPtr raw, stats;
    CdpClear(&raw);
    CdpClear(&stats);
    source.GetDataCdp(raw, nullptr, nullptr);
    ASSERT_TRUE(toolbox.GetDataMinMaxStats(stats, raw, false));
    EXPECT_EQ(
        CCdpProcessToolbox::SecAutoSetParamStruct(&p, source.GprParamPtr(), 40, 1, 0, 0.01, &stats, 90, 250),
        -100);
    EXPECT_EQ(p.maxGain, 40);
    // With a below 1 the maximum gain is a times the largest amplitude over the tail's: 0.9 * 600
    // / 411, about 1.314. Both extremes lie on trace 0, as adding t pulls negative samples towards
    // zero, and the highest positive one, 3 * 194 + 3 = 585, stays below 600.
    EXPECT_EQ(
        CCdpProcessToolbox::SecAutoSetParamStruct(&p, source.GprParamPtr(), 0.9, 1, 0, 0.01, &stats, 90, 250),
        -100);
    // the largest amplitude is |-3 * 200| at sample 0, the last sample's |-3 * 137|
    EXPECT_DOUBLE_EQ(p.maxGain, 0.9 * 600.0 / 411.0);
    CdpRelease(&raw);
    CdpRelease(&stats);
}

TEST(Corvel3AutoSec2, EqualSlopesKeepTheAttenuationReached) {
    // Flat amplitudes with a start gain at the maximum: the gained trace is flat whatever the attenuation,
    // so every round finds the same slope, below c, until the attenuation passes 500.
    CMemorySource source(4, 64, [](int32_t t, int32_t s) { return (s + t) % 2 ? 1000 : -1000; });
    ClvrDataPtr raw, stats;
    CdpClear(&raw);
    CdpClear(&stats);
    source.GetDataCdp(raw, nullptr, nullptr);
    CCdpProcessToolbox toolbox;
    ASSERT_TRUE(toolbox.GetDataMinMaxStats(stats, raw, false));
    Sec2GainParam p;
    EXPECT_EQ(CCdpProcessToolbox::SecAutoSetParamStruct(&p, source.GprParamPtr(), 10, 0.1, 0.5, 0.01, &stats,
                                                        90, 250),
              -100);
    // Interpolating between two equal slopes would divide by zero, so the result is first checked
    // to be a number at all.
    EXPECT_TRUE(std::isfinite(p.attenuation));
    EXPECT_NEAR(p.attenuation, 500, 0.02);
    EXPECT_EQ(p.startGain, 10);
    EXPECT_EQ(p.maxGain, 10);
    CdpRelease(&raw);
    CdpRelease(&stats);
}

/// Runs a stage's routine directly over (out, in).
int RunStage(const char* code, const char* text, ClvrDataPtr& out, ClvrDataPtr& in, CMemorySource& header) {
    // A new toolbox and stage for each run, so no parameter carries over from the run before.
    // Process is called without GetDataCdp, so the caller must have allocated out and pulled in
    // beforehand. The return value is the code from Process.
    CCdpProcessToolbox toolbox;
    CCdpProcess* stage = toolbox.GetProcess(Uid(code));
    stage->SetDataSource(&header);
    EXPECT_EQ(stage->SetParams(text), 0);
    return stage->Process(out, in, nullptr);
}

TEST(Corvel3Gains, EdgeCasesOfTheFormulas) {
    CMemorySource source(2, 40, [](int32_t t, int32_t s) { return t == 0 ? (s % 2 ? 400 : -400) : s - 20; });
    ClvrDataPtr in, out;
    CdpClear(&in);
    CdpClear(&out);
    source.GetDataCdp(in, nullptr, nullptr);
    ASSERT_TRUE(CdpAllocateCounts(&out, 2, 40, 2, 1, 0));
    // Reads the output by its fixed layout of 40 samples a trace, and looks up the data pointer at
    // each call, so it shows the latest run.
    auto at = [&](int t, int s) { return static_cast<const int16_t*>(out.view.data)[t * 40 + s]; };

    // CONST 100 turns +-400 into +-32767
    EXPECT_EQ(RunStage("CONST@", "GAIN@@=100", out, in, source), 0);
    EXPECT_EQ(at(0, 1), 32767);
    EXPECT_EQ(at(0, 0), -32767);
    EXPECT_EQ(at(1, 5), -1500);

    // AGC with a window under one sample: every sample alone, by min(G, 32767 / |s|)
    EXPECT_EQ(RunStage("AGC@@@", "WINDOW=0.1\nMAXGN@=30", out, in, source),
              0);                      // 1500*0.1/(250*0.2) = 3: h = 1
    source.Header().frequency = 2000;  // 1500*0.1/(2000*0.2) < 1: h = 0
    EXPECT_EQ(RunStage("AGC@@@", "WINDOW=0.1\nMAXGN@=30", out, in, source), 0);
    EXPECT_EQ(at(0, 1), 12000);  // 400 * 30
    EXPECT_EQ(at(1, 21), 30);    // 1 * min(30, 32767)
    // The limit 32767 / |s| has no value for a sample of 0, which has to come out as 0.
    EXPECT_EQ(at(1, 20), 0);
    EXPECT_EQ(RunStage("AGC@@@", "WINDOW=0.1\nMAXGN@=32767", out, in, source), 0);
    EXPECT_EQ(at(1, 25), 32767);  // 5 * 32767 / 5
    source.Header().frequency = 250;

    // SEC2 with S above 1: before z gain 1, from z to d - 1 gain S; the ramp starts at d
    source.Header().timeZero = 10;  // z = 9; pulse 6 ns = 30 samples: d = ceil(9 + 30) = 39
    EXPECT_EQ(RunStage("SECCGN", "ATTENU=0\nSTRTGN=3\nMAXGN@=500", out, in, source), 0);
    // Trace 1 holds s - 20: sample 8 keeps its -12, sample 9 turns -11 into -33 and sample 38
    // turns 18 into 54.
    EXPECT_EQ(at(1, 8), -12);
    EXPECT_EQ(at(1, 9), -33);
    EXPECT_EQ(at(1, 38), 54);
    EXPECT_EQ(at(1, 39), 3 * 19);  // x = 0 at d: S (1 + 0)

    // KTQ with a whole t0: g is exactly 1 at z
    EXPECT_EQ(RunStage("KTQGN@", "ALPHA@=1\nBETA@@=0.01", out, in, source), 0);
    EXPECT_EQ(at(1, 8), -12);  // copied
    const double K = 2 * 32767.0, Q = 32767.0;
    // 65534 * -11 / 32778 is about -21.99, which rounds to -22: a small sample is nearly doubled.
    // At 32767 the same formula gives back 32767, so full scale stays in range.
    EXPECT_EQ(at(1, 9), int16_t(std::floor(K * -11 / (11 + Q) + 0.5)));

    // A frequency or interval of 0 (or less) is refused as a missing header would be
    for (const auto& [f, dt] : {std::pair{0.0, 0.2}, {250.0, 0.0}, {-5.0, 0.2}, {250.0, -1.0}}) {
        source.Header().frequency = f;
        source.Header().sampleInterval = dt;
        EXPECT_EQ(RunStage("AGC@@@", "WINDOW=1.5", out, in, source), -201);
        EXPECT_EQ(RunStage("SECCGN", "ATTENU=5", out, in, source), -201);
        // KTQGN@ is asked only in the two cases with a bad interval; for a bad frequency this test
        // states nothing about it.
        if (dt <= 0) {
            EXPECT_EQ(RunStage("KTQGN@", "ALPHA@=1", out, in, source), -201);
        }
    }
    // CMemorySource has no call that brings the header back, so this check must come last.
    source.DropHeader();
    EXPECT_EQ(RunStage("CONST@", "GAIN@@=2", out, in, source), -201);
    CdpRelease(&in);
    CdpRelease(&out);
}

TEST(Corvel3Gains, WriteOnlyInsideTheirViews) {
    CMemorySource source(8, 64, [](int32_t t, int32_t s) { return (s - 30) * 40 + t * 3; });
    for (const char* code : {"CONST@", "AGC@@@", "SECCGN", "KTQGN@"}) {
        SCOPED_TRACE(code);
        // A request that reaches beyond the data on both ends of two axes is cut to the data.
        CProcessChain chain(&source);
        ASSERT_TRUE(chain.AddProcess(Uid(code), -1, false));
        ClvrDataPtr out;
        CdpClear(&out);
        // Each axis is stride, first, last, with both ends included. Samples -10 to 20 are cut to
        // 0 to 20, and traces 5 to 30 to 5 to 7, the source having 8 traces.
        const Clvr3DDataAxis request[3] = {{0, -10, 20}, {0, 5, 30}, {0, 0, 0}};
        EXPECT_EQ(chain.ResultData()->GetDataCdp(out, request, nullptr), 3);
        EXPECT_EQ(out.view.axes[0].first, 0);
        EXPECT_EQ(out.view.axes[0].last, 20);
        EXPECT_EQ(out.view.axes[1].first, 5);
        EXPECT_EQ(out.view.axes[1].last, 7);
        CdpRelease(&out);

        // An output view inside a larger block: the block outside the view keeps its sentinel, and an
        // output reaching beyond the input is narrowed (1).
        ClvrDataPtr in, block;
        CdpClear(&in);
        CdpClear(&block);
        source.GetDataCdp(in, nullptr, nullptr);
        ASSERT_TRUE(CdpAllocate(&block, 2, -5, 70, -2, 10, 0, 0, 0));
        // Taken while the view still covers the whole block, because the index below counts from
        // the block's first sample, trace -2 and sample -5.
        auto* b = static_cast<int16_t*>(block.view.data);
        // Samples -5 to 70 make 76 and traces -2 to 10 make 13.
        const int total = 76 * 13;
        std::fill(b, b + total, int16_t(12345));
        ClvrDataView view = block.view;
        view.axes[0] = {2, 3, 70};
        // The trace stride stays that of the block. Its rows are 76 samples apart even though the
        // view shows fewer of them.
        view.axes[1] = {block.view.axes[1].stride, 2, 10};
        ASSERT_TRUE(CdpSetView(&block, &view, 0));
        EXPECT_EQ(RunStage(code, "", block, in, source), 1);
        EXPECT_EQ(block.view.axes[0].first, 3);
        EXPECT_EQ(block.view.axes[0].last, 63);
        EXPECT_EQ(block.view.axes[1].last, 7);
        int inside = 0;
        for (int t = -2; t <= 10; ++t)
            for (int s = -5; s <= 70; ++s) {
                const bool written = s >= 3 && s <= 63 && t >= 2 && t <= 7;
                // Trace 2, sample 3, the first one written, is at 4 * 76 + 8 = 312.
                const int16_t v = b[(t + 2) * 76 + (s + 5)];
                if (!written) {
                    EXPECT_EQ(v, 12345) << t << "," << s;
                } else {
                    inside += v != 12345;
                }
            }
        // The written part has 61 * 6 = 366 samples. The bar is lower because a gained sample may
        // itself happen to be 12345.
        EXPECT_GT(inside, 250);
        CdpRelease(&block);
        CdpRelease(&in);
    }
}

}  // namespace
