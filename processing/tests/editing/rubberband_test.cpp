// Marker-based trace interpolation: the optimum spacing from the markers' fiducials, the count of traces
// the gaps need, and the destination extent a run sets.
#include <gtest/gtest.h>

#include <cfloat>

#include "processing/editing/rubberband.h"
#include "processing/tests/fakes.h"

namespace CorvelTest {
namespace {

class RubberbandTest : public LineFixture {
protected:
    std::shared_ptr<Orlo::GprLineData> Marked(std::map<uint32_t, std::string> fiducials) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 200;
        o.samples = 16;
        o.fiducials = std::move(fiducials);
        return MakeLine("R", o);
    }
};

TEST_F(RubberbandTest, CountsOfTheMarkerGaps) {
    EXPECT_EQ(CRubberband({0, 10, 20}, 0.5).InterpolatedTraceCount(0.5), 40);
    // Each gap is rounded half up on its own.
    EXPECT_EQ(CRubberband({0, 1.25, 2.5}).InterpolatedTraceCount(0.5), 6);
    EXPECT_EQ(CRubberband({5}).InterpolatedTraceCount(0.5), 0);
    EXPECT_EQ(CRubberband().InterpolatedTraceCount(0.5), 0);
    // A spacing that is no positive number counts nothing instead of dividing by it.
    EXPECT_EQ(CRubberband({0, 10}).InterpolatedTraceCount(0), 0);
    EXPECT_EQ(CRubberband({0, 10}).InterpolatedTraceCount(-1), 0);
}

TEST_F(RubberbandTest, TheOptimumStepIsTheSmallestGapPerTrace) {
    // Other fiducials in between are passed over; a name must match exactly.
    const auto line = Marked({{20, "X"}, {50, "F1"}, {60, "F10"}, {150, "F2"}});
    EXPECT_DOUBLE_EQ(CRubberband({0, 10, 20}).GetOptimumStepSize(*line), 0.1);
    // A marker without a fiducial limits nothing; without markers nothing limits the step.
    EXPECT_DOUBLE_EQ(CRubberband({0, 10, 20, 30}).GetOptimumStepSize(*line), 0.1);
    EXPECT_EQ(CRubberband({0, 10}).GetOptimumStepSize(*Marked({})), DBL_MAX);
    EXPECT_EQ(CRubberband().GetOptimumStepSize(*line), DBL_MAX);
}

TEST_F(RubberbandTest, RunSizesTheDestinationAndWritesNoSamples) {
    const auto line = Marked({{50, "F1"}, {150, "F2"}});
    {
        // The step worked out from the markers: 0.1 m, 100 + 100 traces.
        Orlo::GprLineData dst(nullptr);
        EXPECT_EQ(CRubberband({0, 10, 20}).Run(dst, *line, nullptr, nullptr, 0), RESULT_WHOLE);
        EXPECT_EQ(dst.TraceIdxBegin(), 0);
        EXPECT_EQ(dst.TraceIdxLast(), 200);
        EXPECT_EQ(dst.SampleCount(), 16);
    }
    {
        Orlo::GprLineData dst(nullptr);
        EXPECT_EQ(CRubberband({0, 10, 20}, 0.5).Run(dst, *line, nullptr, nullptr, 0), RESULT_WHOLE);
        EXPECT_EQ(dst.TraceIdxLast(), 40);
        for (float v : SamplesOf(dst)) ASSERT_EQ(v, 0.0f);
    }
    {
        // No fiducial for the markers: no step limits the count, which stays 0.
        Orlo::GprLineData dst(nullptr);
        EXPECT_EQ(CRubberband({0, 10}).Run(dst, *Marked({}), nullptr, nullptr, 0), RESULT_WHOLE);
        EXPECT_EQ(dst.TraceCount(), 1);
    }
    {
        // A count no extent can hold is refused rather than allocated.
        Orlo::GprLineData dst(nullptr);
        EXPECT_EQ(CRubberband({0, 1e12}, 1e-3).Run(dst, *line, nullptr, nullptr, 0), RESULT_FAILED);
    }
}

}  // namespace
}  // namespace CorvelTest
