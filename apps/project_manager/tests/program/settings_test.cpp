// The settings file: values kept byte for byte, readable by other INI readers, the recent-file list,
// and saves that never leave a damaged file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "apps/project_manager/app/app_settings.h"
#include "testing/scratch_dir.h"
#include "utils/files/saves/save_seams.h"

namespace Orlo::ProjectManager {
namespace {

using Testing::ReadFileBytes;
using Testing::RunCommand;
using Testing::ScratchDir;
using Testing::WriteFileBytes;

constexpr const char* kGpsRecord = R"(1,1,2,5,0,23,1,1,2,", ","Lat: ","Long: ","E: ","N: ","Z: ")";

class SettingsTest : public ::testing::Test {
protected:
    ScratchDir scratch_{"settings-test"};
    std::filesystem::path file_ = scratch_ / "Halvex Inc." / "VADRO_Project.ini";
};

TEST_F(SettingsTest, ValuesComeBackByteForByteAfterAReload) {
    struct Case {
        const char* key;
        std::string value;
    } cases[] = {
        {"gps_config", kGpsRecord},
        {"degrees", "1,0,\xB0,\"N \xB0\""},  // stored records hold the degree
                                             // sign as the byte 0xB0
        {"with_equals", "a=b;c #d"},
        {"_report_interval_m", "2.5"},
        {"empty", ""},
    };
    {
        CAppSettings settings(file_);
        for (const auto& c : cases) EXPECT_TRUE(settings.WriteString(c.key, c.value)) << c.key;
        EXPECT_TRUE(settings.WriteInt("first_run", 0));
        EXPECT_TRUE(settings.WriteInt("negative", -17));
    }
    CAppSettings reread(file_);
    for (const auto& c : cases) EXPECT_EQ(reread.GetString(c.key, "missing"), c.value) << c.key;
    EXPECT_EQ(reread.GetInt("first_run", 1), 0);
    EXPECT_EQ(reread.GetInt("negative", 0), -17);
    EXPECT_NE(ReadFileBytes(file_).find(std::string("gps_config=") + kGpsRecord + "\n"), std::string::npos);
}

TEST_F(SettingsTest, PythonsConfigParserReadsWhatWasWritten) {
    {
        CAppSettings settings(file_);
        ASSERT_TRUE(settings.WriteString("gps_config", kGpsRecord));
        ASSERT_TRUE(settings.WriteInt("first_run", 0));
        ASSERT_TRUE(settings.AddRecentFile("/data/site a/survey.qrb"));
    }
    const std::string script =
        "import configparser,sys\n"
        "c=configparser.ConfigParser()\n"
        "c.read(sys.argv[1])\n"
        "sys.stdout.write(c['Settings']['gps_config']+'|'+c['Settings']['first_run']+'|'+"
        "c['Recent File List']['File1'])\n";
    WriteFileBytes(scratch_ / "read.py", script);
    EXPECT_EQ(RunCommand("python3 '" + (scratch_ / "read.py").string() + "' '" + file_.string() + "'"),
              std::string(kGpsRecord) + "|0|/data/site a/survey.qrb");
}

TEST_F(SettingsTest, ReadsFilesOtherProgramsWrote) {
    // As python's configparser writes it back (blanks around '=', keys in lower case) with CR LF lines, a
    // comment, and a key given twice (the later one holds).
    std::filesystem::create_directories(file_.parent_path());
    WriteFileBytes(file_,
                   "; edited by hand\r\n[settings]\r\nfirst_run = 0\r\ngps_config = 1,1,2\r\n"
                   "do_not_show_gettingstarted_dlg = 1\r\ndo_not_show_gettingstarted_dlg = 0\r\n"
                   "\r\n[recent file list]\r\nfile1 = /a.qrb\r\nfile2 =\r\nfile3 = /c.qrb\r\n");
    CAppSettings settings(file_);
    EXPECT_EQ(settings.GetInt("first_run", 1), 0);
    EXPECT_EQ(settings.GetString("gps_config"), "1,1,2");
    EXPECT_EQ(settings.GetInt("do_not_show_gettingstarted_dlg", 1), 0);
    EXPECT_EQ(settings.RecentFiles(), (std::vector<std::string>{"/a.qrb", "/c.qrb"}));
}

TEST_F(SettingsTest, IntegersThatAreNoNumbersGiveTheFallback) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"12", 12},   {"+3", 3}, {"-4", -4}, {"abc", 7},
                 {"12abc", 7}, {"", 7},   {"1.5", 7}, {"99999999999", 7}};
    {
        CAppSettings settings(file_);
        for (const auto& c : cases)
            ASSERT_TRUE(settings.WriteString(std::string("k") + c.text + "_", c.text));
    }
    CAppSettings settings(file_);
    for (const auto& c : cases)
        EXPECT_EQ(settings.GetInt(std::string("k") + c.text + "_", 7), c.expected) << c.text;
    EXPECT_EQ(settings.GetInt("missing", 7), 7);
}

TEST_F(SettingsTest, RecentFilesKeepTenNewestFirstWithoutRepeats) {
    CAppSettings settings(file_);
    for (int i = 1; i <= 12; ++i) ASSERT_TRUE(settings.AddRecentFile("/p/" + std::to_string(i) + ".qrb"));
    ASSERT_TRUE(settings.AddRecentFile("/p/5.qrb"));  // opened again: moves to the front, once
    std::vector<std::string> expected = {"/p/5.qrb", "/p/12.qrb", "/p/11.qrb", "/p/10.qrb", "/p/9.qrb",
                                         "/p/8.qrb", "/p/7.qrb",  "/p/6.qrb",  "/p/4.qrb",  "/p/3.qrb"};
    EXPECT_EQ(settings.RecentFiles(), expected);
    EXPECT_EQ(CAppSettings(file_).RecentFiles(), expected);
    const auto text = ReadFileBytes(file_);
    EXPECT_NE(text.find("[Recent File List]\nFile1=/p/5.qrb\nFile2=/p/12.qrb\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("File11"), std::string::npos);

    ASSERT_TRUE(settings.RemoveRecentFile("/p/12.qrb"));
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(CAppSettings(file_).RecentFiles(), expected);
    EXPECT_EQ(CAppSettings(file_).GetString("File10", "gone", CAppSettings::kRecentSection), "gone");
}

// Two project managers running at once, each with the file as it read it at its start: what one adds to
// the recent list stays when the other adds a project or writes a setting on its way out.
TEST_F(SettingsTest, TwoProgramsKeepEachOthersRecentFiles) {
    CAppSettings first(file_);
    CAppSettings second(file_);
    ASSERT_TRUE(first.AddRecentFile("/p/north.qrb"));
    ASSERT_TRUE(second.AddRecentFile("/p/south.qrb"));
    EXPECT_EQ(CAppSettings(file_).RecentFiles(), (std::vector<std::string>{"/p/south.qrb", "/p/north.qrb"}));
    ASSERT_TRUE(first.WriteInt("first_run", 0));
    ASSERT_TRUE(second.RemoveRecentFile("/p/gone.qrb"));
    EXPECT_EQ(CAppSettings(file_).RecentFiles(), (std::vector<std::string>{"/p/south.qrb", "/p/north.qrb"}));
    EXPECT_EQ(first.RecentFiles(), (std::vector<std::string>{"/p/south.qrb", "/p/north.qrb"}));
    EXPECT_EQ(CAppSettings(file_).GetInt("first_run", 1), 0);
}

TEST_F(SettingsTest, AFailedSaveLeavesTheOldFileWhole) {
    CAppSettings settings(file_);
    ASSERT_TRUE(settings.WriteString("gps_config", kGpsRecord));
    const auto before = ReadFileBytes(file_);
    {
        CScopedSaveFaults faults(1, ENOSPC);
        EXPECT_FALSE(settings.WriteInt("first_run", 0));
    }
    EXPECT_EQ(ReadFileBytes(file_), before);
    for (const auto& entry : std::filesystem::directory_iterator(file_.parent_path()))
        EXPECT_EQ(entry.path(), file_) << "a temporary file was left";
    // The value stays in memory and goes out with the next save that succeeds.
    ASSERT_TRUE(settings.WriteInt("other", 1));
    EXPECT_EQ(CAppSettings(file_).GetInt("first_run", 1), 0);
}

TEST_F(SettingsTest, TextsThatWouldBreakTheFileAreRefused) {
    CAppSettings settings(file_);
    ASSERT_TRUE(settings.WriteString("kept", "x"));
    const auto before = ReadFileBytes(file_);
    EXPECT_FALSE(settings.WriteString("gps_config", "1,2\n[Settings]\nfirst_run=1"));
    EXPECT_FALSE(settings.WriteString("key=1", "x"));
    EXPECT_FALSE(settings.WriteString("padded", " x "));
    EXPECT_FALSE(settings.AddRecentFile("/a\nb.qrb"));
    EXPECT_EQ(ReadFileBytes(file_), before);
    EXPECT_EQ(settings.GetString("gps_config", "none"), "none");
}

TEST_F(SettingsTest, ANewFileIsTheUsersAlone) {
    // It may hold the containers' pass phrase.
    CAppSettings settings(file_);
    ASSERT_TRUE(settings.WriteInt("first_run", 0));
    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SettingsTest, ClearRemovesEverySetting) {
    CAppSettings settings(file_);
    ASSERT_TRUE(settings.WriteInt("first_run", 0));
    ASSERT_TRUE(settings.AddRecentFile("/a.qrb"));
    ASSERT_TRUE(settings.Clear());
    CAppSettings reread(file_);
    EXPECT_EQ(reread.GetInt("first_run", 1), 1);
    EXPECT_TRUE(reread.RecentFiles().empty());
}

TEST_F(SettingsTest, TheFileLivesInTheUsersConfigurationFolder) {
    // Both are put back as they were (set or not) when the test ends, for the tests after it.
    const Orlo::Testing::ScopedEnv home("HOME", scratch_ / "home");
    {
        const Orlo::Testing::ScopedEnv config("XDG_CONFIG_HOME", scratch_ / "config");
        EXPECT_EQ(CAppSettings::DefaultPath("VADRO_Project"),
                  scratch_ / "config" / "Halvex Inc." / "VADRO_Project.ini");
    }
    // A relative or empty XDG_CONFIG_HOME is ignored, as the base-directory rules say.
    const Orlo::Testing::ScopedEnv relative("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(CAppSettings::DefaultPath("VADRO_Project"),
              scratch_ / "home" / ".config" / "Halvex Inc." / "VADRO_Project.ini");
}

}  // namespace
}  // namespace Orlo::ProjectManager
