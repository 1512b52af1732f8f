/*
 * Moves and renames the data files of a grid in a real scratch folder, then compares the disk, the
 * index in memory and the saved grid file. Tests on a document write the fixture tree, load the
 * grid, call Modify and look at the paths; Save follows where a second document is to read them
 * back. Cases that must fail take a snapshot of the tree first and expect it unchanged along with
 * an error code. One test drives the rename log directly, without a document.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "gridfile/qrb_jql120.h"
#include "gridfile/rename_log.h"
#include "gridfile/tests/qrb_jql_fixture.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;
using Orlo::CError;
using Orlo::QrbJql120;
using Orlo::RenameFiles;
using Orlo::Testing::FilesBelow;
using Orlo::Testing::QrbJqlFixtureText;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::TouchNamedFile;
using Orlo::Testing::WriteFileBytes;

namespace {

// A copy of the fixture grid folder: the grid file, the data files it names and companions beside them.
void MakeGridFolder(const fs::path& root, const std::string& text) {
    WriteFileBytes(root / "grid.jql", text);
    // Each file holds its own name as content, so a snapshot shows a swapped or overwritten file
    // as well as a missing one. notes.txt shares no stem with a line's files and has to stay put.
    for (const char* file :
         {"old/LOOSE1.HD", "old/LOOSE1.DT1", "old/LOOSE1.gps", "old/L1.HD", "old/L1.DT1", "old/L1.GPS",
          "L2.HD", "L2.DT1", "sub/deep/LB.HD", "sub/deep/LB.DT1", "notes.txt"})
        TouchNamedFile(root / file);
}

// Gives the code of the CError that Modify throws, or 0 if it throws none. The bool result is
// dropped, so a plain false also comes out as 0.
int ModifyCode(QrbJql120& document, bool a, bool b, bool c, bool d) {
    try {
        document.Modify(a, b, c, d);
    } catch (const CError& e) {
        return e.Code();
    }
    return 0;
}

}  // namespace

// Both passes run on one document, so the second must start from the paths the first one left in
// the index; the grid file on disk still has the old ones until Save.
TEST(GridRename, ImportSequenceMovesIntoLineFoldersThenGivesLineNames) {
    ScratchDir dir;
    MakeGridFolder(dir.path(), QrbJqlFixtureText());
    QrbJql120 document;
    ASSERT_EQ(document.Load(dir / "grid.jql"), 1);
    EXPECT_TRUE(document.Modify(false, false, false, false));

    ASSERT_TRUE(document.Modify(false, true, true, false));
    for (const char* file : {"Loose 1/LOOSE1.HD", "Loose 1/LOOSE1.DT1", "Loose 1/LOOSE1.gps", "Line 1/L1.HD",
                             "Line 1/L1.GPS", "Line 2/L2.DT1", "A_B/LB.HD", "notes.txt"})
        EXPECT_TRUE(fs::exists(dir / file)) << file;
    EXPECT_FALSE(fs::exists(dir / "old"));
    // Moved lines are listed under their former stem; the index holds the new paths.
    auto set = document.Begin();
    ++set;  // "A"
    auto line = document.Begin(set);
    // A line's key pairs its name with the former stem, a full path without extension.
    EXPECT_EQ(line->first, std::make_pair(std::string("Line 1"), (dir / "old/L1").string()));
    EXPECT_EQ(line->second.count(dir / "Line 1/L1.HD"), 1u);

    ASSERT_TRUE(document.Modify(true, false, false, false));
    for (const char* file : {"Loose 1/Loose 1.HD", "Loose 1/Loose 1.gps", "Line 1/Line 1.DT1",
                             "Line 1/Line 1.GPS", "Line 2/Line 2.HD", "A_B/A_B.HD", "A_B/A_B.DT1"})
        EXPECT_TRUE(fs::exists(dir / file)) << file;
    ASSERT_TRUE(document.Save(nullptr));

    // The saved document and the disk agree.
    QrbJql120 reloaded;
    ASSERT_EQ(reloaded.Load(dir / "grid.jql"), 1);
    int files = 0;
    for (auto s = reloaded.Begin(); s != reloaded.End(); ++s)
        for (auto l = reloaded.Begin(s); l != reloaded.End(s); ++l)
            for (auto f = reloaded.Begin(l); f != reloaded.End(l); ++f, ++files)
                EXPECT_TRUE(fs::exists(f->first)) << f->first;
    // Guards the loops above, which would pass without a single check on an empty index.
    EXPECT_EQ(files, 9);
    EXPECT_NE(ReadFileBytes(dir / "grid.jql").find("<Line name=\"A_B\">"), std::string::npos);
}

// Files go straight into the data folder and take their names from the table. Loose 1 and A:B have
// no entry there, so their files keep the stems LOOSE1 and LB.
TEST(GridRename, ExportTableAndSecondOptionAlone) {
    ScratchDir dir;
    MakeGridFolder(dir.path(), QrbJqlFixtureText());
    QrbJql120 document;
    ASSERT_EQ(document.Load(dir / "grid.jql"), 1);
    // The dot in North 1.5m must survive: taking .5m for an extension and replacing it would give
    // North 1.HD.
    std::map<std::string, std::string> table = {{"Line 1", "North 1.5m"}, {"Line 2", "North 2"}};
    document.SetNames(&table);
    ASSERT_TRUE(document.Modify(false, true, false, true));
    for (const char* file :
         {"North 1.5m.HD", "North 1.5m.DT1", "North 1.5m.GPS", "North 2.HD", "LOOSE1.HD", "LB.DT1"})
        EXPECT_TRUE(fs::exists(dir / file)) << file;
    ASSERT_TRUE(document.Save(nullptr));
    QrbJql120 reloaded;
    ASSERT_EQ(reloaded.Load(dir / "grid.jql"), 1);
    std::ostringstream dump;
    reloaded.Dump(dump);
    EXPECT_NE(dump.str().find("[A][Line 1][" + (dir / "North 1.5m.HD").string() + "]"), std::string::npos)
        << dump.str();
}

TEST(GridRename, RenameWalkAndUndoGiveBackTheTree) {
    ScratchDir dir;
    MakeGridFolder(dir.path(), QrbJqlFixtureText());
    const auto before = FilesBelow(dir.path());
    RenameFiles log;
    // Each pair changes folder and name at once, such as old/L1.HD to moved/old/xL1.HD, so the
    // undo has to reverse both.
    for (const auto& [file, content] : before)
        log.Add(dir / file,
                dir / "moved" / fs::path(file).parent_path() / ("x" + fs::path(file).filename().string()));
    ASSERT_TRUE(log.Rename(nullptr, 0));
    EXPECT_NE(FilesBelow(dir.path()), before);
    log.Restore();
    EXPECT_EQ(FilesBelow(dir.path()), before);
}

// An existing file is never overwritten by a move. The code tells what was blocked: -13 a
// companion, -35 a data file of the grid.
TEST(GridRename, FailedTargetStopsAndLeavesEveryFileAsItWas) {
    struct Case {
        const char* name;
        const char* taken;  // a file already standing at one of the targets
        int code;
    };
    const Case cases[] = {
        {"companion target taken", "Line 2/L2.gps", -13},
        {"data file target taken", "Line 2/L2.HD", -35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        MakeGridFolder(dir.path(), QrbJqlFixtureText());
        TouchNamedFile(dir / "L2.gps");
        TouchNamedFile(dir / c.taken);
        // The snapshot includes the blocking file and the files of every line, so moves made
        // before the failure must be undone as well.
        const auto before = FilesBelow(dir.path());
        QrbJql120 document;
        ASSERT_EQ(document.Load(dir / "grid.jql"), 1);
        EXPECT_EQ(ModifyCode(document, false, true, true, false), c.code);
        EXPECT_EQ(FilesBelow(dir.path()), before);
    }
}

TEST(GridRename, ForeignGridCannotReachOutsideItsFolder) {
    ScratchDir outside;
    TouchNamedFile(outside / "keep/L1.HD");
    const auto outside_before = FilesBelow(outside.path());
    struct Case {
        const char* name;
        std::string from;
        std::string to;
        bool a, b, c;
        int code;
    };
    // Rows with code 0 are not refused: the data folder falls back to the grid's own and files
    // move inside it. A bad line name gives -28 whether it would become a folder (third option) or
    // a file name (first option).
    const Case cases[] = {
        {"absolute data folder is not followed", "<DataDirPath></DataDirPath>",
         "<DataDirPath>" + outside.path().string() + "</DataDirPath>", false, true, false, 0},
        {"climbing data folder is not followed", "<DataDirPath></DataDirPath>",
         "<DataDirPath>..\\..</DataDirPath>", false, true, true, 0},
        {"line name climbing out", "<Line name=\"Line 2\">", "<Line name=\"../evil\">", false, true, true,
         -28},
        {"line name of dots", "<Line name=\"Line 2\">", "<Line name=\"..\">", true, false, false, -28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string text = QrbJqlFixtureText();
        // If the passage is not in the fixture, replace throws on npos, so no case can run on an
        // unchanged grid.
        text.replace(text.find(c.from), c.from.size(), c.to);
        MakeGridFolder(dir.path(), text);
        const auto before = FilesBelow(dir.path());
        QrbJql120 document;
        // Load accepts such line names; they are refused once Modify has to build paths from them.
        ASSERT_EQ(document.Load(dir / "grid.jql"), 1);
        EXPECT_EQ(ModifyCode(document, c.a, c.b, c.c, false), c.code);
        if (c.code != 0) {
            EXPECT_EQ(FilesBelow(dir.path()), before);
        }
        EXPECT_EQ(FilesBelow(outside.path()), outside_before);
        // ../evil taken literally would land beside the scratch folder, not in outside, so it
        // needs its own check.
        EXPECT_FALSE(fs::exists(dir.path().parent_path() / "evil"));
    }

    // A name table pointing out of the folder is refused as well.
    ScratchDir dir;
    MakeGridFolder(dir.path(), QrbJqlFixtureText());
    const auto before = FilesBelow(dir.path());
    QrbJql120 document;
    ASSERT_EQ(document.Load(dir / "grid.jql"), 1);
    std::map<std::string, std::string> table = {{"Line 2", "../../escaped"}};
    document.SetNames(&table);
    // The fourth option is off, yet the table still supplies the folder name for the third. A bad
    // table entry has its own code, -34, apart from the -28 of a bad line name.
    EXPECT_EQ(ModifyCode(document, false, false, true, false), -34);
    EXPECT_EQ(FilesBelow(dir.path()), before);
    EXPECT_EQ(FilesBelow(outside.path()), outside_before);
}

TEST(GridRename, TheGridFileNeverTravelsAsACompanion) {
    ScratchDir dir;
    MakeGridFolder(dir.path(), QrbJqlFixtureText());
    fs::rename(dir / "grid.jql", dir / "L2.jql");  // the grid shares the stem of a line's files
    QrbJql120 document;
    ASSERT_EQ(document.Load(dir / "L2.jql"), 1);
    ASSERT_TRUE(document.Modify(false, true, true, false));
    EXPECT_TRUE(fs::exists(dir / "L2.jql"));
    EXPECT_TRUE(fs::exists(dir / "Line 2/L2.HD"));
    EXPECT_FALSE(fs::exists(dir / "Line 2/L2.jql"));
}

TEST(GridRename, EachOptionPutsTheFilesWhereItSays) {
    struct Case {
        const char* name;
        bool a, b, c;
        const char* hd;  // where Line 1's header ends up
        bool settled;  // a second pass finds the files in place (a folder inside the present one nests again)
    };
    const Case cases[] = {
        {"line folder inside the present one", false, false, true, "old/Line 1/L1.HD", false},
        {"all into the data folder", false, true, false, "L1.HD", true},
        {"line names", true, false, false, "old/Line 1.HD", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        MakeGridFolder(dir.path(), QrbJqlFixtureText());
        QrbJql120 document;
        ASSERT_EQ(document.Load(dir / "grid.jql"), 1);
        ASSERT_TRUE(document.Modify(c.a, c.b, c.c, false));
        EXPECT_TRUE(fs::exists(dir / c.hd));
        ASSERT_TRUE(document.Save(nullptr));
        QrbJql120 reloaded;
        ASSERT_EQ(reloaded.Load(dir / "grid.jql"), 1);
        std::ostringstream dump;
        reloaded.Dump(dump);
        EXPECT_NE(dump.str().find("[A][Line 1][" + (dir / c.hd).string() + "]"), std::string::npos)
            << dump.str();
        if (!c.settled) continue;
        // A second pass finds every file in place: nothing moves and no line gets a former stem.
        ASSERT_TRUE(reloaded.Modify(c.a, c.b, c.c, false));
        EXPECT_TRUE(reloaded.RenameLog().Empty());
        for (auto s = reloaded.Begin(); s != reloaded.End(); ++s)
            for (auto l = reloaded.Begin(s); l != reloaded.End(s); ++l)
                EXPECT_EQ(l->first.second, "") << l->first.first;
    }
}
