// The viewer's .HD reader: the fixed block, its failures, the free scan, and numbers read the same under
// a decimal-comma locale.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <fstream>
#include <string>
#include <vector>

#include "apps/viewer_common/linefiles/hd_file.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"

namespace {

// A header of exactly sixteen lines that loads. The tests overwrite lines by index: 3 is the trace
// count, 4 the points per trace, 10 the units and 15 the survey mode. Inserting or removing a line
// before these moves keys of the fixed block, while appending at the end only adds lines for the
// free scan.
std::vector<std::string> BaseLines() {
    return {"1234",
            "Synthetic line",
            "2013-Jan-05 ",
            "NUMBER OF TRACES   = 10",
            "NUMBER OF PTS/TRC  = 512",
            "TIMEZERO AT POINT  = 25.4",
            "TOTAL TIME WINDOW  = 128",
            "STARTING POSITION  = 1.5",
            "FINAL POSITION     = 1.95",
            "STEP SIZE USED     = 0.05",
            "POSITION UNITS     = m",
            "NOMINAL FREQUENCY  = 250",
            "ANTENNA SEPARATION = 1",
            "PULSER VOLTAGE (V) = 400",
            "NUMBER OF STACKS   = 4",
            "SURVEY MODE        = Reflection"};
}

class TrevanHdFile : public ::testing::Test {
protected:
    /// Writes the lines with CR LF ends and loads them.
    int Load(const std::vector<std::string>& lines) {
        const auto path = dir_ / "LINE.HD";
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        for (const std::string& l : lines) f << l << "\r\n";
        // Closed before the load, so that the buffered text is in the file when the reader opens
        // it.
        f.close();
        return hd_.Load(path.string());
    }
    Orlo::Testing::ScratchDir dir_{"trevan-hd"};
    Trevan::CHDFile hd_;
};

TEST_F(TrevanHdFile, SixteenLinesLoadWithEveryFieldOfTheFixedBlock) {
    ASSERT_EQ(Load(BaseLines()), 0);
    const Trevan::SHDHeader* h = hd_.GetHeader();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->description1, "Synthetic line");
    EXPECT_EQ(h->description2, "");
    EXPECT_EQ(h->date, "2013-Jan-05");
    EXPECT_EQ(h->numberOfTraces, 10);
    EXPECT_EQ(h->pointsPerTrace, 512);
    EXPECT_DOUBLE_EQ(h->timeZeroPoint, 25.4);
    // The time window divided by the points per trace: 128 / 512 = 0.25.
    EXPECT_DOUBLE_EQ(h->sampleInterval, 0.25);
    EXPECT_DOUBLE_EQ(h->startPosition.value, 1.5);
    EXPECT_DOUBLE_EQ(h->finalPosition.value, 1.95);
    EXPECT_DOUBLE_EQ(h->stepSize.value, 0.05);
    EXPECT_EQ(h->stepSize.units, Orlo::UNIT_TYPE::METER);
    // The axis ends at the last trace, nine steps after the first of the ten: 1.5 + 0.45 = 1.95.
    EXPECT_DOUBLE_EQ(h->axisEnd.value, 1.5 + 0.05 * 9);
    // The base header has no odometer line; the value expected then is the number of traces per
    // position unit, 1 / 0.05 = 20.
    EXPECT_DOUBLE_EQ(h->odometerCalibration, 20);
    EXPECT_DOUBLE_EQ(h->frequency, 250);
    EXPECT_DOUBLE_EQ(h->antennaSeparation.value, 1);
    EXPECT_EQ(h->numberOfStacks, 4);
    // The mode keeps the blank after the equals sign, whereas the date above loses its trailing
    // blank.
    EXPECT_EQ(h->surveyMode, " Reflection");
    EXPECT_FALSE(h->cmpSurvey);
    // Without a topography or elevation line the datum and both ends of the elevation range stay
    // at -1.
    EXPECT_EQ(h->datum, -1.0);
    EXPECT_EQ(h->elevationRange.x, -1.0);
    EXPECT_EQ(h->elevationRange.y, -1.0);
    EXPECT_EQ(h->firstTraceNumber, 1);
}

// Each case changes the base header in one way. A missing or misplaced key and a bad count give
// -1; a unit that yields no length gives -2. None of them may leave a header behind.
TEST_F(TrevanHdFile, FailuresOfTheFixedBlock) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int code;
    };
    std::vector<Case> cases;
    {
        auto l = BaseLines();
        l.erase(l.begin() + 1);  // 15 lines, every key still there
        cases.push_back({"15 lines", l, -1});
    }
    {
        auto l = BaseLines();
        l.insert(l.begin() + 10, "a comment");  // POSITION UNITS one line down
        cases.push_back({"key moved down", l, -1});
    }
    {
        auto l = BaseLines();
        l.erase(l.begin(), l.begin() + 3);  // NUMBER OF TRACES on the first line
        // Three lines replace the three removed, so there are still sixteen and the failure comes
        // from where the keys stand, not from the length.
        l.insert(l.end(), {"x", "y", "z"});
        cases.push_back({"count on line 0", l, -1});
    }
    {
        auto l = BaseLines();
        l[10] = "POSITION UNITS     = ns";
        cases.push_back({"nanoseconds", l, -2});
    }
    {
        auto l = BaseLines();
        l[10] = "POSITION UNITS     = parsecs";
        cases.push_back({"unknown unit", l, -2});
    }
    {
        auto l = BaseLines();
        l[3] = "NUMBER OF TRACES   = -4";
        cases.push_back({"negative count", l, -1});
    }
    {
        auto l = BaseLines();
        l[4] = "NUMBER OF PTS/TRC  = many";
        cases.push_back({"count not a number", l, -1});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.lines), c.code) << c.what;
        EXPECT_EQ(hd_.GetHeader(), nullptr) << c.what;
    }
    // A file that cannot be opened gives the positive errno value, not one of the negative codes.
    EXPECT_EQ(hd_.Load((dir_ / "missing.hd").string()), ENOENT);
    EXPECT_EQ(hd_.GetHeader(), nullptr);
}

TEST_F(TrevanHdFile, UnitsModesAndOneTrace) {
    auto l = BaseLines();
    l[10] = "POSITION UNITS     = m/ns";  // a speed: its length part
    l[15] = "SURVEY MODE        = CMP/WARR";
    ASSERT_EQ(Load(l), 0);
    EXPECT_EQ(hd_.GetHeader()->stepSize.units, Orlo::UNIT_TYPE::METER);
    // The base header states a separation of 1, but a CMP survey is expected to report 0.
    EXPECT_EQ(hd_.GetHeader()->antennaSeparation.value, 0);
    EXPECT_TRUE(hd_.GetHeader()->cmpSurvey);

    l = BaseLines();
    l[3] = "NUMBER OF TRACES   = 1";
    l[10] = "POSITION UNITS     = ft";
    ASSERT_EQ(Load(l), 0);
    const Trevan::SHDHeader* h = hd_.GetHeader();
    // With a single trace both ends move by half a step, 0.05 / 2 = 0.025, so the axis from 1.5 to
    // 1.525 still has a length.
    EXPECT_DOUBLE_EQ(h->finalPosition.value, 1.95 + 0.025);
    EXPECT_DOUBLE_EQ(h->axisEnd.value, 1.5 + 0.025);
    EXPECT_EQ(h->axisEnd.units, Orlo::UNIT_TYPE::FOOT);
}

TEST_F(TrevanHdFile, FreeScanLines) {
    auto l = BaseLines();
    // The second added line names both the gain and an odometer value. Only the gain may be taken
    // from it: the calibration has to stay 21.5, not become 99.
    l.insert(l.end(), {"ODOMETER CAL (T/M) = 21.5", "Processing: GAIN and ODOMETER CAL (T/M) = 99",
                       "Stacking type = dynamic", "X Y Z POSITIONS ADDED - UTM ZONE",
                       "FIRST TRACE NUMBER = 7", "TRACES TOPO SHIFTED. VELOCITY = 0.1 M/NS DATUM = 100"});
    ASSERT_EQ(Load(l), 0);
    const Trevan::SHDHeader* h = hd_.GetHeader();
    EXPECT_TRUE(h->gainApplied);
    EXPECT_DOUBLE_EQ(h->odometerCalibration, 21.5);
    EXPECT_EQ(h->stackingType, " DYNAMIC");
    EXPECT_EQ(h->positionMode, 2);
    EXPECT_EQ(h->utmZone, "");  // the line ends at "ZONE"
    EXPECT_EQ(h->firstTraceNumber, 7);
    EXPECT_TRUE(h->topographyShifted);
    EXPECT_EQ(h->topographyVelocity.units, Orlo::UNIT_TYPE::METER);
    EXPECT_DOUBLE_EQ(h->datum, 100);
    // Depth is the time after time zero, times the velocity, halved for the way down and back:
    // 486.6 * 0.25 * 0.1 * 0.5 = 6.0825, so y is 93.9175. The time before time zero lifts x above
    // the datum in the same way, to 100.3175.
    EXPECT_NEAR(h->elevationRange.y, 100 - (512 - 25.4) * 0.25 * 0.1 * 0.5, 1e-12);
    EXPECT_NEAR(h->elevationRange.x, 100 + 25.4 * 0.25 * 0.1 * 0.5, 1e-12);

    l = BaseLines();
    l.insert(l.end(),
             {"X Y Z POSITIONS ADDED - UTM ZONE 17T", "ELEVATION DATA ENTERED - MAX = 120.5 MIN = 110.25"});
    ASSERT_EQ(Load(l), 0);
    h = hd_.GetHeader();
    EXPECT_EQ(h->utmZone, "17T");
    EXPECT_DOUBLE_EQ(h->elevationRange.x, 120.5);
    EXPECT_DOUBLE_EQ(h->elevationRange.y, 110.25);
    // The maximum goes to x and the minimum to y; the datum takes the maximum.
    EXPECT_DOUBLE_EQ(h->datum, 120.5);
    // The same reader held a header with gain before this load, so the flag must not carry over.
    EXPECT_FALSE(h->gainApplied);
}

TEST_F(TrevanHdFile, NumbersIgnoreADecimalCommaLocale) {
    auto l = BaseLines();
    l.push_back("TRACES TOPO SHIFTED. VELOCITY = 0.1 M/NS DATUM = 100.25");
    ASSERT_EQ(Load(l), 0);
    // A copy, because the second load goes through the same reader.
    const Trevan::SHDHeader before = *hd_.GetHeader();
    int r = -1;
    {
        Orlo::Testing::GlobalLocale german(Orlo::Testing::kDecimalCommaLocale);
        if (!german.ok) GTEST_SKIP() << "no de_DE.UTF-8 locale";
        r = Load(l);
    }
    ASSERT_EQ(r, 0);
    const Trevan::SHDHeader* h = hd_.GetHeader();
    EXPECT_EQ(h->timeZeroPoint, before.timeZeroPoint);
    // A parser that followed the locale would stop at the point, giving 0 here and 100 for the
    // datum.
    EXPECT_EQ(h->stepSize.value, 0.05);
    EXPECT_EQ(h->datum, 100.25);
    EXPECT_EQ(h->elevationRange.x, before.elevationRange.x);
    EXPECT_EQ(h->sampleInterval, before.sampleInterval);
}

}  // namespace
