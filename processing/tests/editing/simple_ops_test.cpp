// Rectify, Flip Polarity, DC Removal and Antenna Separation: their values, their parameters, and that on
// a line whose indices no longer start at 0 (after a pad) or on a narrowed extent each writes every cell
// of the extent and nothing else. Also: every line-editing process gives the same bytes on one core as
// on all.
#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "processing/editing/antenna_separation.h"
#include "processing/temporal/dc_offset.h"
#include "processing/tests/fakes.h"

namespace CorvelTest {
namespace {

// Processes are created by their catalogue name, and RunOn takes each one through parameters and
// run to a new destination line. Padded turns a plain line into one with negative first indices,
// and a table of expectations gives the wanted value of each cell as a function of the source row.
// The table serves both the check on whole and narrowed extents and the comparison of one core
// with all. The other tests use small rows or single parameters to pin down clamping, means,
// refusals and header changes.
class SimpleOpsTest : public LineFixture {
protected:
    std::shared_ptr<Orlo::GprLineData> Line(const std::string& stem, uint32_t traces = 40) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = traces;
        o.samples = 200;
        o.timeWindow_ns = 20;
        o.timeZeroPt = 21;
        auto line = MakeLine(stem, o);
        // The header values are set to match the options: 20 ns over 200 samples is 0.1 ns, and
        // index 20 is the time zero that turns times into sample indices in the pads below.
        line->SampleDeltaT_ns(0.1);
        line->TimeZeroIdx(20);
        return line;
    }
    // Without an extent the process covers the whole line, which serves as its own extent. The
    // checks are EXPECT because an ASSERT cannot be used in a function that returns a value. The
    // count or error from SetRunParameters goes out through params when the caller asks for it.
    static std::shared_ptr<Orlo::GprLineData> RunOn(const std::string& name, FakeDescriptor d,
                                                    const Orlo::GprLineData& line,
                                                    const Orlo::IExtent<long long>* extent = nullptr,
                                                    int* params = nullptr) {
        auto p = ICorvelProcess::CreateCorvelProcess(name);
        EXPECT_TRUE(p) << name;
        ProcessParameterErrorInfo info;
        const int r = p->SetRunParameters(line, extent ? *extent : line, d, false, &info);
        if (params) *params = r;
        EXPECT_GE(r, 0) << info.Description();
        auto dst = std::make_shared<Orlo::GprLineData>(nullptr);
        // A clipped result is accepted too, so a caller that needs the full extent has to check
        // it, as the padded test does.
        EXPECT_GE(p->Run(*dst, nullptr, nullptr, 0), RESULT_CLIPPED) << p->GetNoDataExplain();
        return dst;
    }
    /// The line padded by 20 traces before and 80 samples above: first indices (-20, -80).
    std::shared_ptr<Orlo::GprLineData> Padded(const std::string& stem) {
        auto line = Line(stem);
        FakeDescriptor h, v;
        // At 20 traces per metre, -1 m is trace -20.
        h.Set("Minimum Position", "-1", "min").Set("Maximum Position", "max", "max");
        // Time zero is at index 20, so -10 ns lies at 20 - 10 / 0.1 = -80.
        v.Set("Minimum Time", "-10", "min").Set("Maximum Time", "max", "max");
        auto padded = RunOn("Pad Data - Vertical", v, *RunOn("Pad Data - Horizontal", h, *line));
        EXPECT_EQ(padded->TraceIdxBegin(), -20);
        EXPECT_EQ(padded->SampleIdxBegin(), -80);
        // Some samples at the ends of the 16-bit range, for the clamps.
        (*padded->data())[5][30] = 32760.0f;
        (*padded->data())[5][31] = -32760.0f;
        return padded;
    }
};

/// Each process against its value per cell (trace, sample, source value).
struct Expectation {
    const char* name;
    std::vector<std::pair<std::string, std::string>> params;  // name, value; the default is the catalogue's
    std::function<float(long long, const std::vector<float>&, long long)> value;  // trace, source row, index
};

std::vector<Expectation> Expectations() {
    // The row handed in holds only the samples inside the extent, so on a narrowed extent the
    // expected mean is that of the narrowed part. The sum is taken in double, in sample order,
    // because the results are compared byte for byte.
    auto mean = [](const std::vector<float>& row) {
        double sum = 0;
        for (float v : row) sum += v;
        return sum / double(row.size());
    };
    // NaN fails both comparisons and so comes through unchanged.
    auto clamp = [](double v) { return float(v < -32767.0 ? -32767.0 : v > 32767.0 ? 32767.0 : v); };
    return {
        {"Rectify", {}, [](long long, const std::vector<float>& r, long long j) { return std::fabs(r[j]); }},
        // Positions 0.51 to 0.99 m are traces 10 to 20 of the padded line (first trace -20 at -1 m).
        {"Flip Polarity",
         {{"Minimum Position", "0.51"}, {"Maximum Position", "0.99"}},
         [](long long t, const std::vector<float>& r, long long j) {
             // Both end traces are flipped. At 0.05 m per trace the positions 0.51 and 0.99 fall
             // at 10.2 and 19.8, and traces 10 and 20 are expected.
             return t >= 10 && t <= 20 ? -r[j] : r[j];
         }},
        {"DC Removal",
         {{"Offset", "Auto"}},
         [=](long long, const std::vector<float>& r, long long j) { return clamp(double(r[j]) - mean(r)); }},
        {"DC Removal",
         {{"Offset", "10"}},
         [=](long long, const std::vector<float>& r, long long j) { return clamp(double(r[j]) - 10.0); }},
        {"DC Removal",
         {{"Offset", "-10"}},
         [=](long long, const std::vector<float>& r, long long j) { return clamp(double(r[j]) + 10.0); }},
        {"Antenna Separation",
         {{"Antenna Separation", "0.5"}},
         [](long long, const std::vector<float>& r, long long j) { return r[j]; }},
    };
}

FakeDescriptor DescriptorFor(const Expectation& e) {
    static const std::map<std::string, std::string> defaults = {{"Minimum Position", "min"},
                                                                {"Maximum Position", "max"},
                                                                {"Offset", "Auto"},
                                                                {"Antenna Separation", "0.0"}};
    FakeDescriptor d;
    // A parameter name that is not in the map makes at() throw, so a new parameter in Expectations
    // also needs its default here.
    for (const auto& [k, v] : e.params) d.Set(k, v, defaults.at(k));
    return d;
}

TEST_F(SimpleOpsTest, OnAPaddedLineAndANarrowedExtentEveryCellOfTheExtentIsWritten) {
    const auto padded = Padded("P");
    // This copy is compared at the end to show that no run wrote into its source.
    const auto before = SamplesOf(*padded);
    const Orlo::CExtent whole(*padded);
    // Traces -5 to 25 and samples -40 to 60 start and end inside the padded line. They still
    // contain the flipped traces 10 to 20 and the two extreme samples planted in trace 5.
    const Orlo::CExtent narrow(-5, 25, -40, 60);
    for (const Orlo::CExtent* extent : {&whole, &narrow}) {
        for (const auto& e : Expectations()) {
            SCOPED_TRACE(std::string(e.name) + (extent == &narrow ? " narrowed" : " whole"));
            const auto dst = RunOn(e.name, DescriptorFor(e), *padded, extent);
            // The extents are asserted before any cell is read, because the loops below index the
            // destination with the extent's own bounds.
            ASSERT_EQ(dst->TraceIdxBegin(), extent->TraceIdxBegin());
            ASSERT_EQ(dst->TraceIdxLast(), extent->TraceIdxLast());
            ASSERT_EQ(dst->SampleIdxBegin(), extent->SampleIdxBegin());
            ASSERT_EQ(dst->SampleIdxLast(), extent->SampleIdxLast());
            // Both arrays are addressed with the line's own indices, which may be negative, and
            // not with offsets from 0.
            const auto& in = *padded->data();
            const auto& out = *dst->data();
            std::size_t wrong = 0;
            for (long long t = extent->TraceIdxBegin(); t <= extent->TraceIdxLast(); ++t) {
                std::vector<float> row;
                for (long long j = extent->SampleIdxBegin(); j <= extent->SampleIdxLast(); ++j)
                    row.push_back(in[t][j]);
                for (long long j = extent->SampleIdxBegin(); j <= extent->SampleIdxLast(); ++j) {
                    // The expectation counts samples from the start of the row, so the extent's
                    // first index is taken off: with the narrowed extent, sample -40 becomes 0.
                    const float want = e.value(t, row, j - extent->SampleIdxBegin());
                    // The bytes are compared, so a flipped zero has to be -0.0. Mismatches are
                    // counted, which gives one failure per process instead of one per cell.
                    wrong += std::memcmp(&out[t][j], &want, sizeof want) != 0;
                }
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
    EXPECT_EQ(SamplesOf(*padded), before);
}

TEST_F(SimpleOpsTest, DcRemovalClampsToTheSixteenBitRange) {
    const auto padded = Padded("C");
    // Samples 30 and 31 of trace 5 hold 32760 and -32760. Taking 10 from -32760 gives -32770,
    // which is clamped to -32767, and taking -10 from 32760 gives 32770, clamped to 32767. The
    // third case, 32760 - 10 = 32750, stays inside the range and must not be clamped.
    for (const auto& [offset, sample, want] :
         {std::tuple{"10", 31, -32767.0f}, std::tuple{"-10", 30, 32767.0f}, std::tuple{"10", 30, 32750.0f}}) {
        FakeDescriptor d;
        d.Set("Offset", offset, "Auto");
        EXPECT_EQ((*RunOn("DC Removal", d, *padded)->data())[5][sample], want) << offset;
    }
}

TEST_F(SimpleOpsTest, DcRemovalUsesEachTracesOwnMean) {
    // The first two traces are constant at 5 and 7, so only their own means bring both to zero.
    // The third sums to -3 + 2 - 0.5 + 1.5 = 0 and must come out unchanged.
    const auto line = LineFixture::Plain({{5, 5, 5, 5}, {7, 7, 7, 7}, {-3, 2, -0.5f, 1.5f}});
    FakeDescriptor d;
    d.Set("Offset", "AUTO", "Auto");  // the keyword in any case
    int params = 0;
    const auto out = SamplesOf(*RunOn("DC Removal", d, *line, nullptr, &params));
    // A readable offset gives 2, where the unreadable text in a later test gives 1.
    EXPECT_EQ(params, 2);
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, -3, 2, -0.5f, 1.5f}));
}

// Means are summed several traces side by side and subtracted a few samples at a time: every trace, the
// odd ones at the end of a line and of a row included, must still get the bytes of its own sum taken
// sample after sample, with NaN, infinities and values beyond the 16-bit range passed through as before.
TEST_F(SimpleOpsTest, DcRemovalGivesEachTraceTheBytesOfItsOwnSequentialMean) {
    // Both 11 and 37 are odd, so traces and samples are left over whenever they are handled in
    // groups of two, four or eight.
    std::vector<std::vector<float>> rows(11, std::vector<float>(37));
    for (std::size_t t = 0; t < rows.size(); ++t)
        for (std::size_t j = 0; j < rows[t].size(); ++j)
            rows[t][j] =
                float(std::sin(0.37 * double(t * 41 + j)) * 1e4 + 1e-3 * double(j) + 0.1 * double(t));
    // A single NaN makes the mean NaN, and with it the whole trace.
    rows[2][3] = std::nanf("");
    // An infinite sample makes the mean infinite. Its own difference is then infinity minus
    // infinity, which is NaN, while the finite samples of this trace go to minus infinity and are
    // clamped to -32767. The negative infinity in the next row drives its finite samples to 32767
    // instead.
    rows[4][36] = INFINITY;
    rows[5][0] = -INFINITY;
    // This one sample lifts the mean of its trace to about 1e9 / 37, or 2.7e7, so the other
    // samples are clamped to -32767 and this one to 32767.
    rows[6][10] = 1e9f;
    rows[7][20] = -70000.0f;
    rows[10][33] = 65000.0f;
    const auto line = LineFixture::Plain(rows);
    FakeDescriptor d;
    d.Set("Offset", "Auto", "Auto");
    const auto out = SamplesOf(*RunOn("DC Removal", d, *line));
    ASSERT_EQ(out.size(), rows.size() * rows[0].size());
    for (std::size_t t = 0; t < rows.size(); ++t) {
        double sum = 0;
        for (float v : rows[t]) sum += v;
        const double mean = sum / double(rows[t].size());
        for (std::size_t j = 0; j < rows[t].size(); ++j) {
            const double v = double(rows[t][j]) - mean;
            const float want = float(v < -32767.0 ? -32767.0 : v > 32767.0 ? 32767.0 : v);
            // The samples come out trace after trace, so trace t starts at t times the row length.
            // Comparing bytes also lets a NaN match, which an equality test on floats could not
            // do.
            EXPECT_EQ(std::memcmp(&out[t * rows[t].size() + j], &want, sizeof want), 0)
                << "trace " << t << ", sample " << j << ": " << out[t * rows[t].size() + j] << " for "
                << want;
        }
    }
}

TEST_F(SimpleOpsTest, RectifyOfATrace) {
    const auto line = LineFixture::Plain({{-3, 2, -0.5f}});
    EXPECT_EQ(SamplesOf(*RunOn("Rectify", FakeDescriptor(), *line)), (std::vector<float>{3, 2, 0.5f}));
}

TEST_F(SimpleOpsTest, ParametersThatDoNotReadKeepAValidProcess) {
    for (const auto& [name, param, def] : {std::tuple{"DC Removal", "Offset", "Auto"},
                                           std::tuple{"Antenna Separation", "Antenna Separation", "0.0"}}) {
        SCOPED_TRACE(name);
        auto p = ICorvelProcess::CreateCorvelProcess(name);
        const auto line = Line("N");
        FakeDescriptor d;
        // "wide" is no number and no keyword. The call still returns a count and not a negative
        // error, and the process stays valid.
        d.Set(param, "wide", def);
        ProcessParameterErrorInfo info;
        EXPECT_EQ(p->SetRunParameters(*line, *line, d, false, &info), 1);
        EXPECT_TRUE(p->IsValid());
    }
    // This reads the offset of a newly created process that was given no parameters. The cast is
    // to a reference, so a process of another type throws instead of yielding null.
    EXPECT_EQ(dynamic_cast<CDCOffset&>(*ICorvelProcess::CreateCorvelProcess("DC Removal")).Offset(), 0.0);
}

TEST_F(SimpleOpsTest, AntennaSeparationChangesTheHeaderAndNotTheSamples) {
    const auto line = Line("A");
    // Neither value in the loop equals this 1.0, so a header merely copied from the source fails.
    // That includes "0.0", which is also the parameter's default and must still be written.
    line->AntennaSeparation_m(1.0);
    for (const auto& [value, want] : {std::pair{"0.5", 0.5}, std::pair{"0.0", 0.0}}) {
        FakeDescriptor d;
        d.Set("Antenna Separation", value, "0.0");
        const auto dst = RunOn("Antenna Separation", d, *line);
        EXPECT_EQ(dst->GprProcessingParam().AntennaSeparation_m, want);
        const auto a = SamplesOf(*dst), b = SamplesOf(*line);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    }
    EXPECT_EQ(line->GprProcessingParam().AntennaSeparation_m, 1.0);
}

TEST_F(SimpleOpsTest, FlipPolarityRangesAndRefusal) {
    const auto line = Line("F");
    FakeDescriptor all;
    all.Set("Minimum Position", "min", "min").Set("Maximum Position", "max", "max");
    const auto in = SamplesOf(*line);
    const auto out = SamplesOf(*RunOn("Flip Polarity", all, *line));
    std::size_t wrong = 0;
    // This compares values and not bytes, so 0.0 and -0.0 count as equal here.
    for (std::size_t i = 0; i < in.size(); ++i) wrong += out[i] != -in[i];
    EXPECT_EQ(wrong, 0u);

    auto p = ICorvelProcess::CreateCorvelProcess("Flip Polarity");
    FakeDescriptor inverted;
    // The start lies beyond the end, which SetRunParameters refuses with a negative result, so Run
    // is not called.
    inverted.Set("Minimum Position", "1.0", "min").Set("Maximum Position", "0.5", "max");
    ProcessParameterErrorInfo info;
    EXPECT_EQ(p->SetRunParameters(*line, *line, inverted, false, &info), -2);
    EXPECT_EQ(info.Description(), "Flip Polarity: Incorrect range. Start can not be larger than end.");
    EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
}

TEST_F(SimpleOpsTest, EveryLineEditingProcessGivesTheSameBytesOnOneCoreAsOnAll) {
    const auto line = Line("O", 300);
    std::vector<std::pair<std::string, FakeDescriptor>> runs;
    for (const auto& e : Expectations()) runs.emplace_back(e.name, DescriptorFor(e));
    runs.emplace_back(
        "Crop Data - Horizontal",
        FakeDescriptor().Set("Minimum Position", "1", "min").Set("Maximum Position", "9", "max"));
    // The line runs from 0 to 299 x 0.05 = 14.95 m, so this pad adds traces at both ends, while
    // the crop above stays inside.
    runs.emplace_back(
        "Pad Data - Horizontal",
        FakeDescriptor().Set("Minimum Position", "-2", "min").Set("Maximum Position", "30", "max"));
    runs.emplace_back("Crop Data - Vertical",
                      FakeDescriptor().Set("Minimum Time", "1", "min").Set("Maximum Time", "9", "max"));
    // The samples reach from -2 ns to 17.9 ns around time zero, so this pad too extends the line
    // on both sides.
    runs.emplace_back("Pad Data - Vertical",
                      FakeDescriptor().Set("Minimum Time", "-8", "min").Set("Maximum Time", "30", "max"));
    for (const auto& [name, d] : runs) {
        SCOPED_TRACE(name);
        std::vector<float> one, all;
        {
            // The cap ends with this block, so the second run has all cores again.
            tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
            one = SamplesOf(*RunOn(name, d, *line));
        }
        all = SamplesOf(*RunOn(name, d, *line));
        // The sizes must match before memcmp reads the same number of bytes from both vectors.
        ASSERT_EQ(one.size(), all.size());
        EXPECT_EQ(std::memcmp(one.data(), all.data(), one.size() * sizeof(float)), 0);
    }
}

}  // namespace
}  // namespace CorvelTest
