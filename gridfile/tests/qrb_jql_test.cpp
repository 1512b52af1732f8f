/*
 * Checks the grid document as a reader, an index, a node editor and a source of viewer settings.
 * The tests write the fixture text, often with one passage replaced, into a scratch folder and
 * load it from there. Load throws a CError with a code for broken input, returns 1 for a full load
 * and -1 when it left files out. After it, the index is walked from linesets to lines to files,
 * while the node calls move a current position in the XML tree. LoadSettings is a separate way in
 * that fills slice_settings and gives Save nothing to write.
 */
#include "gridfile/qrb_jql120.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "gridfile/tests/qrb_jql_fixture.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;
using Orlo::CError;
using Orlo::QrbJql120;
using Orlo::Testing::QrbJqlFixtureText;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

// Changes the first occurrence only. A passage that is not found is recorded as a failure and the
// text comes back unchanged, so a case cannot quietly run on the plain fixture.
std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    const auto at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// Uses a new document for each call, so no state passes from one case to the next. 0 means that
// nothing was thrown; the result of Load is not looked at, so a load that returns -1 also gives 0.
int LoadCode(const fs::path& file) {
    QrbJql120 document;
    try {
        document.Load(file);
    } catch (const CError& e) {
        EXPECT_STREQ(e.Source(), "qrb_jql");
        return e.Code();
    }
    return 0;
}

}  // namespace

TEST(QrbJql, LoadErrorCodes) {
    ScratchDir dir;
    const std::string base = QrbJqlFixtureText();
    // All rows but the first start from the valid fixture and damage one thing, so the code can be
    // put down to that; the last row proves that the undamaged text loads.
    struct Case {
        const char* name;
        std::string text;
        int code;
    };
    // Opening and closing tags are renamed together to keep the text well-formed; otherwise the
    // root and Data rows would end in -4 like the first. -12 covers a data file entry without ext
    // and one whose path leaves the grid folder. The name ..\..\..\LB climbs three levels from
    // sub\deep, which is two deep, and so ends one level outside.
    const Case cases[] = {
        {"not xml", "<ORLO_JQL><Data>", -4},
        {"other root",
         Replaced(Replaced(base, "<ORLO_JQL version", "<OTHER version"), "</ORLO_JQL>", "</OTHER>"), -5},
        {"no Data", Replaced(Replaced(base, "<Data version", "<Datum version"), "</Data>", "</Datum>"), -6},
        {"no DataDirPath", Replaced(base, "<DataDirPath></DataDirPath>", ""), -7},
        {"line without name", Replaced(base, "<Line name=\"Line 2\">", "<Line>"), -11},
        {"data file without ext",
         Replaced(base, "name=\"L2\" seq=\"1\" ext=\"HD+DT1\"", "name=\"L2\" seq=\"1\""), -12},
        {"position without units",
         Replaced(base, "normalized_file_pos=\"1\" units=\"ft\"", "normalized_file_pos=\"1\""), -16},
        {"lineset without name", Replaced(base, "<LineSet name=\"B\">", "<LineSet>"), -21},
        {"folder climbing out",
         Replaced(base, "<FileDirPath>sub\\deep</FileDirPath>", "<FileDirPath>../../x</FileDirPath>"), -12},
        {"absolute folder",
         Replaced(base, "<FileDirPath>sub\\deep</FileDirPath>", "<FileDirPath>/etc</FileDirPath>"), -12},
        {"name climbing out", Replaced(base, "name=\"LB\"", "name=\"..\\..\\..\\LB\""), -12},
        {"valid", base, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "grid.jql";
        WriteFileBytes(file, c.text);
        EXPECT_EQ(LoadCode(file), c.code);
    }

    QrbJql120 document;
    try {
        document.Load("");
        ADD_FAILURE();
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), -2);
        EXPECT_EQ(e.Severity(), 3);
        EXPECT_STREQ(e.what(), "Need JQL file name.");
    }
    try {
        document.Load(dir / "missing.jql");
        ADD_FAILURE();
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), -3);
        // The right side is a std::string, so the texts are compared and not the pointers. The
        // message begins with the path that was passed to Load.
        EXPECT_EQ(e.what(), (dir / "missing.jql").string() + "JQL file problem: File not found.");
    }
    // A null name has to end in the document's own error type as well; the code is not compared
    // here.
    EXPECT_THROW(document.Load(static_cast<const char*>(nullptr)), CError);
}

TEST(QrbJql, GoldenDumpAndIndex) {
    ScratchDir dir;
    WriteFileBytes(dir / "grid.jql", QrbJqlFixtureText());
    QrbJql120 document;
    ASSERT_EQ(document.Load(dir / "grid.jql"), 1);
    EXPECT_EQ(document.Units(), Orlo::UNIT_TYPE::METER);  // fixed by the first position; feet converted
    std::ostringstream dump;
    document.Dump(dump);
    std::string text = dump.str();
    // The scratch folder's path is not fixed, so it is replaced by <grid> before the comparison
    // with the stored dump. Each search starts again at the front, and the loop ends because the
    // replacement does not contain the path.
    for (auto at = text.find(dir.path().string()); at != std::string::npos;
         at = text.find(dir.path().string()))
        text.replace(at, dir.path().string().size(), "<grid>");
    EXPECT_EQ(text, ReadFileBytes(Orlo::Testing::TestData() / "qrbjql" / "grid.dump"));

    // Walk the index as the importer does; every HD entry has its last position, every DT1 none.
    int files = 0;
    for (auto set = document.Begin(); set != document.End(); ++set)
        for (auto line = document.Begin(set); line != document.End(set); ++line)
            for (auto file = document.Begin(line); file != document.End(line); ++file, ++files) {
                // Last has to cope with an entry that has no positions: it returns an invalid one
                // instead of failing.
                const bool has_positions = document.BeginPos(file) != document.EndPos(file);
                EXPECT_EQ(document.Last(file).Valid(), has_positions) << file->first;
            }
    // Without the count an empty index would pass, since no check inside the loops would run.
    EXPECT_EQ(files, 9);
    // DataDirPath is empty in the fixture, which makes the grid's own folder the data folder.
    EXPECT_EQ(document.DataDir(), dir.path());
    EXPECT_FALSE(document.Empty());
}

// An entry with seq 2 does not stop the load. Its files are missing from the index, the rest is
// there, and Load returns -1 in place of 1.
TEST(QrbJql, LaterSequenceFilesAreLeftOutAndReported) {
    ScratchDir dir;
    WriteFileBytes(dir / "grid.jql",
                   Replaced(QrbJqlFixtureText(), "name=\"L2\" seq=\"1\"", "name=\"L2\" seq=\"2\""));
    QrbJql120 document;
    EXPECT_EQ(document.Load(dir / "grid.jql"), -1);
    auto set = document.Begin();
    ++set;  // "A"
    int files = 0;
    for (auto line = document.Begin(set); line != document.End(set); ++line)
        for (auto file = document.Begin(line); file != document.End(line); ++file) {
            ++files;
            EXPECT_EQ(file->first.string().find("L2."), std::string::npos);
        }
    // The entry L2 stands for two files through its ext HD+DT1; the other three of the lineset
    // remain.
    EXPECT_EQ(files, 3);
}

// A data folder counts only if it stays below the grid's folder. Absolute paths, drive paths and
// climbing ones fall back to the grid folder without an error. The path is judged as a whole:
// data/../.. goes into data, back again and then one level out.
TEST(QrbJql, DataDirectoryStaysInsideTheGridFolder) {
    ScratchDir dir;
    fs::create_directories(dir / "data");
    struct Case {
        const char* text;
        fs::path expected;
    };
    const Case cases[] = {
        {"", dir.path()},
        {"data", dir / "data"},
        {"data\\", dir / "data"},
        {"/etc", dir.path()},
        {"C:\\Survey\\Grid1\\", dir.path()},
        {"..\\..", dir.path()},
        {"data/../..", dir.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFileBytes(dir / "grid.jql", Replaced(QrbJqlFixtureText(), "<DataDirPath></DataDirPath>",
                                                  std::string("<DataDirPath>") + c.text + "</DataDirPath>"));
        QrbJql120 document;
        ASSERT_EQ(document.Load(dir / "grid.jql"), 1);
        EXPECT_EQ(fs::path(document.DataDir()).lexically_normal(), c.expected.lexically_normal());
    }
}

// sub\deep looks like an inner folder by its spelling; only following the link shows that it leads
// elsewhere. The linked folder is empty, so the refusal does not depend on the data files being
// there.
TEST(QrbJql, SymbolicLinkOutOfTheGridFolderIsRefused) {
    ScratchDir dir, outside;
    fs::create_directory_symlink(outside.path(), dir / "sub");
    WriteFileBytes(dir / "grid.jql", QrbJqlFixtureText());
    EXPECT_EQ(LoadCode(dir / "grid.jql"), -12);
}

// The document has a current node: the Goto calls move it, and the sub-node calls read or write a
// named child of it.
TEST(QrbJql, NodePathsAndSubNodeValues) {
    ScratchDir dir;
    WriteFileBytes(dir / "grid.jql", QrbJqlFixtureText());
    QrbJql120 document;
    ASSERT_EQ(document.Load(dir / "grid.jql"), 1);

    // A null lineset finds lines of the first LineSet only; lines beside the LineSets are not reachable.
    EXPECT_TRUE(document.GotoLineNode(nullptr, "Line 2"));
    EXPECT_FALSE(document.GotoLineNode(nullptr, "A:B"));
    EXPECT_FALSE(document.GotoLineNode(nullptr, "Loose 1"));
    const std::string b = "B";
    ASSERT_TRUE(document.GotoLineNode(&b, "A:B"));
    EXPECT_TRUE(document.IsNode("Line"));
    // Without LineSets the lines in Data are the grid's one lineset: no lineset, or the empty name its
    // index gives it, finds them.
    {
        // MakeSingleLineSet changes the tree, so it is tried on a document of its own.
        QrbJql120 loose;
        ASSERT_EQ(loose.Load(dir / "grid.jql"), 1);
        loose.MakeSingleLineSet("");
        const std::string none;
        // The cast gives both entries one type; a bare nullptr beside a pointer would leave the
        // list's type undeducible.
        for (const std::string* lineset : {static_cast<const std::string*>(nullptr), &none}) {
            ASSERT_TRUE(loose.GotoLineNode(lineset, "Loose 1"));
            std::string name;
            EXPECT_TRUE(loose.GetNodeTxt(name, "name"));
            EXPECT_EQ(name, "Loose 1");
        }
        EXPECT_FALSE(loose.GotoLineNode(nullptr, "Line 1"));
        EXPECT_FALSE(loose.GotoLineNode(&b, "Loose 1"));
    }

    ASSERT_TRUE(document.GotoNode(fs::path("/ORLO_JQL") / "Test", true));
    EXPECT_TRUE(document.SetSubNodeValue(0.1, "Real", nullptr));
    EXPECT_TRUE(document.SetSubNodeValue(-7, "Int", nullptr));
    EXPECT_TRUE(document.SetSubNodeValue(1.5f, "Float", nullptr));
    EXPECT_TRUE(document.SetSubNodeValue(true, "Flag", nullptr));
    EXPECT_TRUE(document.SetSubNodeValue(4000000000ul, "Count", "n"));
    std::string text;
    EXPECT_TRUE(document.GetSubNodeText(text, "Real", nullptr));
    // 0.1 has no exact binary form, so this also shows that the number is written in short form
    // and not with all the digits of the stored value.
    EXPECT_EQ(text, "0.1");
    EXPECT_TRUE(document.GetSubNodeText(text, "Flag", nullptr));
    EXPECT_EQ(text, "Y");
    EXPECT_TRUE(document.GetSubNodeText(text, "Count", "n"));
    // 4000000000 is above 2147483647, the largest 32-bit signed value, so a detour through int
    // would show here.
    EXPECT_EQ(text, "4000000000");
    int i = 0;
    EXPECT_TRUE(document.GetSubNodeValue(i, "Int", nullptr));
    EXPECT_EQ(i, -7);
    double d = 0;
    EXPECT_TRUE(document.GetSubNodeValue(d, "Float", nullptr));
    // Written as a float and read as a double; 1.5 is exact in both, so plain equality holds.
    EXPECT_EQ(d, 1.5);
    EXPECT_FALSE(document.GetSubNodeValue(d, "Missing", nullptr));

    EXPECT_TRUE(document.SetSubNodeText("yes", "Word", nullptr));
    // A text that is no flag value gives false and leaves the variable alone. It starts as true so
    // that an overwrite with false would be noticed.
    bool flag = true;
    EXPECT_FALSE(document.GetSubNodeValue(flag, "Word", nullptr));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(document.SetSubNodeText("12a", "Word", nullptr));
    // A bad number throws, unlike a bad flag. 12a starts with digits, so a conversion that stopped
    // at the first letter would wrongly give 12.
    try {
        document.GetSubNodeValue(i, "Word", nullptr);
        FAIL() << "converted 12a";
    } catch (const Orlo::CError& e) {  // the grid file's own error, never the conversion library's
        EXPECT_EQ(e.Code(), -39);
        EXPECT_STREQ(e.Source(), "qrb_jql");
    }
    EXPECT_TRUE(document.IsNode("Test"));  // every sub-node operation returns to the node it started from
}

TEST(QrbJql, SliceSettingsFromTheViewerBlock) {
    ScratchDir dir;
    WriteFileBytes(dir / "grid.jql", QrbJqlFixtureText());
    QrbJql120 document;
    ASSERT_TRUE(document.LoadSettings(dir / "grid.jql"));
    const Orlo::JqlSliceSettings& s = document.slice_settings;
    EXPECT_EQ(s.created_by, "GridWriter");
    // The file has the limit as 10 ft; the setting is in metres, 3.048.
    EXPECT_DOUBLE_EQ(s.depth_limit_m, 10 * 0.3048);
    EXPECT_EQ(s.slice_sensitivity, 80);
    EXPECT_EQ(s.contrast, 3);
    EXPECT_EQ(s.colour_map, "grey");
    EXPECT_EQ(s.gain_mode, 5);
    EXPECT_EQ(s.gain_values[0], 1.5);
    EXPECT_EQ(s.gain_values[2], 30.0);
    EXPECT_DOUBLE_EQ(s.velocity_m_per_ns, 0.12);
    EXPECT_FALSE(s.background_subtraction);
    EXPECT_FALSE(document.Save(nullptr));  // no grid was loaded by Load: nothing to overwrite

    // A missing gain value turns the gain off; a zero velocity is the default one.
    std::string text = Replaced(QrbJqlFixtureText(), "<Start_Gain>2.0000</Start_Gain>", "");
    text = Replaced(text, ">0.120000<", ">0<");
    WriteFileBytes(dir / "grid.jql", text);
    // The same document is loaded again, so the gain mode 5 and the velocity 0.12 of the first
    // load must not linger.
    ASSERT_TRUE(document.LoadSettings(dir / "grid.jql"));
    EXPECT_EQ(document.slice_settings.gain_mode, 0);
    EXPECT_EQ(document.slice_settings.velocity_m_per_ns, 0.1);
    // A missing file gives false here, whereas Load throws -3 for it.
    EXPECT_FALSE(document.LoadSettings(dir / "missing.jql"));
}

TEST(QrbJql, SingleLinesetCopy) {
    ScratchDir dir;
    WriteFileBytes(dir / "grid.jql", QrbJqlFixtureText());
    ASSERT_TRUE(QrbJql120::CreateSingleLinesetJql(dir / "one.jql", dir / "grid.jql", "A", "Alpha", "up\\"));
    QrbJql120 document;
    ASSERT_EQ(document.Load(dir / "one.jql"), 1);
    std::ostringstream dump;
    document.Dump(dump);
    // Position 0 means that the dump begins with this entry, so no other lineset stands before
    // Alpha.
    EXPECT_EQ(dump.str().find("[Alpha][Line 1][" + (dir / "up/old/L1.DT1").string() + "]"), 0u) << dump.str();
    EXPECT_EQ(dump.str().find("Loose"), std::string::npos);
    EXPECT_EQ(dump.str().find("[B]"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(dir / "grid.jql"), QrbJqlFixtureText());  // the source is untouched

    // The lines standing in Data (the lineset "") come out alone, gathered into a LineSet of the new
    // name, as the slice viewer reads grids; their data files keep their paths.
    ASSERT_TRUE(QrbJql120::CreateSingleLinesetJql(dir / "loose.jql", dir / "grid.jql", "", "Site", ""));
    const std::string text = ReadFileBytes(dir / "loose.jql");
    EXPECT_NE(text.find("<LineSet name=\"Site\"><Line name=\"Loose 1\">"), std::string::npos) << text;
    EXPECT_EQ(text.find("<LineSet name=\"A\""), std::string::npos);
    QrbJql120 gathered;
    ASSERT_EQ(gathered.Load(dir / "loose.jql"), 1);
    std::ostringstream listed;
    gathered.Dump(listed);
    EXPECT_EQ(listed.str().find("[Site][Loose 1][" + (dir / "old/LOOSE1.DT1").string() + "]"), 0u)
        << listed.str();
    // The lines now belong to Site, so no lineset with an empty name may be listed.
    EXPECT_EQ(listed.str().find("[]"), std::string::npos);
    EXPECT_TRUE(gathered.GotoLineNode(nullptr, "Loose 1"));
    // A grid with LineSets has none to gather into: nothing changes.
    EXPECT_FALSE(gathered.GatherLooseLines("Other"));
    EXPECT_FALSE(document.GatherLooseLines("Other"));
}

TEST(QrbJql, SliceSettingsVariants) {
    ScratchDir dir;
    const std::string base = QrbJqlFixtureText();
    // Each row changes one setting but states all three results, so the other two must keep the
    // fixture's values: depth 3.048, gain mode 5 and velocity 0.12.
    struct Case {
        const char* name;
        std::string text;
        double depth;
        int gain_mode;
        double velocity;
    };
    // Cuts from the start of the block to the end of the text and closes the root again, which
    // keeps the XML well-formed.
    const std::string no_block = base.substr(0, base.find("<VADRO_Mapper_Settings>")) + "</ORLO_JQL>\n";
    // No limit in the file gives depth 0, and a limit in metres is taken as it is. User_Gain L
    // gives mode 5 and U gives 13; A, or Gain set to N, gives 0. A velocity of 0.5 ft/ns becomes
    // 0.1524 m/ns.
    const Case cases[] = {
        {"full depth writes no limit",
         Replaced(base, "<Depth_Limit units=\"ft\">10.000000</Depth_Limit>", ""), 0.0, 5, 0.12},
        {"limit in metres", Replaced(base, "units=\"ft\">10.000000", "units=\"m\">10.000000"), 10.0, 5, 0.12},
        {"user gain", Replaced(base, "<User_Gain>L</User_Gain>", "<User_Gain>U</User_Gain>"), 3.048, 13,
         0.12},
        {"automatic gain", Replaced(base, "<User_Gain>L</User_Gain>", "<User_Gain>A</User_Gain>"), 3.048, 0,
         0.12},
        {"no gain", Replaced(base, "<Gain>Y</Gain>", "<Gain>N</Gain>"), 3.048, 0, 0.12},
        {"velocity in feet", Replaced(base, "units=\"m/ns\">0.120000", "units=\"ft/ns\">0.5"), 3.048, 5,
         0.5 * 0.3048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir / "grid.jql", c.text);
        QrbJql120 document;
        ASSERT_TRUE(document.LoadSettings(dir / "grid.jql"));
        EXPECT_DOUBLE_EQ(document.slice_settings.depth_limit_m, c.depth);
        EXPECT_EQ(document.slice_settings.gain_mode, c.gain_mode);
        EXPECT_DOUBLE_EQ(document.slice_settings.velocity_m_per_ns, c.velocity);
    }

    // Without the viewer's block only the creator is read; the rest keeps the defaults.
    WriteFileBytes(dir / "grid.jql", no_block);
    // A new document, so the values below are its defaults and not leftovers of the last row.
    QrbJql120 document;
    ASSERT_TRUE(document.LoadSettings(dir / "grid.jql"));
    EXPECT_EQ(document.slice_settings.created_by, "GridWriter");
    // With the block present these would be 80 for the sensitivity, 0.12 for the velocity and
    // false for the background subtraction, so each default differs from the fixture's value.
    EXPECT_EQ(document.slice_settings.slice_sensitivity, 100);
    EXPECT_EQ(document.slice_settings.velocity_m_per_ns, 0.1);
    EXPECT_TRUE(document.slice_settings.background_subtraction);
}
