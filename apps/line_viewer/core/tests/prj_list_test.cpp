/*
 * Exercises the project's line list on real files in a scratch folder: scanning and sorting,
 * finding a line, naming a new project, and importing, removing, exporting and closing. Most tests
 * lay out small line files, open the folder with PrjOpen and pass the record it returns to the
 * other functions together with the shared list. Questions to the user go to scripted boxes, which
 * supply the answers and keep the texts. Line names are held with backslashes whatever the
 * platform, while the files themselves are reached through ordinary paths.
 */
#include "apps/line_viewer/core/prj_list.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace Trevan {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::WriteFileBytes;

std::vector<std::string> Names(const CPrj& record) {
    std::vector<std::string> names;
    for (const auto& line : record.lines) names.push_back(line->Name());
    return names;
}

/// Answers boxes from a list and records them and their texts.
struct ScriptedBoxes {
    // Taken from the front, one for each box shown.
    std::deque<EBoxButton> answers;
    std::vector<std::string> asked;
    std::vector<SBox> shown;
    // The function refers to this object, which must outlive its use.
    BoxShower Shower() {
        return [this](const SBox& box) {
            asked.push_back(box.text);
            shown.push_back(box);
            // With no answer left, a question gets No and a plain notice gets OK, so an unexpected
            // question can't agree to replace files.
            if (answers.empty()) return (box.buttons & kBoxYes) != 0 ? kBoxNo : kBoxOk;
            const EBoxButton answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
};

class PrjListTest : public ::testing::Test {
protected:
    // Each file's content is its own name, so L1.DT1 holds "L1.DT1" and a copy can be told from an
    // old file by its bytes.
    void Line(const fs::path& stem, const std::vector<std::string>& extensions = {".DT1", ".HD"}) {
        fs::create_directories(stem.parent_path());
        for (const auto& extension : extensions)
            WriteFileBytes(stem.string() + extension, stem.filename().string() + extension);
    }
    Orlo::Testing::ScratchDir dir_{"trevan-prj"};
    fs::path project_ = dir_ / "work";
    CPrjList list_;
    ScriptedBoxes boxes_;
};

TEST_F(PrjListTest, ScanListsTopLevelFirstThenTheRestInOrder) {
    Line(project_ / "grid" / "B");
    Line(project_ / "A");
    Line(project_ / "a2" / "C", {".dt1", ".hd"});
    WriteFileBytes(project_ / "notes.txt", "x");
    const auto record = PrjOpen(project_.string(), list_);
    ASSERT_TRUE(record);
    EXPECT_TRUE(list_.open);
    EXPECT_TRUE(list_.scanned);
    EXPECT_EQ(list_.error, 0);
    // A line is listed once, by its trace file in either case, and scanned names start with ".\".
    // The header files and notes.txt give no entries.
    EXPECT_EQ(Names(*record), (std::vector<std::string>{".\\A.DT1", ".\\a2\\C.dt1", ".\\grid\\B.DT1"}));
    EXPECT_EQ(PrjGetRootFolder(list_), project_.string());
    EXPECT_EQ(record->attributes, kAttrDirectory);
    // The same path gives the same record.
    EXPECT_EQ(PrjOpen(project_.string(), list_), record);
    EXPECT_EQ(list_.records.size(), 1u);
}

TEST_F(PrjListTest, SortPutsTopLevelNamesFirstEachPartInOrder) {
    CPrj record;
    // b and Z have no folder and come first, b before Z because case is ignored; by plain
    // character codes Z would lead. Folder a then precedes sub, and within sub A precedes b.
    for (const char* name : {"sub\\b.DT1", "Z.DT1", "sub\\A.DT1", "b.DT1", "a\\x.DT1"}) {
        auto line = std::make_shared<CPrjLineItem>();
        line->name = std::make_shared<std::string>(name);
        record.lines.push_back(line);
    }
    PrjSortLines(record);
    EXPECT_EQ(Names(record),
              (std::vector<std::string>{"b.DT1", "Z.DT1", "a\\x.DT1", "sub\\A.DT1", "sub\\b.DT1"}));
}

TEST_F(PrjListTest, AMissingFolderKeepsARecordWithoutLines) {
    const auto record = PrjOpen((dir_ / "absent").string(), list_);
    // The record is returned even though the folder is absent, so the pointer doesn't tell
    // failure; the list's error does.
    ASSERT_TRUE(record);
    EXPECT_EQ(list_.error, 6);
    EXPECT_STREQ(CPrjList::ErrorText(list_.error), "Project File not found.");
    EXPECT_TRUE(record->lines.empty());
    EXPECT_EQ(record->attributes, kAttrMissing);
}

TEST_F(PrjListTest, FindLineMatchesAnySpellingOfThePlace) {
    Line(project_ / "set1" / "LINE01");
    const auto record = PrjOpen(project_.string(), list_);
    ASSERT_TRUE(record);
    // The spellings vary the separators, add a ".\" part, change the case, swap the extension for
    // the header's and leave it out. They all lead to entry 0.
    for (const std::string& path :
         {project_.string() + "/set1/LINE01.DT1", project_.string() + "/.\\set1\\line01.hd",
          project_.string() + "/set1/line01"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(PrjFindLine(path, list_, record->lines), 0);
    }
    EXPECT_EQ(PrjFindLine(project_.string() + "/set1/LINE02.DT1", list_, record->lines), -1);
    EXPECT_EQ(PrjLineStem(record->lines, 0), ".\\set1\\LINE01");
    // An index past the end gives an empty text and no error.
    EXPECT_EQ(PrjLineStem(record->lines, 1), "");
}

TEST_F(PrjListTest, NewNamesSkipTakenNumbersAndRunningCopies) {
    fs::create_directories(project_);
    WriteFileBytes(project_ / "PROJECT1.QRB", "");
    WriteFileBytes(project_ / "project3.qrb", "");
    // Numbers 1 and 3 are taken whatever the case of the file name, so 2 is the lowest free one.
    // The results fit that number plus the second argument, moved on past taken ones: 2 + 1 is 3,
    // which is taken, so 4; 2 + 0 is 2; 2 + 3 is 5.
    EXPECT_EQ(PrjMakeNewName(project_.string(), 1), "PROJECT4");
    EXPECT_EQ(PrjMakeNewName(project_.string(), 0), "PROJECT2");
    EXPECT_EQ(PrjMakeNewName(project_.string(), 3), "PROJECT5");
}

TEST_F(PrjListTest, ImportCopiesTheWholeLineKeepingItsCase) {
    fs::create_directories(project_);
    Line(dir_ / "field" / "Line07", {".DT1", ".hd", ".gp2"});
    const auto record = PrjOpen(project_.string(), list_);
    ASSERT_TRUE(record);
    std::string out;
    const fs::path source = dir_ / "field" / "Line07.DT1";
    // False means the import went through; the refusals in the next test return true.
    EXPECT_FALSE(PrjImportLine(out, source.string(), list_, *record, boxes_.Shower()));
    EXPECT_TRUE(boxes_.asked.empty());
    // The line keeps the name of its source folder: field/Line07 lands in a "field" folder under
    // the project.
    EXPECT_EQ(out, (project_ / "field" / "Line07.DT1").string());
    for (const char* name : {"Line07.DT1", "Line07.hd", "Line07.gp2"})
        EXPECT_TRUE(fs::exists(project_ / "field" / name)) << name;
    // An imported name has no ".\" in front, unlike the names a scan gives.
    EXPECT_EQ(Names(*record), (std::vector<std::string>{"field\\Line07.DT1"}));
    EXPECT_TRUE(list_.modified);
    // Again: the files are replaced, no second entry.
    WriteFileBytes(dir_ / "field" / "Line07.hd", "new");
    EXPECT_FALSE(PrjImportLine(out, source.string(), list_, *record, boxes_.Shower()));
    EXPECT_EQ(ReadFileBytes(project_ / "field" / "Line07.hd"), "new");
    EXPECT_EQ(record->lines.size(), 1u);
}

TEST_F(PrjListTest, ImportRefusesWhatIsNoTraceFileOrLiesOutside) {
    fs::create_directories(project_);
    const auto record = PrjOpen(project_.string(), list_);
    ASSERT_TRUE(record);
    std::string out;
    // A file that isn't a trace file is refused without a box, whereas a place outside is
    // explained in one.
    EXPECT_TRUE(PrjImportLine(out, (dir_ / "x.HD").string(), list_, *record, boxes_.Shower()));
    EXPECT_TRUE(boxes_.asked.empty());
    EXPECT_TRUE(PrjImportLine(out, "/elsewhere/L.DT1", list_, *record, boxes_.Shower()));
    ASSERT_EQ(boxes_.asked.size(), 1u);
    // The message shows the path in capitals, though it was given in mixed case.
    EXPECT_EQ(boxes_.asked[0],
              "Unable to import /ELSEWHERE/L.DT1.\nIt must be a subfolder from the project path.");
    EXPECT_TRUE(record->lines.empty());
}

TEST_F(PrjListTest, RemoveDeletesEveryFileOfTheLineOnly) {
    Line(project_ / "set1" / "L1", {".DT1", ".HD", ".DT1.ini"});
    // L10 begins with the same characters as L1, so a removal that matched by bare prefix would
    // take its files too.
    Line(project_ / "set1" / "L10");
    const auto record = PrjOpen(project_.string(), list_);
    ASSERT_TRUE(record);
    // Asserted because the removal below goes by index, and 0 must be L1.
    ASSERT_EQ(Names(*record), (std::vector<std::string>{".\\set1\\L1.DT1", ".\\set1\\L10.DT1"}));
    PrjRemoveLine(0, list_, *record, boxes_.Shower());
    EXPECT_FALSE(fs::exists(project_ / "set1" / "L1.DT1"));
    // A file with a further extension after the trace file's name belongs to the line as well.
    EXPECT_FALSE(fs::exists(project_ / "set1" / "L1.DT1.ini"));
    EXPECT_TRUE(fs::exists(project_ / "set1" / "L10.DT1"));
    EXPECT_EQ(Names(*record), (std::vector<std::string>{".\\set1\\L10.DT1"}));
    EXPECT_TRUE(list_.modified);
}

TEST_F(PrjListTest, ExportAsksOnceThenReplaces) {
    Line(project_ / "set1" / "L1", {".DT1", ".HD"});
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    WriteFileBytes(out / "L1.DT1", "old");
    WriteFileBytes(out / "L1.HD", "old");
    const auto record = PrjOpen(project_.string(), list_);
    ASSERT_TRUE(record);
    EXPECT_TRUE(PrjLineFilesExist(0, false, out.string(), *record));

    int prompt = 1;
    // A No makes the export return false, leaves the old bytes in place and doesn't mark the line
    // as exported.
    boxes_.answers = {kBoxNo};
    EXPECT_FALSE(PrjExportLineFiles(prompt, false, 0, out.string(), *record, boxes_.Shower()));
    EXPECT_EQ(ReadFileBytes(out / "L1.DT1"), "old");
    EXPECT_FALSE(record->lines[0]->exported);

    // The value is set again before the second export, which writes to the variable: after the Yes
    // it is 0.
    prompt = 2;
    boxes_.asked.clear();
    boxes_.answers = {kBoxYes};
    EXPECT_TRUE(PrjExportLineFiles(prompt, false, 0, out.string(), *record, boxes_.Shower()));
    // Two files are in the way, yet one question covers both.
    ASSERT_EQ(boxes_.asked.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests how the text
    // begins.
    EXPECT_EQ(boxes_.asked[0].rfind("GPR lines with the same name\nalready exist in the folder\n", 0), 0u);
    // Replacing files is a warning whose Enter key keeps the old files.
    EXPECT_EQ(boxes_.shown.back().icon, EBoxIcon::kWarning);
    EXPECT_EQ(boxes_.shown.back().buttons, kBoxYes | kBoxNo);
    EXPECT_EQ(boxes_.shown.back().defaultButton, kBoxNo);
    EXPECT_EQ(ReadFileBytes(out / "L1.DT1"), "L1.DT1");
    EXPECT_EQ(ReadFileBytes(out / "L1.HD"), "L1.HD");
    EXPECT_TRUE(record->lines[0]->exported);
    EXPECT_EQ(prompt, 0);
}

TEST_F(PrjListTest, ClosingARecordClosesTheList) {
    Line(project_ / "A");
    const auto record = PrjOpen(project_.string(), list_);
    ASSERT_TRUE(record);
    // Set to a nonzero count so that the reset by the close can be seen.
    record->lines[0]->useCount = 1;
    list_.modified = true;
    PrjCloseRecord(list_, 0, project_.string());
    EXPECT_FALSE(list_.open);
    EXPECT_FALSE(list_.modified);
    EXPECT_TRUE(list_.records.empty());
    // The local pointer keeps the record alive after the list has dropped it.
    EXPECT_EQ(record->lines[0]->useCount, 0);
    EXPECT_EQ(PrjGetRootFolder(list_), "");
}

}  // namespace
}  // namespace Trevan
