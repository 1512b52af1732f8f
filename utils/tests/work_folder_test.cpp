// Work folders carry their owner's lock: a folder whose owner died is listed for recovery, one whose
// owner lives (in this process or another) never is.
#include "utils/files/work_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;
using Orlo::CWorkFolder;
using Orlo::ListStaleWorkFolders;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

/// A temporary folder of the test's own, so that the base of work folders is private to it.
class WorkFolderLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("TMPDIR")) tmpdir_ = old;
        ASSERT_EQ(::setenv("TMPDIR", scratch_.path().c_str(), 1), 0);
    }
    void TearDown() override {
        if (tmpdir_)
            ::setenv("TMPDIR", tmpdir_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    fs::path Base() const { return scratch_ / "work"; }

    /// The stale folders of the base with their owners.
    std::vector<std::pair<fs::path, pid_t>> Stale() const {
        std::vector<std::pair<fs::path, pid_t>> found;
        for (const auto& s : ListStaleWorkFolders(Base())) found.emplace_back(s.folder, s.owner);
        return found;
    }

    /// Whether another process can take the folder's lock at once (util-linux flock -n).
    static bool LockIsFree(const fs::path& folder) {
        return RunCommand("flock -n '" + (folder / CWorkFolder::kLockFile).string() +
                          "' true && echo free") == "free\n";
    }

    ScratchDir scratch_{"work-folder"};
    std::optional<std::string> tmpdir_;
};

}  // namespace

// The life of one folder in this process: made locked with its owner recorded, listed only once it is
// let go, taken over, then removed whole.
TEST_F(WorkFolderLockTest, LockedWhileHeldListedOnceLetGo) {
    // An empty base name is refused rather than taking the temporary folder itself for the base.
    EXPECT_THROW(CWorkFolder::Make(""), Orlo::CError);
    CWorkFolder folder = CWorkFolder::Make("work");
    ASSERT_TRUE(folder);
    const fs::path path = folder.Path();
    EXPECT_EQ(path.parent_path(), Base());
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadFileBytes(path / CWorkFolder::kLockFile), std::to_string(::getpid()) + "\n");
    WriteFileBytes(path / "interp.sdb", "data");
    EXPECT_FALSE(LockIsFree(path));
    EXPECT_TRUE(Stale().empty());
    EXPECT_FALSE(CWorkFolder::Adopt(path));

    // Moving hands the lock on; destroying lets it go and leaves the folder with its files.
    std::optional<CWorkFolder> moved(std::move(folder));
    EXPECT_FALSE(folder);
    EXPECT_FALSE(LockIsFree(path));
    moved.reset();
    EXPECT_TRUE(LockIsFree(path));
    EXPECT_EQ(ReadFileBytes(path / "interp.sdb"), "data");
    EXPECT_EQ(Stale(), (std::vector<std::pair<fs::path, pid_t>>{{path, ::getpid()}}));

    CWorkFolder adopted = CWorkFolder::Adopt(path);
    ASSERT_TRUE(adopted);
    EXPECT_TRUE(Stale().empty());
    EXPECT_FALSE(LockIsFree(path));
    EXPECT_TRUE(adopted.Remove());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_empty(Base()));
}

// A process killed while it holds a folder: a second process lists it with the dead owner's id, and
// not before; the folder keeps everything in it.
TEST_F(WorkFolderLockTest, FolderOfAKilledProcessIsListedWithItsOwner) {
    const auto [child, line] = Orlo::Testing::ForkHolding([] {
        static CWorkFolder held;  // kept by the child until it is killed
        held = CWorkFolder::Make("work");
        WriteFileBytes(held.Path() / "unsaved.txt", "work");
        return held.Path().string();
    });
    const fs::path path = line;
    ASSERT_TRUE(fs::is_directory(path));

    EXPECT_FALSE(LockIsFree(path));
    EXPECT_TRUE(Stale().empty());
    EXPECT_FALSE(CWorkFolder::Adopt(path));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    EXPECT_TRUE(LockIsFree(path));
    EXPECT_EQ(Stale(), (std::vector<std::pair<fs::path, pid_t>>{{path, child}}));
    EXPECT_EQ(ReadFileBytes(path / "unsaved.txt"), "work");
}

// A program started while a folder is held never holds its lock: the lock goes with the folder's owner.
TEST_F(WorkFolderLockTest, StartedProgramsDoNotInheritTheLock) {
    std::optional<CWorkFolder> folder(CWorkFolder::Make("work"));
    const fs::path path = folder->Path();
    const pid_t sleeper = Orlo::Testing::SpawnProgram({"/bin/sleep", "30"});
    ASSERT_GT(sleeper, 0);
    folder.reset();
    EXPECT_TRUE(LockIsFree(path));
    EXPECT_EQ(Stale().size(), 1u);
    ::kill(sleeper, SIGKILL);
    Orlo::Testing::WaitForExit(sleeper);
}

// What else lies in the base: only real folders whose lock nobody holds, or that have none, are listed;
// the listing changes nothing.
TEST_F(WorkFolderLockTest, OnlyUnownedRealFoldersAreListed) {
    const CWorkFolder live = CWorkFolder::Make("work");
    struct Entry {
        const char* name;
        void (*make)(const fs::path&);
        bool listed;
    };
    const Entry entries[] = {
        {"0000-0000-0000-0001", [](const fs::path& p) { fs::create_directory(p); }, true},  // no lock file
        {"0000-0000-0000-0002",
         [](const fs::path& p) {
             fs::create_directory(p);
             WriteFileBytes(p / CWorkFolder::kLockFile, "garbage");
         },
         true},
        {".new-0000-0000-0000-0003", [](const fs::path& p) { fs::create_directory(p); },
         false},  // being made
        {"0000-0000-0000-0004", [](const fs::path& p) { fs::create_directory_symlink("/", p); }, false},
        {"0000-0000-0000-0005", [](const fs::path& p) { WriteFileBytes(p, "file"); }, false},
        {"0000-0000-0000-0006",
         [](const fs::path& p) {
             fs::create_directory(p);
             fs::create_symlink("/etc/passwd", p / CWorkFolder::kLockFile);
         },
         false},
    };
    std::vector<std::pair<fs::path, pid_t>> expected;
    for (const Entry& e : entries) {
        e.make(Base() / e.name);
        if (e.listed) expected.emplace_back(Base() / e.name, 0);
    }
    const auto before = Orlo::Testing::FilesBelow(Base());
    const std::string passwd = ReadFileBytes("/etc/passwd");
    EXPECT_EQ(Stale(), expected);
    EXPECT_EQ(Orlo::Testing::FilesBelow(Base()), before);
    EXPECT_TRUE(ListStaleWorkFolders(scratch_ / "missing").empty());

    // A folder of an earlier version is taken over with a lock file of its own.
    CWorkFolder adopted = CWorkFolder::Adopt(Base() / entries[0].name);
    ASSERT_TRUE(adopted);
    EXPECT_EQ(ReadFileBytes(adopted.Path() / CWorkFolder::kLockFile), std::to_string(::getpid()) + "\n");
    EXPECT_FALSE(CWorkFolder::Adopt(Base() / entries[3].name));
    EXPECT_FALSE(CWorkFolder::Adopt(Base() / entries[5].name));
    EXPECT_TRUE(fs::is_symlink(Base() / entries[5].name / CWorkFolder::kLockFile));
    EXPECT_EQ(ReadFileBytes("/etc/passwd"), passwd);
    EXPECT_FALSE(fs::is_empty(live.Path()));
}
