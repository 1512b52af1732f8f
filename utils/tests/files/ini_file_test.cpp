/*
 * Checks that an INI reader finds the settings file beside a data file and looks values up by
 * section and key. The first test lets Python's configparser write the input, so the reader is
 * held to what another program produces. The others write raw bytes to fix line ends, broken
 * syntax and encoding. Load must come before Value, and a failed Load keeps what an earlier one
 * read.
 */
#include "utils/files/text/ini_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/scratch_dir.h"

namespace {

using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

// Writes `file` with Python's configparser, keeping the case of the keys as the settings files have it.
void WriteWithConfigParser(const std::filesystem::path& file) {
    const auto script = file.parent_path() / "write_ini.py";
    WriteFileBytes(script,
                   "import configparser, sys\n"
                   "c = configparser.ConfigParser(interpolation=None)\n"
                   "c.optionxform = str\n"
                   "c['Processing'] = {'Apply_Topo': 'N', 'Velocity': '0.1', 'Notes': ''}\n"
                   "c['Line'] = {'Name': 'Line 01', 'Path': 'C:\\\\data\\\\LINE01.DT1'}\n"
                   "with open(sys.argv[1], 'w') as f:\n"
                   "    c.write(f)\n");
    // The single quotes carry blanks in the paths through the shell; a quote inside a path would
    // end them early.
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "'";
    // A failed assertion leaves just this helper, so the calling test goes on and stops at its own
    // check of Load.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(IniFile, ReadsWhatConfigParserWrites) {
    ScratchDir dir;
    WriteWithConfigParser(dir / "survey.ini");
    Orlo::CIniFile ini;
    std::string value = "untouched";
    EXPECT_FALSE(ini.Value(value, "Processing", "Apply_Topo"));  // nothing loaded yet

    // Load gets the data file's name and swaps the extension: survey.dt1 leads to survey.ini.
    ASSERT_TRUE(ini.Load((dir / "survey.dt1").string()));
    const struct {
        const char *section, *key;
        bool found;
        const char* value;
    } cases[] = {
        {"Processing", "Apply_Topo", true, "N"},
        {"Processing", "Velocity", true, "0.1"},
        {"Processing", "Notes", true, ""},
        {"Line", "Name", true, "Line 01"},
        {"Line", "Path", true, "C:\\data\\LINE01.DT1"},
        {"processing", "Apply_Topo", false, "untouched"},
        {"Processing", "apply_topo", false, "untouched"},
        {"Missing", "Name", false, "untouched"},
    };
    // Notes is found and overwrites v with nothing, while a miss returns false and leaves v as it
    // was. Section and key must match in case.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        std::string v = "untouched";
        EXPECT_EQ(ini.Value(v, c.section, c.key), c.found);
        EXPECT_EQ(v, c.value);
    }
    const Orlo::CIniFile copy(ini);
    EXPECT_TRUE(copy.Value(value, "Line", "Name"));
    EXPECT_EQ(value, "Line 01");
}

TEST(IniFile, FailedLoadReportsAndKeepsTheTree) {
    ScratchDir dir;
    WriteFileBytes(dir / "good.ini", "[Processing]\r\nApply_Topo = Y\r\n");
    WriteFileBytes(dir / "bad.ini", "[Processing\r\n");
    Orlo::CIniFile ini;
    ASSERT_TRUE(ini.Load((dir / "good").string()));

    const struct {
        std::string name, message;
    } failures[] = {{(dir / "missing.dt1").string(), "cannot open file"},
                    {(dir / "bad.dt1").string(), "unmatched '['"},
                    {(dir / "folder.dt1").string(), "cannot open file"}};
    // This path exists but is a folder, so opening must fail as it does for a missing file.
    std::filesystem::create_directory(dir / "folder.ini");
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ini.Load(f.name));
        EXPECT_EQ(ini.ErrorMessage(), f.message);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // the library itself prints nothing
        std::string value;
        EXPECT_TRUE(ini.Value(value, "Processing", "Apply_Topo"));
        EXPECT_EQ(value, "Y");
    }
}

TEST(IniFile, FindsFileIgnoringCaseAndDecodesCodePageText) {
    ScratchDir dir;
    WriteFileBytes(dir / "LINE01.INI", "[Line]\r\nOperator = J\xF6rg\r\nUnit=\xB0\r\n");
    Orlo::CIniFile ini;
    ASSERT_TRUE(ini.Load((dir / "line01.dt1").string()));
    std::string value;
    ASSERT_TRUE(ini.Value(value, "Line", "Operator"));
    // The single byte F6 comes back as the UTF-8 pair C3 B6.
    EXPECT_EQ(value, "J\xC3\xB6rg");
    ASSERT_TRUE(ini.Value(value, "Line", "Unit"));
    EXPECT_EQ(value, "\xC2\xB0");
}

}  // namespace
