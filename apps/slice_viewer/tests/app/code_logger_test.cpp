// The coverage log: one line per location with the later call's time, bare file names, the coverage
// line, lines carried over from an earlier run, the level kept in the settings file, CR LF lines, and
// the default log in the user's data folder.
#include "apps/slice_viewer/app/code_logger.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "apps/viewer_common/paint/ini_access.h"
#include "testing/scratch_dir.h"

namespace Orlo::Kordel::Testing {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScopedEnv;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

// Splits the log at line feeds and hands the lines back without their carriage return, so the
// tests compare plain text. A line without CR LF is reported but still returned, so one bad ending
// does not hide the checks that follow.
std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFileBytes(file));
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "line without CR LF: " << line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Nothing here calls WriteLogFile: the log is read only after the inner scope has destroyed the
// logger, and it has to be complete by then.
TEST(CodeLoggerTest, KeepsOneLinePerLocationWithTheLaterCall) {
    ScratchDir dir("kordel-log");
    const fs::path log = dir / "run.log";
    {
        CCodeLogger logger(nullptr, log, nullptr);
        logger.LogFunctionCall("src\\frame\\BusyDlg.cpp", 267, "void CBusyDlg::OnCancel()", "OnCancel",
                               "first");
        // Another folder and the other kind of slash, but the same bare name and line, so the key
        // is again "BusyDlg.cpp:  267" and the count stays at two.
        logger.LogFunctionCall("/home/dev/frame/BusyDlg.cpp", 267, "void CBusyDlg::OnCancel()", "OnCancel");
        // Line numbers are padded with blanks to five places, as "  267"; one of seven digits is
        // wider than that and must keep all its digits.
        logger.LogFunctionCall("Doc.cpp", 1234567, "int Doc::F(int)", "F", "note");
        EXPECT_EQ(logger.GetCoveredFunctionCount(), 2u);
    }
    const auto lines = Lines(log);
    // Seven lines of heading come first, then one for each location: 7 + 2 = 9. The other tests
    // count on the same seven, so the first location is at index 7.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0].rfind("Start Time, ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("End Time, ", 0), 0u);
    // 2 / 320 = 0.00625, which is 0.625%.
    EXPECT_EQ(lines[2], "Code Coverage, 0.625%, 2 out of 320");
    EXPECT_EQ(lines[3], "AppClock");
    EXPECT_EQ(lines[4], "AppStats");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(
        lines[6],
        "Filename:Line Number, Date, Time, CPU Clock, Function Prototype, Decorated Function Name, Stack, "
        "Custom String (Optional)");
    // Keys compare byte by byte: "BusyDlg.cpp:  267" before "Doc.cpp:1234567".
    EXPECT_EQ(lines[7].rfind("BusyDlg.cpp:  267, ", 0), 0u) << lines[7];
    // The distance from the match to the end of the line equals the text's length only if the line
    // ends there, so a leftover "first" would fail the check.
    EXPECT_EQ(lines[7].size() - lines[7].rfind("void CBusyDlg::OnCancel(), OnCancel, , "),
              std::string("void CBusyDlg::OnCancel(), OnCancel, , ").size())
        << "the later call (without a custom text) replaced the first: " << lines[7];
    EXPECT_EQ(lines[8].rfind("Doc.cpp:1234567, ", 0), 0u) << lines[8];
    EXPECT_NE(lines[8].find(", int Doc::F(int), F, , note"), std::string::npos) << lines[8];
}

TEST(CodeLoggerTest, AReportOverSeveralLinesStaysOnItsLocationsLine) {
    ScratchDir dir("kordel-log");
    const fs::path log = dir / "run.log";
    {
        CCodeLogger logger(nullptr, log, nullptr);
        logger.LogFunctionCall("Doc.cpp", 12, "void Doc::Import()", "Import",
                               "GPS file of L1 not found\r\nTopography file of L2 unreadable\n");
    }
    const auto lines = Lines(log);
    ASSERT_EQ(lines.size(), 8u);
    // The CR LF inside the text becomes " | ". A raw line break would split the entry in two and
    // spoil the count of lines above.
    EXPECT_NE(lines[7].find(", , GPS file of L1 not found | Topography file of L2 unreadable"),
              std::string::npos)
        << lines[7];
    // The final 'e' of "unreadable" shows that the text's closing line feed left neither a
    // separator nor a blank behind.
    EXPECT_EQ(lines[7].back(), 'e') << lines[7];
}

TEST(CodeLoggerTest, CoverageOfSevenLocationsAndASecondRunKeepsTheFirst) {
    ScratchDir dir("kordel-log");
    const fs::path log = dir / "run.log";
    std::string firstStart;
    {
        CCodeLogger logger(nullptr, log, nullptr);
        for (int line = 1; line <= 7; ++line) logger.LogFunctionCall("A.cpp", line, "void A()", "A");
        // An explicit write, since the logger is still alive when the file is read on the next
        // lines.
        ASSERT_TRUE(logger.WriteLogFile());
        // 7 / 320 is 2.1875%, printed with four significant digits as 2.188. The other shares need
        // no rounding: 8 / 320 gives 2.5 and 1 / 320 gives 0.3125.
        EXPECT_EQ(Lines(log)[2], "Code Coverage, 2.188%, 7 out of 320");
        firstStart = Lines(log)[0];
    }
    // The first run's start line survives even a later start time.
    auto lines = Lines(log);
    // A fixed time in the past, which the second run could not produce itself, so finding it again
    // proves that the line was carried over.
    lines[0] = "Start Time, 2016-05-03, 09:07:02";
    std::string text;
    // Lines() took the carriage returns off, so they are put back to give the logger a file in its
    // own format.
    for (const auto& line : lines) text += line + "\r\n";
    WriteFileBytes(log, text);
    {
        CCodeLogger logger(nullptr, log, nullptr);
        // The seven earlier locations are already counted before any call is logged, so the
        // constructor has read the file.
        EXPECT_EQ(logger.GetCoveredFunctionCount(), 7u);
        logger.LogFunctionCall("B.cpp", 9, "void B()", "B");
    }
    lines = Lines(log);
    EXPECT_EQ(lines[0], "Start Time, 2016-05-03, 09:07:02");
    EXPECT_EQ(lines[2], "Code Coverage, 2.5%, 8 out of 320");
    // Seven lines of heading, seven locations of A.cpp at 7 to 13 and the new one of B.cpp at 14.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[7].rfind("A.cpp:    1, ", 0), 0u);
    EXPECT_EQ(lines[14].rfind("B.cpp:    9, ", 0), 0u);
}

TEST(CodeLoggerTest, ShortOrMissingEarlierLogsStartEmpty) {
    ScratchDir dir("kordel-log");
    const fs::path log = dir / "run.log";
    // Three lines are fewer than the heading's seven, so the entry of A.cpp must not be taken as a
    // location.
    WriteFileBytes(log, "Start Time, 2016-05-03, 09:07:02\r\nEnd Time\r\nA.cpp:    1, x\r\n");
    CCodeLogger logger(nullptr, log, nullptr);
    EXPECT_EQ(logger.GetCoveredFunctionCount(), 0u);
    EXPECT_FALSE(logger.ReadLogFile());
    CCodeLogger fresh(nullptr, dir / "none.log", nullptr);
    // A missing file is no failure, unlike the short one above: there is just nothing to carry
    // over.
    EXPECT_TRUE(fresh.ReadLogFile());
}

TEST(CodeLoggerTest, LevelZeroRecordsNothingAndLevelTwoWritesAtOnce) {
    ScratchDir dir("kordel-log");
    const fs::path log = dir / "run.log";
    CCodeLogger logger(nullptr, log, nullptr);
    // The false result is only about keeping the level. It still takes effect, as the call below
    // records nothing.
    EXPECT_FALSE(logger.SetLogLevel(0)) << "no settings file to keep it in";
    logger.LogFunctionCall("A.cpp", 1, "void A()", "A");
    EXPECT_EQ(logger.GetCoveredFunctionCount(), 0u);
    EXPECT_FALSE(fs::exists(log));
    logger.SetLogLevel(2);
    // The logger is still alive and nobody asks it to write, so at level 2 the file must come from
    // the call itself.
    logger.LogFunctionCall("A.cpp", 1, "void A()", "A");
    ASSERT_TRUE(fs::exists(log));
    EXPECT_EQ(Lines(log)[2], "Code Coverage, 0.3125%, 1 out of 320");
}

TEST(CodeLoggerTest, LevelIsReadFromAndKeptInTheSettingsFile) {
    ScratchDir dir("kordel-log");
    const fs::path iniFile = dir / "VQ_Mapper.ini";
    {
        INIAccess ini("Kordel");
        ini.Initialize(iniFile.string(), false);
        CCodeLogger logger(&ini, dir / "run.log", nullptr);
        // The settings file names no level yet: the logger falls back to 1 and writes that value
        // into the file at once.
        EXPECT_EQ(logger.GetLogLevel(), 1);
        EXPECT_NE(ReadFileBytes(iniFile).find("[CODE_LOGGER]\r\nLOG_LEVEL=1\r\n"), std::string::npos);
        EXPECT_TRUE(logger.SetLogLevel(2));
    }
    // A second reader on the same file, so the level 2 can only have come from what the first
    // block left on disk.
    INIAccess ini("Kordel");
    ini.Initialize(iniFile.string(), false);
    CCodeLogger logger(&ini, dir / "run.log", nullptr);
    EXPECT_EQ(logger.GetLogLevel(), 2);
}

TEST(CodeLoggerTest, DefaultLogLiesInTheUsersDataFolder) {
    ScratchDir dir("kordel-log");
    // Must be set before the default path is asked for, or the test would look into the real
    // user's data folder.
    ScopedEnv data("XDG_DATA_HOME", dir.path());
    const fs::path log = CCodeLogger::DefaultLogFile();
    EXPECT_EQ(log.parent_path(), dir / "Halvex");
    EXPECT_EQ(log.extension(), ".log");
    {
        // An empty path makes the logger choose the default file.
        CCodeLogger logger(nullptr, {}, nullptr);
        EXPECT_EQ(logger.GetLogFilePath(), log);
        // The macro passes no name here, yet the entry below begins with this source file's bare
        // name, so it fills in the location of its caller.
        KORDEL_LOG_CALL(&logger);
    }
    const auto lines = Lines(log);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[7].rfind("code_logger_test.cpp:", 0), 0u) << lines[7];
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
