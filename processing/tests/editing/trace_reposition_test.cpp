// Reposition Traces: each rule on the processing parameters and the trace-header positions, the recipe
// left alone for groups not selected, one-trace lines, and headers kept in feet.
#include <gtest/gtest.h>

#include <cstring>

#include "processing/editing/trace_reposition.h"
#include "processing/tests/fakes.h"

namespace CorvelTest {
namespace {

// Each test fills a descriptor with Params, configures a CTraceReposition on a synthetic line,
// runs it into an empty GprLineData and then checks the result in two places: the processing
// parameters and the position word in the trace headers. Both describe the same geometry, so a
// rule that moved one without the other would show up here.
class RepositionTest : public LineFixture {
protected:
    // With the defaults each group holds its keyword, so a test names the selector and the value
    // it cares about. The arguments are positional: to set the step, the three before it must be
    // spelled out.
    static FakeDescriptor Params(const std::string& selector, const std::string& start = "start",
                                 const std::string& end = "end", const std::string& length = "length",
                                 const std::string& step = "auto") {
        FakeDescriptor d;
        d.Set("Reposition using", selector, "start")
            .Set("Start Position", start, "start")
            .Set("End Position", end, "end")
            .Set("Length", length, "length")
            .Set("Step Size", step, "auto");
        return d;
    }
    // Copies the float at offset 4 of each trace header. Without a header view the result is
    // empty, so callers assert the size before they index into it.
    static std::vector<float> HeaderPositions(Orlo::GprLineData& line) {
        std::vector<float> out;
        auto view = line.TraceHeaders(nullptr);
        if (!view) return out;
        // TraceIdxLast is the index of the last trace, not one past it, hence the <=.
        for (long long t = line.TraceIdxBegin(); t <= line.TraceIdxLast(); ++t) {
            float v = 0;
            std::memcpy(&v, &(*view)[t][4], sizeof v);
            out.push_back(v);
        }
        return out;
    }
};

TEST_F(RepositionTest, EachRuleMovesParametersAndHeaders) {
    struct Case {
        const char* name;
        double step;  // of the line
        FakeDescriptor params;
        // In this table 0 means that the selected group still holds its keyword and nothing moves,
        // and 2 that the geometry changes. For "end" the step stays and the start becomes 10 - 9 *
        // 0.05 = 9.55. For "length" the start stays and the step becomes 3 / 9 with the sign of
        // the line's old step.
        int result;
        double start, newStep;
    };
    // 10 traces from 1.0: last trace index 9.
    const Case cases[] = {
        {"start kept", 0.05, Params("start"), 0, 1.0, 0.05},
        {"start", 0.05, Params("start", "2.5"), 2, 2.5, 0.05},
        {"end", 0.05, Params("end", "start", "10"), 2, 10 - 9 * 0.05, 0.05},
        {"length on a negative step", -0.05, Params("length", "start", "end", "3"), 2, 1.0, -3.0 / 9},
        {"length on a positive step", 0.05, Params("LENGTH", "start", "end", "3"), 2, 1.0, 3.0 / 9},
        {"step size", 0.05, Params("step size", "start", "end", "length", "0.1"), 2, 1.0, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 10;
        o.samples = 8;
        o.startPosition = 1.0;
        o.stepSize = c.step;
        const auto line = MakeLine("R", o);
        CTraceReposition r;
        FakeDescriptor d = c.params;
        ProcessParameterErrorInfo info;
        ASSERT_EQ(r.SetRunParameters(*line, Orlo::CExtent(*line), d, false, &info), c.result);
        Orlo::GprLineData dst(nullptr);
        ASSERT_EQ(r.Run(dst, nullptr, nullptr, 0), RESULT_WHOLE);
        const auto p = dst.GprProcessingParam();
        EXPECT_NEAR(p.TraceIdxZeroPos_m, c.start, 1e-12);
        EXPECT_NEAR(p.StepSize_m, c.newStep, 1e-12);
        // Exact equality is right here, since the old step is carried over and not computed again.
        EXPECT_EQ(r.PreviousStep(), c.step);
        const auto positions = HeaderPositions(dst);
        ASSERT_EQ(positions.size(), 10u);
        double pos = c.start;
        // The expected position is built up by repeated addition because the comparison is exact:
        // start + i * step can round differently in the last bit.
        for (int i = 0; i < 10; ++i, pos += c.newStep) EXPECT_EQ(positions[i], static_cast<float>(pos)) << i;
        if (std::string(c.name) == "end") {
            EXPECT_NEAR(positions[9], 10.0f, 1e-5);
        }
        EXPECT_EQ(SamplesOf(dst), SamplesOf(*line));
        // The source keeps its own parameters.
        EXPECT_EQ(line->GprProcessingParam().StepSize_m, c.step);
    }
}

TEST_F(RepositionTest, GroupsNotSelectedStayInTheRecipeAndAreIgnored) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 6;
    o.samples = 8;
    const auto line = MakeLine("G", o);
    CTraceReposition r;
    // The selector picks the end position, which is left on its keyword, while the other groups
    // hold real values. The result is therefore 0, and those values must come back as the same
    // text.
    auto d = Params("end", "5", "end", "2", "0.3");
    ProcessParameterErrorInfo info;
    EXPECT_EQ(r.SetRunParameters(*line, Orlo::CExtent(*line), d, false, &info), 0);
    std::string v;
    ASSERT_TRUE(d.GetParameterValue("Start Position", v));
    EXPECT_EQ(v, "5");
    ASSERT_TRUE(d.GetParameterValue("Length", v));
    EXPECT_EQ(v, "2");
    ASSERT_TRUE(d.GetParameterValue("Step Size", v));
    EXPECT_EQ(v, "0.3");
    for (const auto& p : r.Positions()) EXPECT_EQ(p.Type(), ePosNotApplicable);
}

// With one trace there are no intervals, so a length of 3 would have to be divided by 0 and is
// refused. An end position still works because it just shifts the line: 7.5 - 0 * step = 7.5.
TEST_F(RepositionTest, OneTraceLines) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 1;
    o.samples = 8;
    o.startPosition = 4;
    const auto line = MakeLine("ONE", o);
    {
        CTraceReposition r;
        auto d = Params("length", "start", "end", "3");
        ProcessParameterErrorInfo info;
        EXPECT_LT(r.SetRunParameters(*line, Orlo::CExtent(*line), d, false, &info), 0);
        EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
        EXPECT_EQ(info.Parameter(), "Length");
        Orlo::GprLineData dst(nullptr);
        // Run after a refused configuration must fail and not fall back on some default geometry.
        EXPECT_EQ(r.Run(dst, nullptr, nullptr, 0), RESULT_FAILED);
        std::string v;
        ASSERT_TRUE(d.GetParameterValue("Length", v));
        EXPECT_EQ(v, "3");
    }
    CTraceReposition r;
    auto d = Params("end", "start", "7.5");
    ProcessParameterErrorInfo info;
    ASSERT_EQ(r.SetRunParameters(*line, Orlo::CExtent(*line), d, false, &info), 2);
    Orlo::GprLineData dst(nullptr);
    ASSERT_EQ(r.Run(dst, nullptr, nullptr, 0), RESULT_WHOLE);
    const auto positions = HeaderPositions(dst);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0], 7.5f);
}

// Parameters are in metres while the headers of this line are in feet. The start of 3.048 m is
// 3.048 / 0.3048 = 10 ft, so the headers must read 10, 10.5, 11, 11.5 and 12.
TEST_F(RepositionTest, HeadersInFeetStayInFeet) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 5;
    o.samples = 8;
    o.positionUnits = "ft";
    o.stepSize = 0.5;  // feet
    const auto line = MakeLine("FT", o);
    const double stepMetres = line->GprProcessingParam().StepSize_m;
    ASSERT_NEAR(stepMetres, 0.5 * 0.3048, 1e-9);
    CTraceReposition r;
    auto d = Params("start", "3.048");  // metres: 10 ft
    ProcessParameterErrorInfo info;
    ASSERT_EQ(r.SetRunParameters(*line, Orlo::CExtent(*line), d, false, &info), 2);
    Orlo::GprLineData dst(nullptr);
    ASSERT_EQ(r.Run(dst, nullptr, nullptr, 0), RESULT_WHOLE);
    const auto positions = HeaderPositions(dst);
    ASSERT_EQ(positions.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(positions[i], 10 + 0.5 * i, 1e-4) << i;
}

}  // namespace
}  // namespace CorvelTest
