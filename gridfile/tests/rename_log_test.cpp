#include "gridfile/rename_log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;
using Orlo::RenameFiles;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

void Touch(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    WriteFileBytes(file, content);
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
    EXPECT_EQ(text, "\"" + (dir / "old/L1.DT1").string() + "\" to \"" +
                        (dir / "new/deeper/Line 1.DT1").string() + "\"");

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
    EXPECT_EQ(log.Entries().back().source, dir / "first/L1.HD");
    EXPECT_TRUE(log.Entries().back().copy);
    ASSERT_TRUE(log.Rename(nullptr, 0));
    EXPECT_EQ(ReadFileBytes(dir / "first/L1.HD"), "x");
    EXPECT_EQ(ReadFileBytes(dir / "second/L1.HD"), "x");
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
    EXPECT_EQ(ReadFileBytes(dir / "Line 1/L1"), "plain file");
}

TEST(RenameLog, FailedMoveRaisesWithEarlierMovesMarkedDone) {
    ScratchDir dir;
    Touch(dir / "a.HD", "a");
    Touch(dir / "b.HD", "b");
    Touch(dir / "blocker", "file");
    RenameFiles log;
    log.Add(dir / "a.HD", dir / "ok/a.HD");
    log.Add(dir / "b.HD", dir / "blocker/sub/b.HD");  // a folder under a regular file cannot be made
    try {
        log.Rename(nullptr, 0);
        FAIL() << "a folder was made under a regular file";
    } catch (const Orlo::CError& e) {  // never the file system's own exception
        EXPECT_EQ(e.Code(), -1600 - ENOTDIR);
        EXPECT_STREQ(e.Source(), "rename_log");
    }
    EXPECT_TRUE(log.Entries().front().done);
    log.Restore();
    EXPECT_EQ(ReadFileBytes(dir / "a.HD"), "a");
    EXPECT_EQ(ReadFileBytes(dir / "b.HD"), "b");
}
