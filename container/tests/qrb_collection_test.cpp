/*
 * Exercises grid and lineset collections against real folders: creating them, importing lines and
 * loose files, renaming and ordering. A collection is built on the container from qrb(), its last
 * argument deciding whether a missing folder is created, and results are then compared with what
 * lies on disk under work_. Source lines are written below src(), so copies and moves can be told
 * apart by whether the source survives. Two rules recur: existing content is not overwritten, so a
 * taken name is either refused or numbered like "L2 (2)", and names that lead outside are refused.
 */
#include "container/qrb_collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <vector>

#include "container/tests/container_fixture.h"
#include "gridfile/qrb_jql120.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/grid_file.h"

namespace fs = std::filesystem;
using Orlo::CError;
using Orlo::QRBCollection;
using Orlo::QRBGrid;
using Orlo::QRBLineset;
using Orlo::Testing::ContainerTest;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::Thrown;
using Orlo::Testing::WriteFileBytes;

namespace {

using CollectionTest = ContainerTest;

TEST_F(CollectionTest, GridAndLinesetNameTheirFolderAndFile) {
    const QRBGrid grid(qrb(), "grid1", true);
    EXPECT_EQ(grid.Name(), "grid1");
    EXPECT_EQ(grid.Folder(), "grid1");
    // A grid's file name includes its folder, while a lineset, having no file of its own, gives
    // just the folder (see below). Both are relative to the work folder.
    EXPECT_EQ(grid.Filename(), fs::path("grid1") / "grid1.jql");
    EXPECT_TRUE(grid.IsGrid());
    EXPECT_FALSE(grid.IsLineset());
    EXPECT_TRUE(fs::is_directory(work_ / "grid1"));

    const QRBLineset lines(qrb(), "lines1", true);
    EXPECT_EQ(lines.Name(), "lines1");
    EXPECT_EQ(lines.Folder(), "lines1");
    EXPECT_EQ(lines.Filename(), "lines1");
    EXPECT_TRUE(lines.IsLineset());
    EXPECT_FALSE(lines.IsGrid());

    // Through the base, the kinds still answer for themselves.
    const QRBCollection& base = grid;
    EXPECT_EQ(base.Folder(), "grid1");
    EXPECT_EQ(base.Filename(), fs::path("grid1") / "grid1.jql");
}

TEST_F(CollectionTest, MissingFolderWithoutCreateThrows) {
    const CError lineset = Thrown([&] { QRBLineset(qrb(), "lines9", false); });
    EXPECT_STREQ(lineset.what(), "Error opening grid: lines9 does not exist");
    EXPECT_EQ(lineset.Code(), -1600);
    EXPECT_EQ(lineset.Severity(), 3);
    EXPECT_STREQ(lineset.Source(), "qrb_collection");
    EXPECT_STREQ(Thrown([&] { QRBGrid(qrb(), "grid9", false); }).what(),
                 "Error opening grid: grid9 does not exist");
    // A refused open must not leave the folder behind, or a second attempt would find it and
    // succeed.
    EXPECT_FALSE(fs::exists(work_ / "lines9"));
}

TEST_F(CollectionTest, ImportLinesTakesHeadersAtAnyDepthEachIntoItsOwnFolder) {
    Line(src() / "a" / "L1");
    Line(src() / "a" / "b" / "L2");
    Line(src() / "c" / "L3", ".hd2", ".dt2");
    WriteFileBytes(src() / "a" / "L1.GPS", "gps");
    WriteFileBytes(src() / "notes.txt", "not a line");

    QRBLineset lines(qrb(), "lines1", true);
    EXPECT_EQ(lines.ImportLines(src(), false), 3u);
    EXPECT_EQ(lines.LineCount(), 3u);
    // The source folders a, b and c leave no trace: each line folder is named after its header's
    // stem. L1.GPS travels along because it shares that stem, but it does not add to the count of
    // 3, and notes.txt is left out. The extensions keep their spelling, as L3 shows.
    const std::list<std::string> expected = {"L1/",       "L1/L1.DT1", "L1/L1.GPS", "L1/L1.HD",  "L2/",
                                             "L2/L2.DT1", "L2/L2.HD",  "L3/",       "L3/L3.dt2", "L3/L3.hd2"};
    EXPECT_EQ(Names(work_ / "lines1"), expected);
    // Copies, not moves: the sources stay.
    EXPECT_TRUE(fs::exists(src() / "a" / "b" / "L2.HD"));

    // Again, with the move flag: the taken line folders give free names and the sources go.
    EXPECT_EQ(lines.ImportLines(src() / "a" / "b", true), 1u);
    EXPECT_TRUE(fs::exists(work_ / "lines1" / "L2 (2)" / "L2 (2).HD"));
    EXPECT_FALSE(fs::exists(src() / "a" / "b" / "L2.HD"));
    // Three lines from the first import plus the one just moved; the numbered folder counts as a
    // line of its own.
    EXPECT_EQ(lines.LineCount(), 4u);
}

TEST_F(CollectionTest, ImportLineReturnsTheHeaderRelativeToTheCollection) {
    const fs::path hd = Line(src() / "LINE01");
    QRBLineset lines(qrb(), "lines1", true);
    std::list<fs::path> files;
    EXPECT_EQ(lines.ImportLine(hd, &files, Orlo::CB_RENAME_NEW, true, false),
              fs::path("LINE01") / "LINE01.HD");
    // Sorted first so that the check does not depend on the order in which the files were
    // reported.
    files.sort();
    EXPECT_EQ(files, (std::list<fs::path>{"LINE01/LINE01.DT1", "LINE01/LINE01.HD"}));
}

TEST_F(CollectionTest, CreateFileNeverReplacesAndStaysInside) {
    QRBLineset lines(qrb(), "lines1", true);
    EXPECT_TRUE(lines.CreateFile("notes.txt"));
    EXPECT_EQ(ReadFileBytes(work_ / "lines1" / "notes.txt"), "");
    WriteFileBytes(work_ / "lines1" / "notes.txt", "kept");
    // The return value tells whether a file was made. False here means the name was taken, and the
    // bytes written in between must survive.
    EXPECT_FALSE(lines.CreateFile("notes.txt"));
    EXPECT_EQ(ReadFileBytes(work_ / "lines1" / "notes.txt"), "kept");
    EXPECT_THROW(lines.CreateFile("../outside.txt"), CError);
    EXPECT_THROW(lines.CreateFile("/tmp/outside.txt"), CError);
    // From work_/lines1, "../outside.txt" would have landed exactly here.
    EXPECT_FALSE(fs::exists(work_ / "outside.txt"));
}

TEST_F(CollectionTest, RenameLinesetMovesTheFolderButNeverOverAnotherOrOutside) {
    QRBLineset lines(qrb(), "lines1", true);
    QRBLineset other(qrb(), "lines2", true);
    WriteFileBytes(work_ / "lines1" / "a.txt", "a");
    WriteFileBytes(work_ / "lines2" / "b.txt", "b");

    const CError taken = Thrown([&] { lines.Rename("lines2"); });
    EXPECT_STREQ(taken.what(), "New collection name already eixts: lines2");
    EXPECT_STREQ(taken.Source(), "qrb_collection");
    EXPECT_EQ(ReadFileBytes(work_ / "lines1" / "a.txt"), "a");
    EXPECT_EQ(ReadFileBytes(work_ / "lines2" / "b.txt"), "b");

    // A parent folder, a path that climbs out, an absolute path, and two names that give no new
    // folder. After each refusal the original must still be in place, since the next round and the
    // valid rename below reuse the same object.
    for (const char* bad : {"..", "../escaped", "/tmp/escaped", "", "."}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(lines.Rename(bad), CError);
        EXPECT_TRUE(fs::exists(work_ / "lines1" / "a.txt"));
    }

    lines.Rename("lines3");
    EXPECT_EQ(lines.Name(), "lines3");
    EXPECT_EQ(ReadFileBytes(work_ / "lines3" / "a.txt"), "a");
    EXPECT_FALSE(fs::exists(work_ / "lines1"));

    // With the folder removed behind the object's back, the rename fails on its source. The
    // message gives the current name, lines3, which also shows that the earlier rename updated the
    // object.
    fs::remove_all(work_ / "lines3");
    EXPECT_STREQ(Thrown([&] { lines.Rename("lines4"); }).what(),
                 "Collection folder does not exist - internal consistency error: lines3");
}

TEST_F(CollectionTest, RenameGridWritesTheRenamedSingleLinesetFileBesideIt) {
    Orlo::Testing::GridFileOptions o;
    o.lines = 2;
    // Two linesets, so that the check below can tell that only the one named like the grid is
    // carried over, as grid2, and "other" is dropped.
    o.lineSets = {"grid1", "other"};
    QRBGrid grid(qrb(), "grid1", true);
    Orlo::Testing::WriteSyntheticGrid(work_ / grid.Filename(), o);
    const std::string before = ReadFileBytes(work_ / grid.Filename());

    grid.Rename("grid2");
    // Stops the test here if the file is absent, as the load below depends on it.
    ASSERT_TRUE(fs::exists(work_ / "grid2.jql"));
    Orlo::QrbJql120 renamed;
    renamed.Load(work_ / "grid2.jql");
    std::vector<std::string> linesets;
    for (auto it = renamed.Begin(); it != renamed.End(); ++it) linesets.push_back(it->first);
    EXPECT_EQ(linesets, std::vector<std::string>{"grid2"});
    // The grid itself stays as it was; the caller moves it.
    EXPECT_EQ(grid.Folder(), "grid1");
    EXPECT_EQ(ReadFileBytes(work_ / grid.Filename()), before);

    // The first call left grid2.jql in the work folder, so the same name is now refused although
    // the grid still lives in grid1.
    const CError taken = Thrown([&] { grid.Rename("grid2"); });
    EXPECT_STREQ(taken.what(), "Grid name already exists: grid2");
    EXPECT_THROW(grid.Rename("../grid3"), CError);
    EXPECT_FALSE(fs::exists(work_.parent_path() / "grid3.jql"));
}

TEST_F(CollectionTest, AddLineCopiesIntoTheLineFolderUnderFreeNames) {
    const fs::path hd = Line(src() / "LINE01");
    QRBLineset lines(qrb(), "lines1", true);
    std::list<fs::path> files = {hd, fs::path(hd).replace_extension(".DT1")};
    EXPECT_EQ(lines.AddLine("LINE01", "sub", files, {}, nullptr, nullptr, nullptr, false, false, {}), 2);
    EXPECT_TRUE(fs::exists(work_ / "lines1" / "sub" / "LINE01" / "LINE01.HD"));
    // The same sources can be added again because the first call only copied them. Here the line
    // folder is shared and the file gets the number, LINE01/LINE01 (2).HD, whereas ImportLines
    // numbers the folder as well.
    EXPECT_EQ(lines.AddLine("LINE01", "sub", files, {}, nullptr, nullptr, nullptr, false, false, {}), 2);
    EXPECT_TRUE(fs::exists(work_ / "lines1" / "sub" / "LINE01" / "LINE01 (2).HD"));
}

TEST_F(CollectionTest, ImportItemMovesTheFileInUnderAFreeName) {
    QRBLineset lines(qrb(), "lines1", true);
    WriteFileBytes(src() / "photo.png", "png");
    WriteFileBytes(work_ / "lines1" / "photo.png", "old");
    const fs::path moved = lines.ImportItem(src() / "photo.png");
    // The returned path starts with the collection's folder, so it is joined to work_ directly,
    // unlike ImportLine's result, which is relative to the collection.
    EXPECT_EQ(moved, fs::path("lines1") / "photo (2).png");
    EXPECT_EQ(ReadFileBytes(work_ / moved), "png");
    EXPECT_EQ(ReadFileBytes(work_ / "lines1" / "photo.png"), "old");
    EXPECT_FALSE(fs::exists(src() / "photo.png"));
}

TEST_F(CollectionTest, CollectionsOrderByNameThenNumber) {
    const QRBGrid grid2(qrb(), "grid2", true);
    const QRBGrid grid10(qrb(), "grid10", true);
    // Plain text order would put grid10 first, because '1' sorts before '2'. Here the digits
    // compare as numbers, 2 before 10, once the leading text is equal.
    EXPECT_TRUE(grid2 < grid10);
    EXPECT_FALSE(grid10 < grid2);
    EXPECT_TRUE(grid10 < std::string("line1"));
}

}  // namespace
