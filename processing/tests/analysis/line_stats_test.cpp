// Line statistics against numpy, their small cases, the envelope and the text table.
#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <cmath>

#include "processing/analysis/line_stats.h"
#include "processing/tests/fakes.h"

namespace CorvelTest {
namespace {

// Checks the statistics that LineStats computes per sample over the traces of synthetic lines:
// time, mean, minimum, maximum, standard deviation and the two envelope rows. The fixture builds a
// line, a LineStats is made from it, and the tests read its rows through Data, which also hands
// back name, unit and range through pointers that may be null. The large case is compared with
// numpy, the small ones with values worked out by hand. Samples and extent are changed before the
// statistics are built from the line.
class LineStatsTest : public LineFixture {
protected:
    // The time window grows with the sample count, so the spacing stays 0.5 ns: 128 samples span
    // 64 ns.
    std::shared_ptr<Orlo::GprLineData> Line(uint32_t traces, uint32_t samples, const char* stem = "LS") {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = traces;
        o.samples = samples;
        o.timeWindow_ns = 0.5 * samples;
        o.timeZeroPt = 3;  // t0 = 2
        return MakeLine(stem, o);
    }
};

TEST_F(LineStatsTest, RowsMatchNumpyOverTheTraces) {
    const auto line = Line(300, 128);
    LineStats stats(line.get());
    ASSERT_EQ(stats.Size(), 128u);
    // Numpy returns rows 1 to 4 end to end, so row r, column c sits at (r - 1) * 128 + c.
    const auto expected = Numpy(scratch_.path(), "corvel4_line_stats", SamplesOf(*line), 300, 128, "{}");
    ASSERT_EQ(expected.size(), 4u * 128);
    for (int row = 1; row <= 4; ++row) {
        const double* values = stats.Data(row, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(values);
        for (std::size_t c = 0; c < 128; ++c)
            ASSERT_NEAR(values[c], expected[std::size_t(row - 1) * 128 + c], 1e-9) << row << " " << c;
    }
    const double* time = stats.Data(0, nullptr, nullptr, nullptr, nullptr);
    // Time is (index - 2) * 0.5 ns: index 0 gives -1, index 10 gives 4.
    EXPECT_DOUBLE_EQ(time[0], -1.0);
    EXPECT_DOUBLE_EQ(time[10], 4.0);
    EXPECT_EQ(stats.Title(), line->Name(true));

    // One core adds the traces in the same order.
    tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
    // Compared for exact equality, since floating-point sums change with the order of addition; a
    // thread count that altered that order would show here.
    LineStats again(line.get());
    for (int row = 0; row < 7; ++row)
        for (std::size_t c = 0; c < 128; ++c)
            ASSERT_EQ(again.Data(row, nullptr, nullptr, nullptr, nullptr)[c],
                      stats.Data(row, nullptr, nullptr, nullptr, nullptr)[c]);
}

TEST_F(LineStatsTest, OneAndTwoTraces) {
    const auto one = Line(1, 4, "ONE");
    LineStats a(one.get());
    for (std::size_t c = 0; c < 4; ++c) {
        const double v = (*one->data())[0][long(c)];
        // With one trace the mean, minimum and maximum are its value and the deviation is 0, so
        // both envelope rows fall on it too.
        for (int row : {1, 2, 3, 5, 6})
            EXPECT_EQ(a.Data(row, nullptr, nullptr, nullptr, nullptr)[c], v) << row;
        EXPECT_EQ(a.Data(4, nullptr, nullptr, nullptr, nullptr)[c], 0.0);
    }

    const auto two = Line(2, 4, "TWO");
    for (long s = 0; s < 4; ++s) {
        (*two->data())[0][s] = 1;
        (*two->data())[1][s] = 3;
    }
    LineStats b(two.get());
    // For the values 1 and 3 the mean is 2 and the deviation 1, dividing by the count of 2 and not
    // by 1. The envelope at factor 2 is then 2 - 2 = 0 and 2 + 2 = 4. Entry 0 stands for the time
    // row and is not compared.
    const double expected[7] = {0, 2, 1, 3, 1, 0, 4};
    for (int row = 1; row < 7; ++row) {
        // No expected value is -1, so a range left unwritten would fail.
        double lo = -1, hi = -1;
        EXPECT_EQ(b.Data(row, nullptr, nullptr, &lo, &hi)[3], expected[row]) << row;
        EXPECT_EQ(lo, expected[row]);
        EXPECT_EQ(hi, expected[row]);
    }
    std::string name, unit;
    b.Data(6, &name, &unit, nullptr, nullptr);
    EXPECT_EQ(name, "Avg + SD*2");
    EXPECT_EQ(unit, "mV");
    // Rows run from 0 to 6; an index on either side gives null.
    EXPECT_FALSE(b.Data(7, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(b.Data(-1, nullptr, nullptr, nullptr, nullptr));

    // A negative factor stores its size and recomputes both envelope rows from the first column on.
    b.Envelope(-3);
    EXPECT_EQ(b.Envelope(), 3);
    double lo = 0, hi = 0;
    // 2 - 3 * 1 = -1 and 2 + 3 * 1 = 5; the range and the row's name must follow the new factor as
    // well.
    EXPECT_EQ(b.Data(5, nullptr, nullptr, &lo, &hi)[0], -1);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, -1);
    EXPECT_EQ(b.Data(6, &name, nullptr, &lo, &hi)[0], 5);
    EXPECT_EQ(hi, 5);
    EXPECT_EQ(name, "Avg + SD*3");
}

TEST_F(LineStatsTest, NoTracesGiveZeroRowsAndRangesComeFromTheirOwnValues) {
    const auto empty = Line(5, 6, "EMPTY");
    // A last trace before the first leaves no traces but keeps samples 0 to 5, so the rows have
    // six columns and must hold 0, not the result of dividing by a count of 0.
    empty->Extent(Orlo::CExtent(0, -1, 0, 5));
    ASSERT_EQ(empty->TraceCount(), 0);
    LineStats none(empty.get());
    ASSERT_EQ(none.Size(), 6u);
    for (int row = 1; row < 7; ++row)
        for (std::size_t c = 0; c < 6; ++c)
            EXPECT_EQ(none.Data(row, nullptr, nullptr, nullptr, nullptr)[c], 0.0) << row;

    const auto line = Line(5, 30, "LATE");
    // Column 0 now stands for sample 10, and 20 columns remain.
    line->Extent(Orlo::CExtent(0, 4, 10, 29));
    ASSERT_EQ(line->SampleIdxBegin(), 10);
    LineStats late(line.get());
    double lo = 0, hi = 0;
    const double* time = late.Data(0, nullptr, nullptr, &lo, &hi);
    EXPECT_DOUBLE_EQ(time[0], (10 - 2) * 0.5);
    EXPECT_DOUBLE_EQ(lo, time[0]);
    const double* highest = late.Data(3, nullptr, nullptr, &lo, &hi);
    EXPECT_EQ(hi, *std::max_element(highest, highest + 20));
    EXPECT_EQ(lo, *std::min_element(highest, highest + 20));
}

TEST_F(LineStatsTest, TheTextTable) {
    const auto two = Line(2, 3, "TAB");
    LineStats stats(two.get());
    // The last argument is the row to stop before, so 7 takes in all seven. The title line is
    // padded with commas to the same seven fields.
    const std::string text = stats.Str(',', nullptr, static_cast<LineStats::ELineStatsData>(7));
    const auto firstLine = text.substr(0, text.find('\n'));
    EXPECT_EQ(firstLine, "Line," + two->Name(true) + ",,,,,");
    const auto rest = text.substr(firstLine.size() + 1);
    EXPECT_EQ(
        rest.substr(0, rest.find('\n')),
        "Time (ns),Average Amplitude (mV),Min. Amplitude (mV),Max. Amplitude (mV),Standard Deviation (mV)"
        ",Avg - SD*2 (mV),Avg + SD*2 (mV)");
    // Title, headings and three samples, each ended by a newline.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
    // Stopping before MAXIMUM leaves time, average and minimum; the given heading replaces the
    // whole of "Time (ns)", unit included.
    const std::string three = stats.Str('\t', "Depth", LineStats::MAXIMUM);
    EXPECT_NE(three.find("Depth\tAverage Amplitude (mV)\tMin. Amplitude (mV)\n"), std::string::npos);
    EXPECT_EQ(LineStats().Str(',', nullptr, LineStats::AVG_PLUS_SD), "");
}

}  // namespace
}  // namespace CorvelTest
