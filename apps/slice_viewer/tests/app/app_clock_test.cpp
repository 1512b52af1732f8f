// The usage clock on a clock the test drives: how gaps count as active time and in the histogram, the
// statistics texts it refuses, the keys without a version, the figures kept in the settings file and
// written into the coverage log, and a thread that starts and stops.
#include "apps/slice_viewer/app/app_clock.h"

#include <gtest/gtest.h>

#include "apps/slice_viewer/app/code_logger.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "testing/scratch_dir.h"

namespace Orlo::Kordel::Testing {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;

struct FakeTime {
    std::uint32_t now = 0;
    std::uint32_t lastInput = 0;
    CAppClock::SSource Source() {
        return {[this] { return now; }, [this] { return lastInput; }};
    }
};

class AppClockTest : public ::testing::Test {
protected:
    AppClockTest() { ini_.Initialize((dir_ / "VQ_Mapper.ini").string(), false); }
    std::string IniText() { return ReadFileBytes(dir_ / "VQ_Mapper.ini"); }

    ScratchDir dir_{"kordel-clock"};
    INIAccess ini_{"Kordel"};
    FakeTime time_;
};

TEST_F(AppClockTest, GapsCountAsActiveTimeAndInTheHistogram) {
    {
        CAppClock clock(&ini_, "1.2.3.4", time_.Source());
        // 999 ms: active, below the shortest length; 5000 ms: active, counted under 5 s; 5001 ms and
        // 7000 ms: idle, both counted under 5 s.
        for (const std::uint32_t gap : {999u, 5000u, 5001u, 7000u}) {
            time_.lastInput += gap;
            clock.Sample();
        }
        clock.Sample();  // no new input: nothing changes
        EXPECT_EQ(clock.GetTotalSeconds(true), 5);
        EXPECT_EQ(clock.GetTotalSeconds(false), 0);
        std::string stats;
        ASSERT_TRUE(clock.GetStatsText(stats));
        EXPECT_EQ(stats,
                  "11, 5, 500, 1, 0, 5, 3, 10, 0, 30, 0, 60, 0, 120, 0, 300, 0, 600, 0, 1800, 0, 3600, 0");
    }
    // The whole seconds and the histogram are kept for the version when the clock goes.
    const std::string text = IniText();
    EXPECT_NE(text.find("[APPCLK]\r\nVer(1.2.3.4)=5\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Ver(1.2.3.4)=11, 5, 500, 1, 0, 5, 3,"), std::string::npos) << text;
    CAppClock again(&ini_, "1.2.3.4", time_.Source());
    EXPECT_EQ(again.GetTotalSeconds(false), 5);
}

TEST_F(AppClockTest, RefusesMalformedStatisticsAndKeepsTheDefault) {
    const std::string defaults =
        "11, 5, 500, 1, 0, 5, 0, 10, 0, 30, 0, 60, 0, 120, 0, 300, 0, 600, 0, 1800, 0, 3600, 0";
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"1,5,500", false}, {"3,5,500,1,0", false},   {"2,5,500,1,0,7", false}, {"2,5,abc,1,0", false},
        {"", false},        {"2, 4, 250, 2, 9", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ini_.WriteIni("APPCLKSTATS", "Ver(9)", c.text);
        CAppClock clock(&ini_, "9", time_.Source());
        std::string stats;
        ASSERT_TRUE(clock.GetStatsText(stats));
        EXPECT_EQ(stats, c.accepted ? "2, 4, 250, 2, 9" : defaults);
        EXPECT_EQ(clock.SetStatsText(c.text), c.accepted);
    }
}

TEST_F(AppClockTest, WithoutAVersionTheKeysNameTheUnknownVersion) {
    {
        CAppClock clock(&ini_, "", time_.Source());
        EXPECT_EQ(clock.Version(), "?, ?, ?, ?");
        time_.lastInput = 3000;
        clock.Sample();
    }
    EXPECT_NE(IniText().find("Ver(?, ?, ?, ?)=3"), std::string::npos) << IniText();
}

TEST_F(AppClockTest, TheCoverageLogCarriesTheFigures) {
    CAppClock clock(&ini_, "1.0", time_.Source());
    time_.lastInput = 4200;
    clock.Sample();
    CCodeLogger logger(nullptr, dir_ / "run.log", &clock);
    ASSERT_TRUE(logger.WriteLogFile());
    const std::string log = ReadFileBytes(dir_ / "run.log");
    EXPECT_NE(log.find("\r\nAppClock, 4\r\nAppStats, 11, 5, 500, 1, 1, 5, 0,"), std::string::npos) << log;
}

TEST_F(AppClockTest, TheThreadStartsAndIsJoinedOnStop) {
    CAppClock clock(&ini_, "1.0", time_.Source());
    EXPECT_EQ(clock.SetRunState(0), 0);
    EXPECT_EQ(clock.SetRunState(1), 1);
    EXPECT_EQ(clock.SetRunState(1), 1);
    EXPECT_FALSE(clock.SetStatsText(CAppClockStats::kDefaultText)) << "refused while running";
    time_.now = 12000;  // read only after the thread was joined: the final gap counts under 10 s
    EXPECT_EQ(clock.SetRunState(-1), 0);
    std::string stats;
    ASSERT_TRUE(clock.GetStatsText(stats));
    EXPECT_EQ(stats.rfind("11, 5, 500, 1, 0, 5, 0, 10, 1,", 0), 0u) << stats;
    EXPECT_EQ(clock.SetRunState(-1), 0);
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
