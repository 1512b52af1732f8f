// The operations on separated-antenna and CMP lines. Normal moveout correction: the identity (but the last
// sample) without separation, the stretch of a separated line measured on a ramp, the header it writes,
// the whole line whatever extent was asked for, and lines whose timing cannot size the stretch. Semblance
// analysis: its trial velocities through a recording migration, the average and the header it writes,
// the lines and velocities it refuses, and its absence from the factory.
#include <gtest/gtest.h>

#include <cmath>

#include "processing/framework/catalogue.h"
#include "processing/operations/nmo_correct.h"
#include "processing/operations/semblance.h"
#include "processing/tests/filter_run_p.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/gprparam.h"

namespace CorvelTest {
namespace {

// Runs the normal moveout correction and the semblance analysis over synthetic lines and compares
// result codes, samples, headers and error texts with values worked out here. The moveout tests
// create the process by name, let it describe its own parameters and then override the velocity.
// The semblance tests construct CSemblance directly and mostly hand it a migration function that
// records its calls. Those records are static and outlive a test, so they are cleared before each
// run that reads them.
class NmoTest : public LineFixture {
protected:
    // The process fills the descriptor with its own parameters first, so a test replaces only the
    // velocity and keeps the process's other settings.
    static FakeDescriptor Velocity(const std::string& v) {
        FakeDescriptor d;
        ICorvelProcess::CreateCorvelProcess(CNMO_Correct::Name())->GetProcessDescription(d);
        d.Set("Velocity", v);
        return d;
    }
};

TEST_F(NmoTest, WithoutSeparationEverySampleButTheLastStays) {
    auto o = Line250(40, 300);
    o.antennaSeparation = 0;
    const auto line = MakeLine("N0", o);
    const double t0 = line->GprProcessingParam().TimeZeroIdx;
    auto run = RunByName(CNMO_Correct::Name(), Velocity("0.10"), *line);
    // The result counts as clipped even though nothing is stretched, since the last sample of each
    // trace is zeroed.
    ASSERT_EQ(run.result, RESULT_CLIPPED);
    const auto in = SamplesOf(*line), out = SamplesOf(*run.dst);
    ASSERT_EQ(in.size(), out.size());
    for (std::size_t t = 0; t < 40; ++t)
        for (std::size_t s = 0; s < 300; ++s)
            ASSERT_EQ(out[t * 300 + s], s == 299 ? 0.0f : in[t * 300 + s]) << t << " " << s;
    EXPECT_EQ(run.dst->GprProcessingParam().TimeZeroIdx, t0);
    EXPECT_EQ(run.dst->GprProcessingParam().AntennaSeparation_m, 0);
}

TEST_F(NmoTest, ASeparatedLineIsStretchedToCoincidentTimes) {
    // 1 m at 0.1 ns and 0.1 m/ns: the air delay is 1000 / (100 x 0.3) = 33.3 samples, the ground offset
    // 100 samples. Time zero at sample 60 moves to 26.67.
    auto o = Line250(12, 400);
    // 40 ns over 400 samples gives the 0.1 ns interval that the numbers above rest on.
    o.timeWindow_ns = 40;
    o.antennaSeparation = 1;
    // The option counts from one and the header index from zero, so 61 becomes 60.
    o.timeZeroPt = 61;
    const auto line = MakeLine("N1", o);
    ASSERT_DOUBLE_EQ(line->GprProcessingParam().TimeZeroIdx, 60);
    // Each sample holds its own index, so an output value tells directly which source position it
    // was read from.
    Fill(*line, [](long long, long long s) { return double(s); });
    auto run = RunByName(CNMO_Correct::Name(), Velocity("0.10"), *line);
    ASSERT_EQ(run.result, RESULT_CLIPPED);
    // The time zero is read back from the output header, so the branch between unstretched and
    // stretched samples below falls where the process put it.
    const double h = run.dst->GprProcessingParam().TimeZeroIdx;
    EXPECT_NEAR(h, 60 - 1000.0 / 30, 1e-4);
    EXPECT_EQ(run.dst->GprProcessingParam().AntennaSeparation_m, 0);
    EXPECT_DOUBLE_EQ(line->GprProcessingParam().AntennaSeparation_m, 1);
    // On a ramp the output is the source position itself: i above time zero, the hyperbola below it,
    // and 0 where that falls past the last but one sample.
    const auto out = SamplesOf(*run.dst);
    int stretched = 0, cut = 0;
    for (std::size_t t = 0; t < 12; ++t)
        for (int i = 0; i < 400; ++i) {
            // 100 is the ground offset in samples: 1 m at 0.1 m/ns takes 10 ns. With h = 26.67,
            // output sample 100 lies 73.33 below time zero and reads from 26.67 + sqrt(10000 +
            // 5377.8) = 150.67.
            const double v = i < h ? i : h + std::sqrt(100.0 * 100.0 + (i - h) * (i - h));
            const float got = out[t * 400 + std::size_t(i)];
            if (v < 399 && i < 399) {
                ASSERT_NEAR(got, v, 2e-3 * v + 1e-3) << t << " " << i;
                // Counts only samples at or below time zero, so that the check after the loop
                // proves the hyperbola was exercised and not just the identity above it.
                stretched += i >= h;
            } else {
                ASSERT_EQ(got, 0.0f) << t << " " << i;
                ++cut;
            }
        }
    EXPECT_GT(stretched, 0);
    // More than 12 means that more than the last sample of each of the 12 traces was cut. The
    // hyperbola passes 399 from sample 386 on, which gives 14 zeros per trace.
    EXPECT_GT(cut, 12);
}

TEST_F(NmoTest, TheWholeLineIsCorrectedWhateverExtentWasAsked) {
    const auto line = MakeLine("N2", Line250(30, 200));
    // Bounds are inclusive: traces 5 to 9 and samples 20 to 80. The output must still have all 30
    // traces and 200 samples.
    const Orlo::CExtent part(5, 9, 20, 80);
    auto run = RunByName(CNMO_Correct::Name(), Velocity("0.12"), *line, &part);
    ASSERT_EQ(run.result, RESULT_CLIPPED);
    EXPECT_EQ(run.dst->TraceCount(), 30);
    EXPECT_EQ(run.dst->SampleCount(), 200);
    EXPECT_DOUBLE_EQ(dynamic_cast<const CNMO_Correct&>(*run.process).Velocity(), 0.12);
}

TEST_F(NmoTest, ALineBasedAwayFromZeroGivesTheSameSection) {
    const auto line = MakeLine("N4", Line250(10, 120));
    const auto shifted = Shifted(*line, -3, -7);
    auto p = shifted->GprProcessingParam();
    // Time zero is an index on the sample axis, so it has to move with the samples. Left alone, it
    // would point 7 samples later in the trace and the stretch would differ.
    p.TimeZeroIdx -= 7;
    shifted->GprProcessingParam(p);
    auto plain = RunByName(CNMO_Correct::Name(), Velocity("0.10"), *line);
    auto moved = RunByName(CNMO_Correct::Name(), Velocity("0.10"), *shifted);
    ASSERT_EQ(moved.result, RESULT_CLIPPED);
    // Samples must agree exactly, while the time zero written to the header keeps the shift of 7.
    EXPECT_EQ(SamplesOf(*moved.dst), SamplesOf(*plain.dst));
    EXPECT_NEAR(moved.dst->GprProcessingParam().TimeZeroIdx, plain.dst->GprProcessingParam().TimeZeroIdx - 7,
                1e-5);
}

TEST_F(NmoTest, LinesWithoutAUsableIntervalAreRefused) {
    const auto line = MakeLine("N3", Line250(5, 50));
    auto p = line->GprProcessingParam();
    // The separation and the velocity are turned into samples by dividing by this interval, so
    // zero leaves the stretch without a size.
    p.SampleDeltaT_ns = 0;
    line->GprProcessingParam(p);
    auto run = RunByName(CNMO_Correct::Name(), Velocity("0.10"), *line);
    EXPECT_EQ(run.set, ICorvelProcess::BAD_SOURCE_DATA);
    EXPECT_EQ(run.info.Parameter(), "Data");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(run.info.Description().rfind("Normal Moveout Correction: ", 0), 0u) << run.info.Description();
}

/// What the migration was asked for; each call fills its output with the velocity (m/us).
struct MigrationCalls {
    // Kept in a function static because the migration is passed as a plain function pointer and
    // has no object to record into.
    static std::vector<double>& Velocities() {
        static std::vector<double> v;
        return v;
    }
    static std::vector<double>& TimeZeros() {
        static std::vector<double> t;
        return t;
    }
    static void Migrate(float* out, const float*, unsigned traces, unsigned samples, double t0, double,
                        double, double v, int taper, int scaling) {
        EXPECT_EQ(taper, 1);
        EXPECT_EQ(scaling, 1);
        Velocities().push_back(v);
        TimeZeros().push_back(t0);
        // A constant section per trial makes the average over all trials equal to the mean of the
        // velocities, which the test can compute on its own.
        std::fill_n(out, std::size_t(traces) * samples, float(v));
    }
};

class SemblanceTest : public LineFixture {
protected:
    std::shared_ptr<Orlo::GprLineData> Cmp(const std::string& mode = "CMP") {
        auto o = Line250(8, 64);
        o.surveyMode = mode;
        return MakeLine("S" + mode, o);
    }
    static FakeDescriptor Velocities(const std::string& minimum, const std::string& maximum) {
        FakeDescriptor d;
        CSemblance(&MigrationCalls::Migrate).GetProcessDescription(d);
        return d.Set("Minimum Velocity", minimum).Set("Maximum Velocity", maximum);
    }
    struct Outcome {
        int set = 0;
        ProcessParameterErrorInfo info;
        EResult result = RESULT_FAILED;
        Orlo::GprLineData dst{nullptr};
    };
    // Run is called even when the parameters were refused, so a test can also see that a refused
    // process fails. The initial result in the outcome is therefore overwritten in either case.
    static void Run(Outcome& o, const Orlo::GprLineData& line, FakeDescriptor d) {
        MigrationCalls::Velocities().clear();
        MigrationCalls::TimeZeros().clear();
        CSemblance process(&MigrationCalls::Migrate);
        o.set = process.SetRunParameters(line, line, d, false, &o.info);
        o.result = process.Run(o.dst, nullptr, nullptr, 0);
    }
};

TEST_F(SemblanceTest, TheDefaultsRunFiftyNineTrialsAndAverageThem) {
    const auto line = Cmp();
    Outcome o;
    Run(o, *line, Velocities("0.01", "0.3"));
    ASSERT_GE(o.set, 0) << o.info.Description();
    ASSERT_EQ(o.result, RESULT_WHOLE);
    const auto& v = MigrationCalls::Velocities();
    // From 0.01 to 0.3 in steps of 0.005 there are 58 steps and so 59 trials, both ends included.
    ASSERT_EQ(v.size(), 59u);
    // The parameters are in m/ns and the migration takes m/us, so 0.01 arrives as 10.
    EXPECT_NEAR(v.front(), 10, 1e-4);
    EXPECT_NEAR(v.back(), 299.9999, 1e-3);
    // Time zero one past its index.
    EXPECT_EQ(MigrationCalls::TimeZeros().front(), line->GprProcessingParam().TimeZeroIdx + 1);
    double mean = 0;
    // Each velocity is narrowed to float as the recording migration does when it fills its output,
    // so the mean carries the same rounding.
    for (double x : v) mean += float(x);
    mean /= 59;
    for (float x : SamplesOf(o.dst)) ASSERT_NEAR(x, mean, 1e-3);
    // The trace axis reads as velocity; the header gains exactly two comments.
    const auto p = o.dst.GprProcessingParam();
    // The step and the start have passed through single precision, so they equal the widened
    // floats and not the double literals 0.005 and 0.01.
    EXPECT_DOUBLE_EQ(p.StepSize_m, double(0.005f));
    EXPECT_DOUBLE_EQ(p.TraceIdxZeroPos_m, double(0.01f));
    EXPECT_NEAR(p.LastTraceIdx, 58, 1e-5);
    const auto header = o.dst.LegacyGprParam();
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->GetGprParam()->CmpAnalyzed);
    // The number of comments in the source header is also the index of the first comment the
    // analysis appends.
    const auto before =
        std::distance(line->LegacyGprParam()->CommentsBegin(), line->LegacyGprParam()->CommentsEnd());
    ASSERT_EQ(std::distance(header->CommentsBegin(), header->CommentsEnd()), before + 2);
    EXPECT_STREQ(header->GetComment(unsigned(before)), "SIGNAL SATURATION NOT NEEDED.");
    EXPECT_STREQ(header->GetComment(unsigned(before + 1)),
                 "STACKED AMPLITUDE CMP VELOCITY ANALYSIS DONE USING TRACES 1 to 8");
    // The output header must be a separate copy, or marking it as analyzed would also mark the
    // source.
    EXPECT_FALSE(line->LegacyGprParam()->GetGprParam()->CmpAnalyzed);
}

TEST_F(SemblanceTest, TheDefaultRunsTheMigrationsEarlierRoutine) {
    const auto line = Cmp();
    CSemblance process;
    FakeDescriptor d;
    process.GetProcessDescription(d);
    d.Set("Minimum Velocity", "0.05").Set("Maximum Velocity", "0.1");
    ProcessParameterErrorInfo info;
    ASSERT_GE(process.SetRunParameters(*line, *line, d, false, &info), 0) << info.Description();
    Orlo::GprLineData dst(nullptr);
    ASSERT_EQ(process.Run(dst, nullptr, nullptr, 0), RESULT_WHOLE);
    const auto samples = SamplesOf(dst);
    // Both checks are needed: an all-zero section is finite, and a NaN passes the comparison with
    // 0.
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](float x) { return x != 0; }));
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](float x) { return std::isfinite(x); }));
}

TEST_F(SemblanceTest, EqualVelocitiesGiveAnAllZeroSection) {
    const auto line = Cmp();
    Outcome o;
    Run(o, *line, Velocities("0.1", "0.1"));
    ASSERT_GE(o.set, 0) << o.info.Description();
    ASSERT_EQ(o.result, RESULT_WHOLE);
    // An empty velocity range is accepted, but no trial is run, so there is nothing to average and
    // the section stays zero.
    EXPECT_TRUE(MigrationCalls::Velocities().empty());
    for (float x : SamplesOf(o.dst)) ASSERT_EQ(x, 0.0f);
}

TEST_F(SemblanceTest, LinesAndVelocitiesItRefuses) {
    // Each case breaks one rule only. In the last one the maximum is above the minimum, so it is
    // the sign of the minimum that is refused.
    const struct {
        const char* mode;
        const char* minimum;
        const char* maximum;
        const char* message;
    } cases[] = {
        {"Reflection", "0.01", "0.3", ": Invalid input data. Line must be collected in CMP Survey Mode"},
        {"CMP", "0.2", "0.1", ": Invalid input data. Max velocity must be greater than Min velocity"},
        {"CMP", "-0.1", "0.1", ": Invalid input data. Velocity must be greater than 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto line = Cmp(c.mode);
        Outcome o;
        Run(o, *line, Velocities(c.minimum, c.maximum));
        EXPECT_EQ(o.set, ICorvelProcess::BAD_SOURCE_DATA);
        EXPECT_EQ(o.info.Parameter(), "Data");
        EXPECT_EQ(o.info.Description(), std::string("Semblance Analysis") + c.message);
        EXPECT_EQ(o.info.Severity(), Orlo::SEVERITY_ERROR);
        EXPECT_EQ(o.result, RESULT_FAILED);
        // The refusal comes before any migration call.
        EXPECT_TRUE(MigrationCalls::Velocities().empty());
    }
}

TEST(Semblance, IsNotInTheFactoryNorTheCatalogue) {
    EXPECT_FALSE(ICorvelProcess::CreateCorvelProcess(CSemblance::Name()));
    for (const auto& e : Catalogue()) EXPECT_NE(e.definition.name, CSemblance::Name());
    EXPECT_EQ(CSemblance::Definition().category, "Operations");
    EXPECT_EQ(CSemblance::Definition().shortname, "Semblance");
    EXPECT_EQ(CSemblance::ParameterRows()[0].name, "Minimum Velocity");
    EXPECT_EQ(CSemblance::ParameterRows()[1].default_value, "0.3");
    // A row with an empty name follows the two velocities.
    EXPECT_TRUE(CSemblance::ParameterRows()[2].name.empty());
}

}  // namespace
}  // namespace CorvelTest
