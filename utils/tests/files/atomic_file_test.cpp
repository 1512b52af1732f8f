#include "utils/files/saves/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "testing/scratch_dir.h"
#include "utils/files/saves/save_seams.h"

namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

size_t Entries(const fs::path& folder) {
    return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFile, ReplacesKeepingPermissionsAndCreates) {
    ScratchDir dir;
    const auto file = dir / "a.txt";
    WriteFileBytes(file, "old");
    fs::permissions(file, fs::perms(0640));
    ASSERT_TRUE(Orlo::WriteFileAtomically(file, "new content"));
    EXPECT_EQ(ReadFileBytes(file), "new content");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
    ASSERT_TRUE(Orlo::WriteFileAtomically(dir / "b.txt", "fresh"));
    EXPECT_EQ(ReadFileBytes(dir / "b.txt"), "fresh");
    EXPECT_EQ(Entries(dir.path()), 2u);
}

TEST(AtomicFile, ANewFileTakesTheUsualModeUnderTheUmask) {
    ScratchDir dir;
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077)}) {
        SCOPED_TRACE(mask);
        const mode_t before = ::umask(mask);
        const auto file = dir / ("new" + std::to_string(mask));
        const bool saved = Orlo::WriteFileAtomically(file, "x");
        const mode_t after = ::umask(before);
        ASSERT_TRUE(saved);
        EXPECT_EQ(after, mask) << "the save left the umask as it found it";
        EXPECT_EQ(fs::status(file).permissions(), fs::perms(0666 & ~mask));
    }
}

TEST(AtomicFile, ReplaceFalseNeverOverwrites) {
    ScratchDir dir;
    WriteFileBytes(dir / "a", "old");
    std::error_code ec;
    EXPECT_FALSE(Orlo::WriteFileAtomically(dir / "a", "new", &ec, false));
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_EQ(ReadFileBytes(dir / "a"), "old");
    EXPECT_EQ(Entries(dir.path()), 1u);
}

TEST(AtomicFile, FailuresKeepTheOldFileAndLeaveNoTemporary) {
    ScratchDir dir;
    fs::create_directory(dir / "folder");
    EXPECT_FALSE(Orlo::WriteFileAtomically(dir / "folder", "x"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    WriteFileBytes(dir / "plain", "keep");
    EXPECT_FALSE(Orlo::WriteFileAtomically(dir / "plain" / "sub", "x"));
    EXPECT_EQ(Entries(dir.path()), 2u);

    // A write that fails halfway (the process file-size limit stands in for a full disk).
    WriteFileBytes(dir / "big", std::string(100, 'o'));
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::error_code ec;
    const bool ok = Orlo::WriteFileAtomically(dir / "big", std::string(1000, 'n'), &ec);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ec);
    EXPECT_EQ(ReadFileBytes(dir / "big"), std::string(100, 'o'));
    EXPECT_EQ(Entries(dir.path()), 3u);
}

TEST(AtomicFile, AFailedRenameFailsTheSave) {
    // The seam fails the rename (or link) itself: a save that went on as if it had worked would report
    // success, keep the old file and leave its temporary behind.
    const struct {
        const char* what;
        bool replace;
        bool byPath;  // ReplaceFileWith, for writers that write the new file themselves
    } cases[] = {{"replace", true, false}, {"create only", false, false}, {"by path", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const auto file = dir / "a.txt";
        if (c.replace) WriteFileBytes(file, "old");
        std::error_code ec;
        bool ok = false;
        {
            Orlo::CScopedSaveFaults faults(1, EIO);
            if (c.byPath) {
                WriteFileBytes(dir / "written", "new");
                ok = Orlo::ReplaceFileWith(dir / "written", file, &ec);
            } else {
                ok = Orlo::WriteFileAtomically(file, "new", &ec, c.replace);
            }
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(ec, std::errc::io_error);
        if (c.replace) {
            EXPECT_EQ(ReadFileBytes(file), "old");
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
        // Only the old file, and the written one that a by-path writer still owns.
        EXPECT_EQ(Entries(dir.path()), (c.replace ? 1u : 0u) + (c.byPath ? 1u : 0u));
        // The next save goes through.
        ASSERT_TRUE(Orlo::WriteFileAtomically(file, "newer"));
        EXPECT_EQ(ReadFileBytes(file), "newer");
    }
}

// A fault belongs to the thread that installed it: a save on another thread (another test, a worker of
// the code under test) goes through and leaves it in place; an inner fault stands in for it while it
// lives, and the outer one is back with what it had left after.
TEST(AtomicFile, ASaveFaultFailsOnlyItsOwnThreadsSaves) {
    ScratchDir dir;
    const Orlo::CScopedSaveFaults faults(1, EIO);
    bool elsewhere = false;
    std::thread([&] { elsewhere = Orlo::WriteFileAtomically(dir / "elsewhere.txt", "x"); }).join();
    EXPECT_TRUE(elsewhere);
    {
        const Orlo::CScopedSaveFaults none(0, 0);
        EXPECT_TRUE(Orlo::WriteFileAtomically(dir / "inner.txt", "x"));
    }
    std::error_code ec;
    EXPECT_FALSE(Orlo::WriteFileAtomically(dir / "mine.txt", "x", &ec));
    EXPECT_EQ(ec, std::errc::io_error);
    EXPECT_TRUE(Orlo::WriteFileAtomically(dir / "mine.txt", "x"));
    EXPECT_EQ(ReadFileBytes(dir / "elsewhere.txt"), "x");
}

TEST(AtomicFile, FollowsASymbolicLink) {
    ScratchDir dir;
    WriteFileBytes(dir / "real", "old");
    fs::create_symlink("real", dir / "link");
    ASSERT_TRUE(Orlo::WriteFileAtomically(dir / "link", "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(ReadFileBytes(dir / "real"), "new");
}

}  // namespace
