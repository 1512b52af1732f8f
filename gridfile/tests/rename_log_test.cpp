/*
 * Exercises RenameFiles on real files in a scratch folder. Add lists pairs, Rename carries them
 * out in mode 0 (stop at a taken target) or mode 1 (replace it), Restore takes the moves back and
 * Accept gives up the replaced files. The log's entries carry the state between these calls:
 * whether a pair is done, whether it is a copy and where a replaced file is kept. The last test
 * looks for the same care with existing files in a whole grid export.
 */
#include "gridfile/rename_log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>

#include "gridfile/qrb_jql120.h"
#include "gridfile/tests/qrb_jql_fixture.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;
using Orlo::RenameFiles;
using Orlo::Testing::FilesBelow;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

// The parent folders are made first, so a test can name a file at any depth without preparing the
// tree.
void Touch(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    WriteFileBytes(file, content);
}

// The checksum that sha256sum prints for the file.
std::string Sha256(const fs::path& file) {
    // The tool prints 64 hex digits before the file name, and substr keeps just those. The path
    // stands in single quotes for the shell, so it may hold spaces but not a single quote.
    return Orlo::Testing::RunCommand("sha256sum '" + file.string() + "'").substr(0, 64);
}

}  // namespace

TEST(RenameLog, MovesIntoNewFoldersRemovesEmptiedSourceFolderAndRestores) {
    ScratchDir dir;
    Touch(dir / "old/L1.HD", "hd");
    Touch(dir / "old/L1.DT1", "dt1");
    RenameFiles log;
    log.Add(dir / "old/L1.HD", dir / "new/deeper/Line 1.HD");
    log.Add(dir / "old/L1.DT1", dir / "new/deeper/Line 1.DT1");
    std::string text;
    ASSERT_TRUE(log.Rename(&text, 0));
    EXPECT_EQ(ReadFileBytes(dir / "new/deeper/Line 1.HD"), "hd");
    EXPECT_EQ(ReadFileBytes(dir / "new/deeper/Line 1.DT1"), "dt1");
    EXPECT_FALSE(fs::exists(dir / "old"));  // left empty by the moves
    // After a successful run text names the last pair handled, here the DT1 file.
    EXPECT_EQ(text, "\"" + (dir / "old/L1.DT1").string() + "\" to \"" +
                        (dir / "new/deeper/Line 1.DT1").string() + "\"");

    // Restore has to make the folder "old" again, since the moves removed it.
    log.Restore();
    EXPECT_EQ(ReadFileBytes(dir / "old/L1.HD"), "hd");
    EXPECT_EQ(ReadFileBytes(dir / "old/L1.DT1"), "dt1");
    EXPECT_FALSE(fs::exists(dir / "new/deeper/Line 1.HD"));
}

TEST(RenameLog, CollisionInKeepModeStopsWithFalseAndTouchesNothing) {
    ScratchDir dir;
    Touch(dir / "a.HD", "a");
    Touch(dir / "b.HD", "b");
    Touch(dir / "taken.HD", "taken");
    RenameFiles log;
    // The pair with a free target comes first, so a log that moved files before meeting the
    // collision would have a.HD to bring back. The checks on disk follow Restore and so describe
    // the state after both calls.
    log.Add(dir / "a.HD", dir / "moved.HD");
    log.Add(dir / "b.HD", dir / "taken.HD");
    std::string text;
    EXPECT_FALSE(log.Rename(&text, 0));
    EXPECT_NE(text.find("taken.HD"), std::string::npos);  // names the pair that collided
    log.Restore();
    EXPECT_EQ(ReadFileBytes(dir / "a.HD"), "a");
    EXPECT_EQ(ReadFileBytes(dir / "b.HD"), "b");
    EXPECT_EQ(ReadFileBytes(dir / "taken.HD"), "taken");
    EXPECT_FALSE(fs::exists(dir / "moved.HD"));

    // Replace mode goes ahead; an unknown mode does nothing at all.
    EXPECT_FALSE(log.Rename(nullptr, 2));
    EXPECT_TRUE(fs::exists(dir / "a.HD"));
    // The pairs stay in the log after a refusal, so the same log can be run again in another mode.
    EXPECT_TRUE(log.Rename(nullptr, 1));
    EXPECT_EQ(ReadFileBytes(dir / "taken.HD"), "b");
}

TEST(RenameLog, SecondRenameOfAMovedFileCopiesFromWhereItIsNow) {
    ScratchDir dir;
    Touch(dir / "L1.HD", "x");
    RenameFiles log;
    log.Add(dir / "L1.HD", dir / "first/L1.HD");
    ASSERT_TRUE(log.Rename(nullptr, 0));
    log.Add(dir / "L1.HD", dir / "second/L1.HD");  // the source is gone by now
    ASSERT_EQ(log.Entries().size(), 2u);
    // The log follows its own earlier move: the new pair's source becomes the place where the file
    // now is. It is marked as a copy, because a move would take the file away from the first
    // target.
    EXPECT_EQ(log.Entries().back().source, dir / "first/L1.HD");
    EXPECT_TRUE(log.Entries().back().copy);
    // The first pair is already done and must be passed over: its source is gone and its target is
    // taken, which mode 0 would refuse.
    ASSERT_TRUE(log.Rename(nullptr, 0));
    EXPECT_EQ(ReadFileBytes(dir / "first/L1.HD"), "x");
    EXPECT_EQ(ReadFileBytes(dir / "second/L1.HD"), "x");
    // Undoing differs by kind: the copy is deleted, while the moved file goes back to its first
    // place.
    log.Restore();
    EXPECT_EQ(ReadFileBytes(dir / "L1.HD"), "x");
    EXPECT_FALSE(fs::exists(dir / "second/L1.HD"));
    EXPECT_FALSE(fs::exists(dir / "first/L1.HD"));
}

TEST(RenameLog, CompanionsTravelWithTheirStem) {
    ScratchDir dir;
    Touch(dir / "g/LINE1.DT1", "dt1");
    Touch(dir / "g/line1.hd", "hd");
    Touch(dir / "g/LINE1.GPS", "gps");
    Touch(dir / "g/LINE2.DT1", "other");
    RenameFiles log;
    log.Add(dir / "g/LINE1.DT1", dir / "g/Line 7.DT1");
    ASSERT_TRUE(log.RenameWithCompanions(nullptr, 0));
    EXPECT_EQ(ReadFileBytes(dir / "g/Line 7.DT1"), "dt1");
    EXPECT_EQ(ReadFileBytes(dir / "g/Line 7.hd"), "hd");
    EXPECT_EQ(ReadFileBytes(dir / "g/Line 7.GPS"), "gps");
    EXPECT_EQ(ReadFileBytes(dir / "g/LINE2.DT1"), "other");
    log.Restore();
    EXPECT_EQ(ReadFileBytes(dir / "g/LINE1.DT1"), "dt1");
    EXPECT_EQ(ReadFileBytes(dir / "g/line1.hd"), "hd");
    EXPECT_EQ(ReadFileBytes(dir / "g/LINE1.GPS"), "gps");
}

TEST(RenameLog, AFileStandingWhereTheTargetFolderGoesIsMovedInside) {
    ScratchDir dir;
    Touch(dir / "L1.HD", "hd");
    Touch(dir / "Line 1", "plain file");
    RenameFiles log;
    log.Add(dir / "L1.HD", dir / "Line 1/L1.HD");
    ASSERT_TRUE(log.Rename(nullptr, 0));
    EXPECT_TRUE(fs::is_directory(dir / "Line 1"));
    EXPECT_EQ(ReadFileBytes(dir / "Line 1/L1.HD"), "hd");
    // The plain file is kept under the stem L1, without an extension, so it does not clash with
    // L1.HD arriving in the same folder.
    EXPECT_EQ(ReadFileBytes(dir / "Line 1/L1"), "plain file");
}

TEST(RenameLog, FailedMoveRaisesWithEarlierMovesMarkedDone) {
    ScratchDir dir;
    Touch(dir / "a.HD", "a");
    Touch(dir / "b.HD", "b");
    Touch(dir / "blocker", "file");
    RenameFiles log;
    log.Add(dir / "a.HD", dir / "ok/a.HD");
    // Here the regular file is one level above the target's folder, not in the folder's own place
    // as in the test before, so it is not moved out of the way.
    log.Add(dir / "b.HD", dir / "blocker/sub/b.HD");  // a folder under a regular file cannot be made
    try {
        log.Rename(nullptr, 0);
        FAIL() << "a folder was made under a regular file";
    } catch (const Orlo::CError& e) {  // never the file system's own exception
        // The code is -1600 minus the system's error number; with ENOTDIR at 20, as on Linux, that
        // is -1620.
        EXPECT_EQ(e.Code(), -1600 - ENOTDIR);
        EXPECT_STREQ(e.Source(), "rename_log");
    }
    // The done mark is what tells Restore which pairs to undo: a.HD has moved, b.HD has not.
    EXPECT_TRUE(log.Entries().front().done);
    log.Restore();
    EXPECT_EQ(ReadFileBytes(dir / "a.HD"), "a");
    EXPECT_EQ(ReadFileBytes(dir / "b.HD"), "b");
}

TEST(RenameLog, ReplacedFileIsKeptAsideUntilRestoreOrAccept) {
    ScratchDir dir;
    Touch(dir / "new.HD", "new header");
    Touch(dir / "out/export.HD", "the file the export replaces");
    const std::string replaced = Sha256(dir / "out/export.HD");
    // A failed command would give a short text both times, and two such texts would compare equal
    // below.
    ASSERT_EQ(replaced.size(), 64u);
    const auto before = FilesBelow(dir.path());

    RenameFiles log;
    log.Add(dir / "new.HD", dir / "out/export.HD");
    ASSERT_TRUE(log.Rename(nullptr, 1));
    EXPECT_EQ(ReadFileBytes(dir / "out/export.HD"), "new header");
    // Kept in the same folder, so setting it aside and back are renames.
    const fs::path kept = log.Entries().front().kept;
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.parent_path(), dir / "out");
    EXPECT_EQ(ReadFileBytes(kept), "the file the export replaces");

    log.Restore();
    EXPECT_EQ(Sha256(dir / "out/export.HD"), replaced);
    EXPECT_EQ(FilesBelow(dir.path()), before);  // nothing left aside
    // With the kept path cleared the entry is as it was before the first run, so the same log can
    // rename again.
    EXPECT_TRUE(log.Entries().front().kept.empty());

    // Done again and accepted: the replaced file goes, nothing else is left behind.
    ASSERT_TRUE(log.Rename(nullptr, 1));
    EXPECT_TRUE(log.Accept());
    EXPECT_EQ(FilesBelow(dir.path()), (std::map<std::string, std::string>{{"out/export.HD", "new header"}}));
    // What was accepted cannot come back; the move itself still can.
    log.Restore();
    // Accept deleted the replaced file, so undoing the move leaves nothing at out/export.HD.
    EXPECT_EQ(FilesBelow(dir.path()), (std::map<std::string, std::string>{{"new.HD", "new header"}}));
}

TEST(RenameLog, ReplacedFilesSurviveAFailureAndALogDroppedWithoutAccept) {
    ScratchDir dir;
    Touch(dir / "a.HD", "a");
    Touch(dir / "b.HD", "b");
    Touch(dir / "taken.HD", "taken");
    Touch(dir / "blocker", "file");
    const auto before = FilesBelow(dir.path());
    {
        RenameFiles log;
        log.Add(dir / "a.HD", dir / "taken.HD");
        log.Add(dir / "b.HD", dir / "blocker/sub/b.HD");  // fails after the replacement
        // The exception does not undo the replacement by itself; the tree is whole again only
        // after Restore.
        EXPECT_THROW(log.Rename(nullptr, 1), Orlo::CError);
        log.Restore();
        EXPECT_EQ(FilesBelow(dir.path()), before);
    }
    {
        // Neither accepted nor restored: the replaced file stays on disk under its hidden name.
        RenameFiles log;
        // The first block put a.HD and taken.HD back, so the same pair can be used again.
        log.Add(dir / "a.HD", dir / "taken.HD");
        ASSERT_TRUE(log.Rename(nullptr, 1));
        log.Clear();
    }
    int kept = 0;
    // The names are relative to the scratch folder, so for a file at its top the first character
    // is that of the file name. Content and leading dot together pick out the file set aside,
    // since taken.HD now holds "a".
    for (const auto& [name, content] : FilesBelow(dir.path())) kept += content == "taken" && name[0] == '.';
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(ReadFileBytes(dir / "taken.HD"), "a");
}

TEST(RenameLog, GridExportOverExistingFilesKeepsThemUntilItSucceeds) {
    // The export puts the data files directly into the grid folder under new names; "North 1.HD" is
    // already there.
    struct Case {
        const char* name;
        const char* line2;  // the new name of the second line, after the first replaced a file
        int code;
    };
    // Both cases replace "North 1.HD" with the first line's header. In the second case the name
    // "sub/x" is then refused with -34, after that replacement, so the export has something to
    // undo. Code 0 stands for a call that raised nothing.
    const Case cases[] = {{"succeeds", "North 2", 0}, {"second line refused", "sub/x", -34}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        WriteFileBytes(dir / "grid.jql", Orlo::Testing::QrbJqlFixtureText());
        for (const char* file : {"old/LOOSE1.HD", "old/LOOSE1.DT1", "old/L1.HD", "old/L1.DT1", "old/L1.GPS",
                                 "L2.HD", "L2.DT1", "sub/deep/LB.HD", "sub/deep/LB.DT1"})
            Orlo::Testing::TouchNamedFile(dir / file);
        Touch(dir / "North 1.HD", "precious");
        const auto before = FilesBelow(dir.path());
        Orlo::QrbJql120 document;
        ASSERT_EQ(document.Load(dir / "grid.jql"), 1);
        std::map<std::string, std::string> table = {{"Line 1", "North 1"}, {"Line 2", c.line2}};
        document.SetNames(&table);
        int code = 0;
        try {
            document.Modify(false, true, false, true);
        } catch (const Orlo::CError& e) {
            code = e.Code();
        }
        EXPECT_EQ(code, c.code);
        const auto after = FilesBelow(dir.path());
        if (c.code != 0) {
            // Equal maps mean that "precious" is back, the line files have their old names and no
            // file set aside remains.
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(after.at("North 1.HD"), "content of L1.HD");
        // Testing the first character of the relative path is enough here, because the replaced
        // file stood at the top of the folder and would be set aside beside it.
        for (const auto& [name, content] : after) EXPECT_NE(name[0], '.') << name;  // no file left aside
    }
}
