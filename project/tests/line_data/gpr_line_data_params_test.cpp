// Processing parameters and their mapping onto the header.
#include <cmath>

#include "project/tests/line_fixture.h"
#include "utils/core/orlo_error.h"
#include "utils/gpr/gpr_desati.h"
#include "utils/gpr/gprparam.h"

using namespace LineTest;
using Orlo::GprLineData;
using Orlo::SGprProcessingParam;
using Orlo::Testing::SyntheticLineOptions;

namespace {
/// Counts the moves of the database positions.
class CountingLine : public GprLineData {
public:
    CountingLine() : GprLineData(nullptr) {}
    int resets = 0;

protected:
    // Stands in for the base class's position update: nothing is moved, and success is reported.
    bool Reset2PointPositions() override {
        ++resets;
        return true;
    }
};
}  // namespace

TEST_F(LineDataTest, ParametersMapOntoTheHeader) {
    struct Case {
        const char* unit;
        double step, start, separation;  // in the header's unit
        double factor;                   // metres per unit
    };
    // The header keeps its own unit while the accessors speak metres, so the 0.1 ft step must read
    // as 0.03048 m.
    const Case cases[] = {{"m", 0.05, 2.0, 1.0, 1.0}, {"ft", 0.1, 3.0, 2.0, 0.3048}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        SyntheticLineOptions o;
        o.positionUnits = c.unit;
        o.stepSize = c.step;
        o.startPosition = c.start;
        o.antennaSeparation = c.separation;
        o.timeZeroPt = 12;
        o.traces = 20;
        o.samples = 100;
        o.timeWindow_ns = 50;
        Write("P", o);
        const auto line = Loaded("P");
        const auto& record = *line->LegacyGprParam()->GetGprParam();
        EXPECT_NEAR(line->StepSize_m(), c.step * c.factor, 1e-12);
        EXPECT_NEAR(line->TraceIdxZeroPos_m(), c.start * c.factor, 1e-12);
        EXPECT_NEAR(line->AntennaSeparation_m(), c.separation * c.factor, 1e-12);
        // The header counts the time-zero point from 1, the accessor from 0: point 12 is index 11.
        EXPECT_EQ(line->TimeZeroIdx(), 11);
        EXPECT_EQ(line->LastTraceIdx(), 19);
        // The window is divided by the number of samples, not of gaps between them: 50 / 100.
        EXPECT_DOUBLE_EQ(line->SampleDeltaT_ns(), 0.5);
        EXPECT_EQ(line->Freq_MHz(), 250);
        EXPECT_EQ(line->TimeWindow_ns(), 50);

        line->StepSize_m(0.3048);
        // The setter takes metres and stores the header's unit: 0.3048 m becomes 1 in the feet
        // case.
        EXPECT_NEAR(record.StepSizeUsed.value, 0.3048 / c.factor, 1e-12);
        EXPECT_EQ(record.StepSizeUsed.units, line->LegacyGprParam()->GetGprParam()->StartPosition.units);
        line->TimeZeroIdx(0);
        EXPECT_EQ(record.TimeZeroPt, 1);
        // The fraction is dropped, not rounded: 99.7 gives 100 traces, where rounding the index to
        // 100 first would give 101.
        line->LastTraceIdx(99.7);
        EXPECT_EQ(record.NumTraces, 100u);
        line->SampleDeltaT_ns(0.25);
        EXPECT_EQ(record.TimeWindow_ns, 50);  // the window is its own value
        // A last index of -1 stores a count of zero; reading it back subtracts 1 in unsigned
        // 32-bit arithmetic, hence 4294967295 and not -1.
        line->LastTraceIdx(-1);
        EXPECT_EQ(line->LastTraceIdx(), 4294967295.0);
    }
}

// Parameters read in metres and set again come back to the header's own unit without binary noise: a
// separation of 0.25 ft is 0.0762 m both ways, and the saved header (in feet, as read) says 0.25.
TEST_F(LineDataTest, ParametersSetAgainAreSavedWithTheirOwnDecimals) {
    SyntheticLineOptions o;
    o.positionUnits = "ft";
    o.antennaSeparation = 0.25;
    o.traces = 10;
    o.samples = 64;
    Write("F", o);
    const auto line = Loaded("F");
    // Reading the record converts feet to metres and setting it converts back, so this one line
    // makes the full round trip.
    line->GprProcessingParam(line->GprProcessingParam());
    EXPECT_EQ(line->LegacyGprParam()->GetGprParam()->AntennaSeparation.value, 0.25);
    ASSERT_EQ(line->Save("F_p", nullptr), 0);
    const std::string hd = Orlo::Testing::ReadFileBytes(scratch_ / "F_p.HD");
    // The line breaks on both sides pin the whole line, so extra digits after 0.25 would not
    // match.
    EXPECT_NE(hd.find("\r\nANTENNA SEPARATION = 0.25\r\n"), std::string::npos) << hd;
}

TEST_F(LineDataTest, RecordSetterMovesPositionsOnlyOnChange) {
    SyntheticLineOptions o;
    o.traces = 20;
    o.samples = 100;
    Write("P", o);
    CountingLine line;
    ASSERT_EQ(line.Load("P"), 0);
    SGprProcessingParam p = line.GprProcessingParam();
    p.SampleDeltaT_ns = 0.2;
    p.TimeZeroIdx = 3;
    line.GprProcessingParam(p);
    // The count starts at construction, so zero here covers Load as well as a set that changes
    // time values only.
    EXPECT_EQ(line.resets, 0);
    // Setting the whole record brings the window along, to 20 ns, whereas the SampleDeltaT_ns
    // setter alone leaves it as it was.
    EXPECT_DOUBLE_EQ(line.TimeWindow_ns(), 100 * 0.2);
    EXPECT_EQ(line.TimeZeroIdx(), 3);

    for (double SGprProcessingParam::*field :
         {&SGprProcessingParam::StepSize_m, &SGprProcessingParam::TraceIdxZeroPos_m,
          &SGprProcessingParam::LastTraceIdx}) {
        // Read afresh on each pass, so exactly one field differs from what the line holds and
        // accounts for the one extra call.
        SGprProcessingParam q = line.GprProcessingParam();
        q.*field += 1;
        const int before = line.resets;
        line.GprProcessingParam(q);
        EXPECT_EQ(line.resets, before + 1);
        EXPECT_DOUBLE_EQ(line.GprProcessingParam().*field, q.*field);
    }
}

TEST_F(LineDataTest, AccessorsWithoutHeader) {
    GprLineData line(nullptr);
    // The step getter is the exception: without a header it returns NaN, while its setter and the
    // other calls below throw.
    EXPECT_TRUE(std::isnan(line.StepSize_m()));
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"StepSize_m", [&] { line.StepSize_m(1.0); }},
        {"TimeZeroIdx", [&] { line.TimeZeroIdx(); }},
        {"SampleDeltaT_ns", [&] { line.SampleDeltaT_ns(1.0); }},
        {"Freq_MHz", [&] { line.Freq_MHz(); }},
        {"AntennaSeparation_m", [&] { line.AntennaSeparation_m(); }},
        {"TraceIdxZeroPos_m", [&] { line.TraceIdxZeroPos_m(1.0); }},
        {"LastTraceIdx", [&] { line.LastTraceIdx(); }},
        {"TimeWindow_ns", [&] { line.TimeWindow_ns(); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        try {
            call();
            FAIL();
        } catch (const Orlo::CError& e) {
            EXPECT_EQ(e.Code(), -100);
            EXPECT_EQ(e.Severity(), 6);
            EXPECT_STREQ(e.Source(), "gpr_line_data");
            EXPECT_EQ(std::string(e.what()),
                      std::string("No _params in GprLineData in call to ") + name + "()");
        }
    }
    try {
        line.IsDewowed(true);
        FAIL();
    } catch (const Orlo::CError& e) {
        EXPECT_EQ(e.Code(), -1600);
        EXPECT_STREQ(e.what(), "Line data not initialized");
    }
    EXPECT_THROW(line.GprProcessingParam(), Orlo::CError);
}

TEST_F(LineDataTest, HeaderSetterFlagsAndTimeToTimeZero) {
    SyntheticLineOptions o;
    o.traces = 12;
    o.samples = 64;
    o.timeZeroPt = 11;
    o.timeWindow_ns = 32;
    o.antennaSeparation = 0.6;
    Write("P", o);
    Orlo::GprParam header;
    ASSERT_EQ(header.Load("P.HD"), 0);
    GprLineData line(nullptr);
    line.LegacyGprParam(header);
    // The line keeps a copy: the dewow flag set below reaches its header and not this one.
    EXPECT_NE(line.LegacyGprParam().get(), &header);
    EXPECT_EQ(line.TraceCount(), 12);
    EXPECT_EQ(line.SampleCount(), 64);
    EXPECT_FALSE(line.IsDewowed());
    line.IsDewowed(true);
    EXPECT_TRUE(line.IsDewowed());
    EXPECT_FALSE(header.GetGprParam()->DewowApplied);
    EXPECT_FALSE(line.IsMux());
    // Point 11 lies 10 intervals of 32 / 64 = 0.5 ns after the first sample, which is 5 ns. The
    // time light needs to cross the 0.6 m between the antennas, about 2 ns, is taken off, leaving
    // about 3 ns.
    EXPECT_NEAR(line.TimeToTZFromFirstSample(), 10 * 0.5 - 0.6 / Orlo::GPRDeSaTi::kLightSpeed_m_per_ns, 1e-9);
}
