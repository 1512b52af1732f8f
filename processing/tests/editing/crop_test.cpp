// Crop and pad in time and along the line: the index rectangle each case resolves to, the samples and
// first-trace position of the result, the trace-header positions of the saved file, the refusals, and a
// source that never changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "processing/editing/crop/crop.h"
#include "processing/tests/fakes.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"

namespace CorvelTest {
namespace {

/// 12 traces of 200 samples, 0.1 ns apart, time zero at index 20, 0.05 m apart from 0 m.
class CropTest : public LineFixture {
protected:
    std::shared_ptr<Orlo::GprLineData> Line(const std::string& stem, double step = 0.05) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 12;
        o.samples = 200;
        o.timeWindow_ns = 20;
        o.timeZeroPt = 21;  // index 20
        o.stepSize = step;
        auto line = MakeLine(stem, o);
        line->SampleDeltaT_ns(0.1);
        line->TimeZeroIdx(20);
        line->StepSize_m(step);
        return line;
    }
    struct Outcome {
        int result = 0;
        ProcessParameterErrorInfo info;
        std::shared_ptr<ICorvelProcess> process;
        std::shared_ptr<Orlo::GprLineData> dst;
    };
    static Outcome Run(const std::string& name, const std::string& minimum, const std::string& maximum,
                       const Orlo::GprLineData& line) {
        Outcome out;
        out.process = ICorvelProcess::CreateCorvelProcess(name);
        EXPECT_TRUE(out.process);
        const bool time = name.find("Vertical") != std::string::npos;
        FakeDescriptor d;
        d.Set(time ? "Minimum Time" : "Minimum Position", minimum, "min");
        d.Set(time ? "Maximum Time" : "Maximum Position", maximum, "max");
        out.result = out.process->SetRunParameters(line, line, d, false, &out.info);
        if (out.result < 0) return out;
        out.dst = std::make_shared<Orlo::GprLineData>(nullptr);
        EXPECT_EQ(out.process->Run(*out.dst, nullptr, nullptr, 0), RESULT_WHOLE)
            << out.process->GetNoDataExplain();
        return out;
    }
    /// Every cell of `dst`: the source's sample where the source has that cell, else 0.
    static void ExpectCopyOrZero(const Orlo::IGprLineData& dst, const Orlo::IGprLineData& src) {
        const auto& o = *dst.data();
        const auto& s = *src.data();
        std::size_t wrong = 0;
        for (long long t = dst.TraceIdxBegin(); t <= dst.TraceIdxLast(); ++t)
            for (long long j = dst.SampleIdxBegin(); j <= dst.SampleIdxLast(); ++j) {
                const bool inside = t >= src.TraceIdxBegin() && t <= src.TraceIdxLast() &&
                                    j >= src.SampleIdxBegin() && j <= src.SampleIdxLast();
                wrong += o[t][j] != (inside ? s[t][j] : 0.0f);
            }
        EXPECT_EQ(wrong, 0u);
    }
    /// The positions in the trace headers of a saved line, read back from its trace file.
    std::vector<float> SavedPositions(const Orlo::GprLineData& line, const std::string& stem) {
        EXPECT_EQ(line.Save((scratch_ / stem).string(), nullptr), 0);
        const std::string bytes = Orlo::Testing::ReadFileBytes(scratch_ / (stem + ".DT1"));
        const std::size_t record = 128 + 2 * std::size_t(line.SampleCount());
        std::vector<float> out;
        for (std::size_t at = 0; at + record <= bytes.size(); at += record) {
            SDT1TraceHeader h;
            std::memcpy(&h, bytes.data() + at, sizeof h);
            out.push_back(h.Position);
        }
        return out;
    }
};

TEST_F(CropTest, CasesResolveToTheirRectangleAndCopyOrZeroEveryCell) {
    struct Case {
        const char* name;
        const char* minimum;
        const char* maximum;
        double step;
        long long traces[2], samples[2];
        double firstPosition;
    };
    const Case cases[] = {
        // Traces 2 (floor 2.4) to 7 (ceil 6.2); the first kept trace lies at 0.10 m.
        {"Crop Data - Horizontal", "0.12", "0.31", 0.05, {2, 7}, {0, 199}, 0.10},
        {"Crop Data - Horizontal", "min", "max", 0.05, {0, 11}, {0, 199}, 0.0},
        {"Crop Data - Horizontal", "-5", "50", 0.05, {0, 11}, {0, 199}, 0.0},  // clamped to the line
        {"Crop Data - Horizontal", "0.2", "0.2", 0.05, {4, 4}, {0, 199}, 0.20},
        {"Crop Data - Horizontal", "min", "max", -0.05, {0, 11}, {0, 199}, 0.0},
        // 20 zero traces before trace 0; the new first trace lies at -1 m.
        {"Pad Data - Horizontal", "-1", "max", 0.05, {-20, 11}, {0, 199}, -1.0},
        {"Pad Data - Horizontal", "-1", "1", 0.05, {-20, 20}, {0, 199}, -1.0},
        // With a falling step the same pad reaches one trace further at each end.
        {"Pad Data - Horizontal", "-1", "1", -0.05, {-21, 21}, {0, 199}, 1.05},
        {"Pad Data - Horizontal", "0.1", "0.2", 0.05, {0, 11}, {0, 199}, 0.0},  // the range only grows
        // 0 ns is index 20, 10 ns index 120, less one.
        {"Crop Data - Vertical", "0", "10", 0.05, {0, 11}, {20, 119}, 0.0},
        {"Crop Data - Vertical", "min", "max", 0.05, {0, 11}, {0, 199}, 0.0},
        {"Crop Data - Vertical", "-5", "30", 0.05, {0, 11}, {0, 199}, 0.0},  // past the last sample keeps it
        {"Crop Data - Vertical", "0", "17.95", 0.05, {0, 11}, {20, 198}, 0.0},  // short of one interval past
                                                                                // it
        {"Pad Data - Vertical", "-10", "max", 0.05, {0, 11}, {-80, 199}, 0.0},
        {"Pad Data - Vertical", "-10.07", "25", 0.05, {0, 11}, {-80, 270}, 0.0},  // -80.7 truncates to -80
        {"Pad Data - Vertical", "0", "5", 0.05, {0, 11}, {0, 199}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.minimum + " " + c.maximum + " step " +
                     std::to_string(c.step));
        const auto line = Line("L", c.step);
        const auto samplesBefore = SamplesOf(*line);
        const auto headerBefore = line->LegacyGprParam()->SaveBytes();
        const auto out = Run(c.name, c.minimum, c.maximum, *line);
        ASSERT_GE(out.result, 0) << out.info.Description();
        EXPECT_EQ(out.dst->TraceIdxBegin(), c.traces[0]);
        EXPECT_EQ(out.dst->TraceIdxLast(), c.traces[1]);
        EXPECT_EQ(out.dst->SampleIdxBegin(), c.samples[0]);
        EXPECT_EQ(out.dst->SampleIdxLast(), c.samples[1]);
        const auto p = out.dst->GprProcessingParam();
        EXPECT_NEAR(p.TraceIdxZeroPos_m, c.firstPosition, 1e-12);
        EXPECT_EQ(p.LastTraceIdx, double(c.traces[1] - c.traces[0]));
        EXPECT_EQ(p.StepSize_m, c.step);
        EXPECT_EQ(p.TimeZeroIdx, 20.0);
        ExpectCopyOrZero(*out.dst, *line);
        // The saved header counts follow the new extent.
        EXPECT_EQ(out.dst->LegacyGprParam()->GetGprParam()->NumTraces,
                  uint32_t(c.traces[1] - c.traces[0] + 1));
        EXPECT_EQ(out.dst->LegacyGprParam()->GetGprParam()->PtsPerTrace,
                  uint32_t(c.samples[1] - c.samples[0] + 1));
        // The source is untouched.
        EXPECT_EQ(SamplesOf(*line), samplesBefore);
        EXPECT_EQ(line->LegacyGprParam()->SaveBytes(), headerBefore);
        EXPECT_EQ(line->TraceIdxBegin(), 0);
        EXPECT_EQ(line->SampleIdxLast(), 199);
    }
}

TEST_F(CropTest, SavedTraceHeadersFollowTheStepFromTheNewFirstTrace) {
    const auto line = Line("H");
    struct Case {
        const char* name;
        const char* minimum;
        const char* maximum;
        double first;
        std::size_t count;
    };
    const Case cases[] = {
        {"Crop Data - Horizontal", "0.12", "0.31", 0.10, 6},
        {"Pad Data - Horizontal", "min", "0.9", 0.0, 19},
        // The traces padded in front of trace 0 continue the step backwards from the new first trace.
        {"Pad Data - Horizontal", "-1", "max", -1.0, 32},
        {"Pad Data - Horizontal", "-0.5", "0.9", -0.5, 29},
        {"Crop Data - Vertical", "0", "10", 0.0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = Run(c.name, c.minimum, c.maximum, *line);
        ASSERT_GE(out.result, 0);
        const auto positions = SavedPositions(*out.dst, "saved");
        ASSERT_EQ(positions.size(), c.count);
        for (std::size_t i = 0; i < positions.size(); ++i)
            EXPECT_NEAR(positions[i], c.first + 0.05 * double(i), 1e-5) << i;
    }
}

TEST_F(CropTest, KeptTraceHeadersAreTheSourcesOwn) {
    const auto line = Line("K");
    const auto out = Run("Crop Data - Horizontal", "0.12", "0.31", *line);
    ASSERT_GE(out.result, 0);
    const auto from = line->TraceHeaders(nullptr);
    const auto to = out.dst->TraceHeaders(nullptr);
    ASSERT_TRUE(from && to);
    for (long long t = 2; t <= 7; ++t) {
        // All but the position, which follows the new start.
        EXPECT_EQ(std::memcmp(&(*to)[t][0], &(*from)[t][0], 4), 0) << t;
        EXPECT_EQ(std::memcmp(&(*to)[t][8], &(*from)[t][8], 120), 0) << t;
    }
}

TEST_F(CropTest, InvertedOrEmptyRangesAreRefusedWithAMessage) {
    const auto line = Line("R");
    struct Case {
        const char* name;
        const char* minimum;
        const char* maximum;
        int result;
        const char* message;
    };
    const Case cases[] = {
        {"Crop Data - Vertical", "10", "5", -2,
         "Crop Data - Vertical: Incorrect range. Start must be less than end."},
        // Start and end on the same sample index.
        {"Crop Data - Vertical", "1.0", "1.05", -2,
         "Crop Data - Vertical: Incorrect range. Start must be less than end."},
        {"Pad Data - Vertical", "10", "5", -2,
         "Pad Data - Vertical: Incorrect range. Start must be less than end."},
        {"Crop Data - Horizontal", "0.4", "0.2", -2,
         "Crop Data - Horizontal: Incorrect range. Start can not be larger than end."},
        {"Pad Data - Horizontal", "0.4", "0.2", -1, "Minimum position must be less than Maximum position"},
        {"Pad Data - Horizontal", "0.4", "0.4", -1, "Minimum position must be less than Maximum position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.minimum + " " + c.maximum);
        const auto out = Run(c.name, c.minimum, c.maximum, *line);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.info.Description(), c.message);
        // A refusal is shown to the user, never passed over.
        EXPECT_EQ(out.info.Severity(), Orlo::SEVERITY_ERROR);
        EXPECT_FALSE(out.process->IsValid());
    }
}

TEST_F(CropTest, ValidationThatFailsKeepsThePreviousRectangle) {
    const auto line = Line("V");
    for (const char* name : {"Crop Data - Vertical", "Pad Data - Horizontal", "Crop Data - Horizontal"}) {
        SCOPED_TRACE(name);
        const bool time = std::string(name).find("Vertical") != std::string::npos;
        const std::string lo = time ? "Minimum Time" : "Minimum Position",
                          hi = time ? "Maximum Time" : "Maximum Position";
        auto p = ICorvelProcess::CreateCorvelProcess(name);
        auto& crop = dynamic_cast<CCrop&>(*p);
        FakeDescriptor good;
        good.Set(lo, time ? "0" : "0.12", "min").Set(hi, time ? "10" : "0.31", "max");
        ProcessParameterErrorInfo info;
        ASSERT_GE(p->Validate(*line, *line, good, info), 0) << info.Description();
        const CCrop before = crop;
        FakeDescriptor bad;
        bad.Set(lo, "0.4", "min").Set(hi, "0.2", "max");
        EXPECT_LT(p->Validate(*line, *line, bad, info), 0);
        EXPECT_TRUE(p->IsValid());
        EXPECT_EQ(crop.FirstTrace(), before.FirstTrace());
        EXPECT_EQ(crop.LastTrace(), before.LastTrace());
        EXPECT_EQ(crop.FirstSample(), before.FirstSample());
        EXPECT_EQ(crop.LastSample(), before.LastSample());
        EXPECT_EQ(crop.TimeStart().Type(), before.TimeStart().Type());
        EXPECT_EQ(crop.TraceStart().Type(), before.TraceStart().Type());
        EXPECT_EQ(crop.TraceEnd().Type(), before.TraceEnd().Type());
    }
}

TEST_F(CropTest, ParameterCountsAndUnreadableValues) {
    const auto line = Line("P");
    // Two boundaries read, two resolved.
    EXPECT_EQ(Run("Crop Data - Vertical", "0", "10", *line).result, 4);
    EXPECT_EQ(Run("Pad Data - Vertical", "min", "max", *line).result, 4);
    EXPECT_EQ(Run("Pad Data - Horizontal", "-1", "max", *line).result, 4);
    EXPECT_EQ(Run("Crop Data - Horizontal", "0.12", "0.31", *line).result, 4);
    // A value that is no number is not counted and stands for the line's own end.
    const auto out = Run("Crop Data - Horizontal", "0.12", "far", *line);
    EXPECT_EQ(out.result, 2);
    ASSERT_TRUE(out.dst);
    EXPECT_EQ(out.dst->TraceIdxBegin(), 2);
    EXPECT_EQ(out.dst->TraceIdxLast(), 11);
    const auto time = Run("Crop Data - Vertical", "soon", "10", *line);
    EXPECT_EQ(time.result, 3);
    ASSERT_TRUE(time.dst);
    EXPECT_EQ(time.dst->SampleIdxBegin(), 0);
    EXPECT_EQ(time.dst->SampleIdxLast(), 119);
}

TEST_F(CropTest, LinesWithoutUsableTimingOrStepAreRefused) {
    auto line = Line("T");
    line->SampleDeltaT_ns(0);
    auto out = Run("Crop Data - Vertical", "0", "10", *line);
    EXPECT_EQ(out.result, ICorvelProcess::BAD_SOURCE_DATA);
    EXPECT_EQ(out.info.Severity(), Orlo::SEVERITY_ERROR);
    // The keywords need no timing.
    EXPECT_GE(Run("Crop Data - Vertical", "min", "max", *line).result, 0);
    line = Line("S");
    line->StepSize_m(0);
    for (const char* name : {"Crop Data - Horizontal", "Pad Data - Horizontal"}) {
        out = Run(name, "-1", "1", *line);
        EXPECT_EQ(out.result, ICorvelProcess::BAD_SOURCE_DATA) << name;
    }
    // A pad far beyond what an index can hold is refused, not wrapped around.
    line = Line("F", 1e-6);
    EXPECT_EQ(Run("Pad Data - Horizontal", "-100000", "max", *line).result, -2);
}

TEST_F(CropTest, PositionValueComparisons) {
    CPositionValue unset;
    EXPECT_EQ(unset.Type(), ePosUnset);
    EXPECT_EQ(int(ePosUnset), 0);
    EXPECT_TRUE(std::isnan(unset.Value()));
    CPositionValue a(ePosMin);
    EXPECT_TRUE(a == ePosMin);
    a = 2.5;
    EXPECT_TRUE(a == ePosValue);
    EXPECT_TRUE(a == 2.5);
    a = ePosMax;  // the kind only
    EXPECT_EQ(a.Value(), 2.5);
    EXPECT_FALSE(a == 2.5);
    const CPositionValue b(2.5, ePosValue), c(1.0, ePosValue), d(7.0, ePosMin);
    EXPECT_TRUE(b == CPositionValue(2.5, ePosMax));  // the other's kind is not looked at
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(b > c);
    EXPECT_FALSE(c > b);
    EXPECT_FALSE(d > c);  // a keyword is never greater
    EXPECT_FALSE(b > b);
}

}  // namespace
}  // namespace CorvelTest
